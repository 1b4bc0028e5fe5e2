/*
 * Makes a scroll area's size hint follow its content. The hint is computed afresh from the content
 * on each query, so the other two methods only have to tell the parent layout when to ask again:
 * on a layout request from the content and on a change of the area's own width.
 */
#include "ui/fitted_scroll_area.h"

#include <QEvent>
#include <QResizeEvent>

FittedScrollArea::FittedScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Maximum makes the hint's height an upper limit that the layout may go below, and then the
    // content scrolls.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    setWidget(content);
}

QSize FittedScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    const QMargins margins = contentsMargins();
    // At least 1, so that an area not yet laid out never asks the content for its height at a zero
    // or negative width.
    const int width = qMax(1, this->width() - margins.left() - margins.right());
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    return QSize(QScrollArea::sizeHint().width(), height + margins.top() + margins.bottom());
}

bool FittedScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

// A change of height alone asks for nothing, as the wanted height depends on the width. The queued
// call is dropped if the area is destroyed first.
void FittedScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Measured after the layout pass that resized the area: a size hint
    // changed during that pass would be lost.
    if (event->size().width() != event->oldSize().width())
        QMetaObject::invokeMethod(
            this, [this] { updateGeometry(); }, Qt::QueuedConnection);
}
