/*
 * Turns a press and release pair, or a key press, into activated(). The press handler records
 * whether the left button started it, and the release handler consumes that flag. Events that
 * don't activate go on to QFrame.
 */
#include "ui/tap_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapFrame::TapFrame(QWidget *parent)
    : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

// Released outside the frame, the press is given up, as on a button.
void TapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped)
        emit activated();
    else
        QFrame::mouseReleaseEvent(event);
}

void TapFrame::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
        // A held key activates once; its repeats are swallowed by the return below.
        if (!event->isAutoRepeat())
            emit activated();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
