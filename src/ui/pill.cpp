/*
 * Paints a rounded background behind a horizontal layout that callers fill through row().
 */
#include "ui/pill.h"

#include <QHBoxLayout>
#include <QPainter>

Pill::Pill(const QColor &fill, double radius, QWidget *parent)
    : QFrame(parent)
    , m_fill(fill)
    , m_radius(radius)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(12, 6, 12, 6);
    m_row->setSpacing(8);
}

void Pill::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    // Caps the radius at half the height: radius 20 on a pill 30 high becomes 15, giving
    // half-circle ends.
    const double radius = qMin(m_radius, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
