#include "ui/bottom_sheet.h"

#include "ui/modal_barrier.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {
constexpr double cornerRadius = 28;
} // namespace

BottomSheet::BottomSheet(QWidget *content, QWidget *context)
    : QDialog(context->window())
    , m_rise(new QPropertyAnimation(this, "pos", this))
{
    // A plain child of the window: QDialog would otherwise make it a window.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("bottomSheet"));
    // Takes the focus when shown, so Esc reaches it; Tab passes on to its controls.
    setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    m_rise->setDuration(riseMs);
    m_rise->setEasingCurve(QEasingCurve::OutCubic);
    parentWidget()->installEventFilter(this);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void BottomSheet::present()
{
    ModalBarrier::cover(this);
    const QRect resting = restingGeometry();
    // Placed before it shows, which also keeps QDialog from centring it.
    setGeometry(resting.translated(0, resting.height()));
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    m_rise->setStartValue(pos());
    m_rise->setEndValue(resting.topLeft());
    m_rise->start();
}

QRect BottomSheet::restingGeometry() const
{
    const QRect window = parentWidget()->rect();
    const int width = qMin(window.width(), maxWidth);
    const int wanted = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    const int height = qMin(wanted, window.height() * 9 / 16);
    return QRect((window.width() - width) / 2, window.height() - height, width, height);
}

void BottomSheet::place()
{
    const QRect resting = restingGeometry();
    if (m_rise->state() == QAbstractAnimation::Running) {
        resize(resting.size());
        m_rise->setEndValue(resting.topLeft());
    } else {
        setGeometry(resting);
    }
}

// The content asks for another size (rows shown or hidden): the sheet follows.
bool BottomSheet::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible())
        place();
    return handled;
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QDialog::eventFilter(watched, event);
}

// The next control of the sheet in tab order, wrapping around inside it.
bool BottomSheet::focusNextPrevChild(bool next)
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

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded at the top only: the lower corners lie below the window's edge.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, cornerRadius), cornerRadius, cornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Base));
}
