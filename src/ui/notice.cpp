/*
 * Puts a styled label directly into a window, keeps it at the bottom through an event filter on
 * that window, and deletes it when a timer fires.
 */
#include "ui/notice.h"

#include <QEvent>
#include <QTimer>

namespace {
constexpr int outerMargin = 16;
constexpr int widestNotice = 560;
} // namespace

Notice::Notice(const QString &text, QWidget *window)
    : QLabel(text, window)
{
    setProperty("role", QStringLiteral("notice"));
    setAttribute(Qt::WA_StyledBackground);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setContentsMargins(16, 14, 16, 14);
    window->installEventFilter(this);
}

Notice *Notice::showIn(QWidget *context, const QString &text, std::chrono::milliseconds duration)
{
    QWidget *window = context->window();
    // Deleted at once rather than later, so current() cannot find the old notice beside the new
    // one; deleting nullptr does nothing.
    delete current(window);

    auto *notice = new Notice(text, window);
    notice->place();
    notice->show();
    notice->raise();
    // The notice is the timer's context, so the call is dropped if the notice is deleted earlier.
    QTimer::singleShot(duration, notice, &QObject::deleteLater);
    return notice;
}

Notice *Notice::current(const QWidget *context)
{
    return context->window()->findChild<Notice *>(QString(), Qt::FindDirectChildrenOnly);
}

bool Notice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

// Centred at the bottom of the window, as wide as the window allows up to a limit.
void Notice::place()
{
    const QRect area = parentWidget()->rect();
    // A window 1000 wide gives 560 at x = 220; one 400 wide gives 368 at x = 16.
    const int width = qMin(area.width() - 2 * outerMargin, widestNotice);
    const int height = heightForWidth(width);
    setGeometry((area.width() - width) / 2, area.height() - outerMargin - height, width, height);
}
