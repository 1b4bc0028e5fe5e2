/*
 * Turns strokes and eraser tracks into filled outlines and tests them for overlap. Both are
 * widened by the same round pen, so a hit depends on the drawn width and not only on the centre
 * line. eraserSweep is built once per track and can then be tested against many elements.
 */
#include "fastboard/board_geometry.h"

#include "canvas/element_geometry.h"

#include <QPainterPathStroker>

namespace {

QPainterPath roundOutline(const QPainterPath &centerLine, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(centerLine);
}

} // namespace

QPainterPath strokeCenterLine(const StrokeShape &stroke)
{
    return smoothCurveThrough(stroke.points);
}

QRectF boardElementBounds(const BoardElement &element)
{
    if (const auto *image = std::get_if<ImageShape>(&element.shape))
        return image->rect;
    const auto &stroke = std::get<StrokeShape>(element.shape);
    // The pen reaches half its width to each side: a stroke of width 4 grows the curve's box by 2
    // on every edge.
    const double half = stroke.width / 2;
    return strokeCenterLine(stroke).boundingRect().adjusted(-half, -half, half, half);
}

QPainterPath eraserSweep(std::span<const QPointF> track, double radius)
{
    // An empty track leaves the path empty, and such a sweep touches nothing.
    QPainterPath sweep;
    if (track.size() == 1)
        sweep.addEllipse(track.front(), radius, radius);
    else if (track.size() > 1)
        sweep = roundOutline(polylineThrough(track), 2 * radius);
    return sweep;
}

bool eraserTouches(const BoardElement &element, const QPainterPath &sweep)
{
    // Compares the boxes first, so that distant elements are rejected before the costly outline is
    // built.
    if (!boardElementBounds(element).intersects(sweep.boundingRect()))
        return false;
    if (const auto *image = std::get_if<ImageShape>(&element.shape))
        return sweep.intersects(image->rect);
    const auto &stroke = std::get<StrokeShape>(element.shape);
    const QPainterPath centerLine = strokeCenterLine(stroke);
    // A one-point stroke is a dot: its outline is a disc of its width.
    if (stroke.points.size() == 1) {
        QPainterPath dot;
        dot.addEllipse(stroke.points.front(), stroke.width / 2, stroke.width / 2);
        return dot.intersects(sweep);
    }
    return roundOutline(centerLine, stroke.width).intersects(sweep);
}
