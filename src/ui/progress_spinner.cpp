/*
 * Draws a turning arc from a phase that an endless animation supplies. Each new phase schedules a
 * repaint, and the paint reads the phase back from the animation.
 */
#include "ui/progress_spinner.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <numbers>

void paintProgressRing(QPainter &painter, const QRectF &rect, const QColor &color, double phase, double strokeWidth)
{
    // Qt angles are sixteenths of a degree, counter-clockwise; the ring turns clockwise.
    const double sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * phase));
    // Two full turns per cycle, so phase 1 meets phase 0 without a jump. The sweep goes from 30
    // degrees to 270 at phase 0.5 and back; at 0.25 the arc starts at -180 and spans 150.
    const double start = -720.0 * phase;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the arc, so half its width would otherwise fall outside rect.
    const double inset = strokeWidth / 2.0;
    painter.drawArc(rect.adjusted(inset, inset, -inset, -inset), int(start * 16), int(-sweep * 16));
    painter.restore();
}

ProgressPhase::ProgressPhase(QObject *parent)
    : QVariantAnimation(parent)
{
    setStartValue(0.0);
    setEndValue(1.0);
    setDuration(1400);
    setLoopCount(-1);
}

ProgressSpinner::ProgressSpinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_phase(new ProgressPhase(this))
{
    setFixedSize(diameter, diameter);
    connect(m_phase, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The stroke is a tenth of the width but at least 2: 4.8 for 48, 2 for 10.
    paintProgressRing(painter, rect(), palette().color(QPalette::Highlight), m_phase->phase(),
                      qMax(2.0, width() / 10.0));
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    m_phase->start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    // The animation loops without end, so it has to be stopped here.
    m_phase->stop();
    QWidget::hideEvent(event);
}
