#pragma once

#include <QList>
#include <QPushButton>
#include <QString>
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
