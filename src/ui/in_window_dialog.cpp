#include "ui/in_window_dialog.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

namespace {
constexpr double centredCornerRadius = 28;
} // namespace

InWindowDialog::InWindowDialog(QWidget *context)
    : QDialog(context->window())
    , m_context(context)
{
    // A plain child of the window: QDialog would otherwise make it a window.
    setWindowFlags(Qt::Widget);
    // Takes the focus when shown, so Esc reaches it; Tab passes on to its controls.
    setFocusPolicy(Qt::ClickFocus);
    parentWidget()->installEventFilter(this);
    if (context != parentWidget()) {
        connect(context, &QObject::destroyed, this, [this] {
            m_context = nullptr;
            hide();
            deleteLater();
        });
    }
}

void InWindowDialog::followContextVisibility()
{
    if (m_context && m_context != parentWidget() && !m_followsContext) {
        m_followsContext = true;
        m_context->installEventFilter(this);
    }
}

void InWindowDialog::place()
{
    setGeometry(restingGeometry());
}

// The content asks for another size (rows shown or hidden): the dialog follows.
bool InWindowDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible())
        place();
    return handled;
}

bool InWindowDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    } else if (m_followsContext && watched == m_context && !event->spontaneous()) {
        if (event->type() == QEvent::Hide && isVisible()) {
            m_waitingForContext = true;
            hide();
        } else if (event->type() == QEvent::Show && m_waitingForContext) {
            m_waitingForContext = false;
            show();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The next control of the dialog in tab order, wrapping around inside it.
bool InWindowDialog::focusNextPrevChild(bool next)
{
    QWidget *start = focusWidget() ? focusWidget() : this;
    for (QWidget *candidate = next ? start->nextInFocusChain() : start->previousInFocusChain(); candidate != start;
         candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        if (isAncestorOf(candidate) && candidate->isVisibleTo(this) && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

// Over the barrier, with the focus on the control the dialog chose, else on
// itself, so that Esc reaches it and Tab goes on to its first control.
void InWindowDialog::showEvent(QShowEvent *event)
{
    // Placed before QDialog's own handling, which would otherwise centre it as a window.
    if (!event->spontaneous())
        place();
    QDialog::showEvent(event);
    raise();
    QWidget *chosen = focusWidget();
    if (chosen && chosen != this && chosen->isVisibleTo(this))
        chosen->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

CentredDialog::CentredDialog(int width, QWidget *context)
    : InWindowDialog(context)
    , m_width(width)
{
}

QRect CentredDialog::restingGeometry() const
{
    const QRect window = parentWidget()->rect();
    const int width = qMax(1, qMin(m_width, window.width() - 2 * windowMargin));
    const int wanted = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    const int height = qMax(1, qMin(wanted, window.height() - 2 * windowMargin));
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

void CentredDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), centredCornerRadius, centredCornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Base));
}
