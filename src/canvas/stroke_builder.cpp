/*
 * Grows one canvas element from pointer positions. The constructor creates the content for the
 * chosen tool, extend() feeds it points and returns the board area to repaint, and finish() hands
 * out an immutable copy. Pen, brush and eraser collect points that are far enough apart; line,
 * rectangle and circle keep their start and move their end. m_lastKept holds the last accepted
 * point, from which the next distance is measured.
 */
#include "canvas/stroke_builder.h"

#include "canvas/element_geometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

PaintContent startElement(const DrawingConfig &config, QPointF start)
{
    switch (config.tool) {
    case DrawingTool::pen: {
        SimpleLine line;
        line.minPointDistance = config.pen.minPointDistance;
        line.useBezierCurve = config.pen.useBezierCurve;
        // Makes elementPath draw from the points instead of the recorded path. The list stays
        // empty here; the constructor adds the first point.
        line.hasPoints = true;
        line.paint = config.paint;
        return line;
    }
    case DrawingTool::brush: {
        SmoothLine line;
        line.brushPrecision = config.brush.brushPrecision;
        line.minPointDistance = config.brush.minPointDistance;
        line.useBezierCurve = config.brush.useBezierCurve;
        line.smoothLevel = config.brush.smoothLevel;
        line.paint = config.paint;
        return line;
    }
    case DrawingTool::straightLine:
        return StraightLine{start, start, config.paint};
    case DrawingTool::rectangle:
        return RectangleContent{start, start, config.paint};
    case DrawingTool::circle: {
        CircleContent circle;
        circle.isEllipse = config.circle.isEllipse;
        circle.startFromCenter = config.circle.startFromCenter;
        circle.center = start;
        circle.startPoint = start;
        circle.endPoint = start;
        circle.paint = config.paint;
        return circle;
    }
    case DrawingTool::eraser: {
        EraserContent eraser;
        eraser.path.fillType = PathFillType::nonZero;
        eraser.paint = config.paint;
        return eraser;
    }
    }
    return EmptyContent{};
}

double minDistanceFor(const DrawingConfig &config)
{
    switch (config.tool) {
    case DrawingTool::pen:
        return config.pen.minPointDistance;
    case DrawingTool::brush:
        return config.brush.minPointDistance;
    case DrawingTool::eraser:
        return config.eraserMinPointDistance;
    default:
        return 0.0;
    }
}

bool isFreehand(DrawingTool tool)
{
    return tool == DrawingTool::pen || tool == DrawingTool::brush || tool == DrawingTool::eraser;
}

QRectF spanOf(QPointF a, QPointF b, double margin)
{
    return QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin);
}

} // namespace

StrokeBuilder::StrokeBuilder(const DrawingConfig &config, QPointF start, double pressure)
    : m_tool(config.tool)
    , m_minPointDistance(minDistanceFor(config))
    , m_content(startElement(config, start))
    , m_lastKept(start)
{
    if (isFreehand(m_tool))
        addFreehandPoint(start, pressure);
}

QRectF StrokeBuilder::extend(QPointF point, double pressure)
{
    const QPointF previous = m_lastKept;
    const PaintStyle &paint = *paintOf(m_content);
    if (isFreehand(m_tool)) {
        // Measured from the last kept point, not the last pointer event, so slow movement adds up:
        // with a minimum of 2, a point at distance 1 is dropped and one at exactly 2 is kept.
        if (QLineF(previous, point).length() < m_minPointDistance)
            return {};
        addFreehandPoint(point, pressure);
        // The curve through midpoints bends back to the previous segment.
        const double margin = std::max<double>(paint.strokeWidth, brushWidthFor(point, pressure)) + 2;
        return spanOf(previous, point, margin);
    }
    // The old outline has to be repainted too, or it would stay visible when the shape shrinks.
    const QRectF before = elementBounds(m_content);
    setShapeEnd(point);
    return before.united(elementBounds(m_content));
}

PaintContentPtr StrokeBuilder::finish() const
{
    return std::make_shared<const PaintContent>(m_content);
}

void StrokeBuilder::addFreehandPoint(QPointF point, double pressure)
{
    if (auto *pen = std::get_if<SimpleLine>(&m_content)) {
        pen->points.push_back(point);
    } else if (auto *brush = std::get_if<SmoothLine>(&m_content)) {
        // Computed before the push: brushWidthFor measures from the last stored point, which would
        // otherwise be this one, at distance 0. Both lists grow together, because brushWidthFor
        // expects a width wherever there is a point.
        const double width = brushWidthFor(point, pressure);
        brush->points.push_back(point);
        brush->strokeWidths.push_back(width);
    } else if (auto *eraser = std::get_if<EraserContent>(&m_content)) {
        eraser->path.steps.push_back(eraser->path.steps.empty() ? PathStep::moveTo(point) : PathStep::lineTo(point));
    }
    m_lastKept = point;
}

void StrokeBuilder::setShapeEnd(QPointF point)
{
    m_lastKept = point;
    if (auto *line = std::get_if<StraightLine>(&m_content)) {
        line->endPoint = point;
    } else if (auto *rectangle = std::get_if<RectangleContent>(&m_content)) {
        rectangle->endPoint = point;
    } else if (auto *circle = std::get_if<CircleContent>(&m_content)) {
        circle->endPoint = point;
        circle->center = (circle->startPoint + point) / 2;
        const QPointF from = circle->startFromCenter ? circle->startPoint : circle->center;
        // Dragging from (0, 0) to (6, 8) gives radius 10 around the start, or 5 around the
        // midpoint (3, 4).
        circle->radius = QLineF(from, point).length();
    }
}

// The brush thins as the pointer moves faster and follows pen pressure; the
// precision setting decides how quickly the width follows (1 at once).
double StrokeBuilder::brushWidthFor(QPointF point, double pressure) const
{
    const auto *brush = std::get_if<SmoothLine>(&m_content);
    if (!brush)
        return 0.0;
    const double base = brush->paint.strokeWidth * std::clamp(pressure, 0.1, 1.0);
    if (brush->points.empty())
        return base;
    const double distance = QLineF(brush->points.back(), point).length();
    // With stroke width 4, full pressure, previous width 4 and a move of 30, the factor is 1.2 -
    // 30 / 60 = 0.7 and the target 2.8; precision 0.8 then gives 4 - 1.2 * 0.8 = 3.04. At this
    // stroke width, moves of 48 or more stay at the lower limit 0.4.
    const double speedFactor = std::clamp(1.2 - distance / (brush->paint.strokeWidth * 10 + 20), 0.4, 1.2);
    const double previous = brush->strokeWidths.back();
    // The lower limit keeps the width following the pointer even when the precision is 0.
    return previous + (base * speedFactor - previous) * std::clamp(brush->brushPrecision, 0.05, 1.0);
}
