/*
 * Keeps a property on widgets that tells whether the keyboard brought them the focus. One event
 * filter on the application sees the focus events of every widget, judges each by its focus
 * reason, and re-polishes a widget when its mark changes.
 */
#include "ui/keyboard_focus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QStyle>
#include <QWidget>

namespace {

const char *const keyboardFocusProperty = "keyboardFocus";

class KeyboardFocusMarker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // An application-wide filter also sees events of objects that are not widgets, such as
            // a QWindow; these are skipped.
            if (auto *widget = qobject_cast<QWidget *>(watched))
                mark(widget,
                     event->type() == QEvent::FocusIn && byKeyboard(static_cast<QFocusEvent *>(event)->reason()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool byKeyboard(Qt::FocusReason reason)
    {
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    }

    static void mark(QWidget *widget, bool marked)
    {
        // An unset property reads as false, so a widget focused by the mouse is never re-polished,
        // which spares the costly style work.
        if (widget->property(keyboardFocusProperty).toBool() == marked)
            return;
        widget->setProperty(keyboardFocusProperty, marked);
        // The style sheet reads properties when it polishes the widget.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
};

} // namespace

void installKeyboardFocusMarker(QApplication &application)
{
    // Once per application, however often the theme is applied.
    const QString name = QStringLiteral("keyboardFocusMarker");
    // The marker is recognised by its object name among the application's direct children, so the
    // name must be set on the new marker below.
    if (application.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *marker = new KeyboardFocusMarker(&application);
    marker->setObjectName(name);
    application.installEventFilter(marker);
}
