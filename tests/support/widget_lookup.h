#pragma once

#include <QAccessible>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

// The first push button below `root` whose text is `text`, or nullptr. For
// widget tests only (header-only: the support library links no widgets).
inline QPushButton *buttonWithText(const QWidget *root, const QString &text)
{
    const auto buttons = root->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The label or button below `root` that shows exactly `text`, or nullptr.
template<typename Widget>
Widget *findByText(const QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    const auto candidates = root->findChildren<Widget *>();
    for (Widget *candidate : candidates) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The first tool button below `root` whose tooltip is `tip`, or nullptr.
inline QToolButton *toolButtonWithTip(const QWidget *root, const QString &tip)
{
    const auto buttons = root->findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        if (button->toolTip() == tip)
            return button;
    }
    return nullptr;
}

// The children of type T below `root` that are shown, in creation order.
template<typename T>
QList<T *> visibleChildren(const QWidget *root)
{
    QList<T *> shown;
    for (T *child : root->findChildren<T *>()) {
        if (child->isVisible())
            shown << child;
    }
    return shown;
}

// The controls shown below `root` that take the keyboard focus but would be
// announced by a screen reader without a name, each as its class and object
// name (empty when every control has a name).
inline QStringList unnamedControls(const QWidget *root)
{
    QStringList unnamed;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible && accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    }
    return unnamed;
}
