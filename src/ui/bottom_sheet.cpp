#include "ui/bottom_sheet.h"

#include "ui/modal_barrier.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {
constexpr double cornerRadius = 28;
} // namespace

BottomSheet::BottomSheet(QWidget *content, QWidget *context)
    : InWindowDialog(context)
    , m_rise(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("bottomSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    m_rise->setDuration(riseMs);
    m_rise->setEasingCurve(QEasingCurve::OutCubic);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void BottomSheet::present()
{
    ModalBarrier::cover(this);
    const QRect resting = restingGeometry();
    // Below the window's edge, rising once shown.
    setGeometry(resting.translated(0, resting.height()));
    m_rise->setStartValue(pos());
    m_rise->setEndValue(resting.topLeft());
    m_rise->start();
    show();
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

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded at the top only: the lower corners lie below the window's edge.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, cornerRadius), cornerRadius, cornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Base));
}
