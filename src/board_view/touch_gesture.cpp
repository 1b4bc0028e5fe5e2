/*
 * Sorts each touch event by how many fingers are still down and whether a pinch has begun, and
 * calls the matching handler.
 */
#include "board_view/touch_gesture.h"

#include <QLineF>

namespace {

QPointF centroidOf(const QList<QEventPoint> &points, QPointF (QEventPoint::*position)() const)
{
    QPointF sum;
    for (const QEventPoint &point : points)
        sum += (point.*position)();
    return sum / qreal(points.size());
}

} // namespace

void TouchGesture::handle(const QList<QEventPoint> &points, const Handlers &handlers)
{
    QList<QEventPoint> held;
    for (const QEventPoint &point : points) {
        if (point.state() != QEventPoint::Released)
            held.append(point);
    }

    // After a pinch, a single remaining finger stays in this branch and does nothing, so it cannot
    // start a stroke.
    if (held.size() >= 2 || (m_pinching && !held.isEmpty())) {
        if (!m_pinching) {
            handlers.dropStroke();
            m_pinching = true;
        }
        if (held.size() >= 2) {
            const QPointF now = centroidOf(held, &QEventPoint::position);
            const double lastSpan = QLineF(held[0].lastPosition(), held[1].lastPosition()).length();
            const double span = QLineF(held[0].position(), held[1].position()).length();
            // A span growing from 100 to 120 gives 1.2. Spans of a pixel or less give 1, which
            // avoids dividing by almost nothing.
            const double zoom = lastSpan > 1 && span > 1 ? span / lastSpan : 1.0;
            handlers.pinch(now - centroidOf(held, &QEventPoint::lastPosition), now, zoom);
        }
        return;
    }
    if (held.isEmpty()) {
        // A pinch ends without lift, because its stroke was dropped when it began.
        if (!m_pinching && !points.isEmpty())
            handlers.lift(points.first().position());
        m_pinching = false;
        return;
    }
    if (!m_pinching)
        handlers.draw(held.first().position());
}
