/*
 * Turns a canvas element into what a renderer needs: a path, a bounding area, a pen, a brush and a
 * compositing mode. elementPath picks the geometry by the content's type; point lists go through
 * the curve or polyline builders, recorded steps through painterPathFor, which replays them one at
 * a time. Steps draw on from the path's current position, so their order matters. Conics and
 * end-point arcs are converted to quadratic and cubic pieces. Nothing is kept between calls.
 */
#include "canvas/element_geometry.h"

#include <QColor>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Conics are split in halves this many times before each piece is drawn as a
// quadratic: 16 pieces keep the error far below a pixel at board sizes.
constexpr int kConicSubdivisions = 4;

void appendConic(QPainterPath &path, QPointF p0, QPointF p1, QPointF p2, double w, int depth)
{
    if (depth == 0 || w == 1.0) {
        path.quadTo(p1, p2);
        return;
    }
    // Halving a rational quadratic gives two with the same weight sqrt((1+w)/2).
    const QPointF mid = (p0 + 2 * w * p1 + p2) / (2 + 2 * w);
    const QPointF left = (p0 + w * p1) / (1 + w);
    const QPointF right = (w * p1 + p2) / (1 + w);
    const double halfWeight = std::sqrt((1 + w) / 2);
    // Left half first: quadTo continues from the current position, which must be mid when the
    // right half is drawn.
    appendConic(path, p0, left, mid, halfWeight, depth - 1);
    appendConic(path, mid, right, p2, halfWeight, depth - 1);
}

void conicTo(QPainterPath &path, QPointF control, QPointF end, double w)
{
    if (!(w > 0) || !std::isfinite(w)) {
        // No curve to speak of: zero weight is the chord, infinite weight the
        // two legs through the control point.
        if (std::isfinite(w) || std::isnan(w)) {
            path.lineTo(end);
        } else {
            path.lineTo(control);
            path.lineTo(end);
        }
        return;
    }
    appendConic(path, path.currentPosition(), control, end, w, kConicSubdivisions);
}

// Arc of an oval inside `rect`; angles in radians, positive clockwise on a
// y-down board. Qt counts degrees counter-clockwise, hence the sign.
void arcTo(QPainterPath &path, const QRectF &rect, double startAngle, double sweepAngle, bool forceMoveTo)
{
    const double startDegrees = -qRadiansToDegrees(startAngle);
    const double sweepDegrees = -qRadiansToDegrees(sweepAngle);
    // Qt's arcTo joins the current position to the arc's start with a line. Moving there first
    // avoids that line, which on an empty path would come from (0, 0).
    if (forceMoveTo || path.elementCount() == 0)
        path.arcMoveTo(rect, startDegrees);
    path.arcTo(rect, startDegrees, sweepDegrees);
}

// Elliptical arc from the current point to `end` by the endpoint rules of SVG
// paths: radii scaled up when too small, the x axis rotated by `rotation`
// degrees, `clockwise` sweeping in the y-down sense. Drawn as cubic pieces of
// at most a quarter turn.
void arcToPoint(QPainterPath &path, QPointF end, double rx, double ry, double rotation, bool largeArc, bool clockwise)
{
    const QPointF start = path.currentPosition();
    // Equal end points fix no single ellipse, and the centre computation below would divide by
    // zero.
    if (start == end)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(end);
        return;
    }
    const double phi = qDegreesToRadians(rotation);
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes so that the steps up to the centre can
    // ignore the rotation.
    const double hx = (start.x() - end.x()) / 2;
    const double hy = (start.y() - end.y()) / 2;
    const double x1 = cosPhi * hx + sinPhi * hy;
    const double y1 = -sinPhi * hx + cosPhi * hy;

    // Above 1 the ellipse is too small to reach both points. With radii 5 and a horizontal chord
    // of 20, lambda is 100 / 25 = 4, so both radii double to 10 and the centre falls on the
    // chord's middle.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        const double grow = std::sqrt(lambda);
        rx *= grow;
        ry *= grow;
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double numerator = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    // After growing, the numerator is zero in theory but may round below it; the clamp keeps the
    // square root from giving NaN.
    double factor = std::sqrt(std::max(0.0, numerator / denominator));
    // Two ellipses of this size can pass through both points; the sign chooses the centre that
    // matches the two flags.
    if (largeArc == clockwise)
        factor = -factor;
    // From (10, 0) to (0, 10) with radii 10, clockwise and not large: the half chord is (5, -5),
    // factor is 1, the offset (-5, -5), and adding the chord's middle (5, 5) puts the centre at
    // (0, 0).
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (start.x() + end.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (start.y() + end.y()) / 2;

    const auto angleOf = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angleOf(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    // Dividing by the radii maps the ellipse to a unit circle, so the angles are the parameters
    // pointAt expects. atan2 gives the shorter way round; a full turn is added or taken when its
    // sign disagrees with the wanted direction, so -pi/2 becomes 3 pi/2 for a clockwise arc.
    double sweep = angleOf((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (clockwise && sweep < 0)
        sweep += 2 * M_PI;
    else if (!clockwise && sweep > 0)
        sweep -= 2 * M_PI;

    // The small subtraction stops rounding from adding a piece, as when a half turn comes out as
    // 2.0000000001 quarters. At least one piece remains, since step divides by the count.
    const int pieces = std::max(1, int(std::ceil(std::abs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / pieces;
    // Length of the control handles relative to the tangent, about 0.5523 for a quarter turn. It
    // carries the sign of step, so one formula serves both directions.
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    const auto pointAt = [&](double angle) {
        const double ex = rx * std::cos(angle);
        const double ey = ry * std::sin(angle);
        return QPointF(cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey);
    };
    const auto tangentAt = [&](double angle) {
        const double ex = -rx * std::sin(angle);
        const double ey = ry * std::cos(angle);
        return QPointF(cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey);
    };
    double angle = theta1;
    for (int i = 0; i < pieces; ++i) {
        const double next = angle + step;
        // The last piece ends exactly on the requested point, so rounding can't shift where the
        // next step starts.
        const QPointF to = i + 1 == pieces ? end : pointAt(next);
        path.cubicTo(pointAt(angle) + handle * tangentAt(angle), to - handle * tangentAt(next), to);
        angle = next;
    }
}

QPointF pointOf(const PathStep &step, int first)
{
    return {step.values[first], step.values[first + 1]};
}

void replay(QPainterPath &path, const PathStep &step)
{
    // Taken before the step draws anything: all points of a relative step are offsets from this
    // one position, not from each other. From (10, 10), relative cubic points (1, 0), (2, 0), (3,
    // 0) become (11, 10), (12, 10), (13, 10).
    const QPointF origin = path.currentPosition();
    const auto &v = step.values;
    switch (step.type) {
    case PathStepType::moveTo:
        path.moveTo(pointOf(step, 0));
        break;
    case PathStepType::lineTo:
        path.lineTo(pointOf(step, 0));
        break;
    case PathStepType::relativeMoveTo:
        path.moveTo(origin + pointOf(step, 0));
        break;
    case PathStepType::relativeLineTo:
        path.lineTo(origin + pointOf(step, 0));
        break;
    case PathStepType::quadraticBezierTo:
        path.quadTo(pointOf(step, 0), pointOf(step, 2));
        break;
    case PathStepType::relativeQuadraticBezierTo:
        path.quadTo(origin + pointOf(step, 0), origin + pointOf(step, 2));
        break;
    case PathStepType::cubicTo:
        path.cubicTo(pointOf(step, 0), pointOf(step, 2), pointOf(step, 4));
        break;
    case PathStepType::relativeCubicTo:
        path.cubicTo(origin + pointOf(step, 0), origin + pointOf(step, 2), origin + pointOf(step, 4));
        break;
    case PathStepType::conicTo:
        conicTo(path, pointOf(step, 0), pointOf(step, 2), v[4]);
        break;
    case PathStepType::relativeConicTo:
        conicTo(path, origin + pointOf(step, 0), origin + pointOf(step, 2), v[4]);
        break;
    case PathStepType::arcTo:
        arcTo(path, QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])), v[4], v[5], step.flag);
        break;
    case PathStepType::arcToPoint:
        // Here flag selects the large arc and flag2 the clockwise one, while arcTo reads flag as
        // the request to move first.
        arcToPoint(path, pointOf(step, 0), v[2], v[3], v[4], step.flag, step.flag2);
        break;
    case PathStepType::relativeArcToPoint:
        arcToPoint(path, origin + pointOf(step, 0), v[2], v[3], v[4], step.flag, step.flag2);
        break;
    case PathStepType::close:
        path.closeSubpath();
        break;
    case PathStepType::shift:
        break;
    }
}

QColor colorOf(const PaintStyle &paint)
{
    // fromRgba keeps the alpha byte, which the plain QRgb constructor would ignore. Inverting
    // leaves alpha alone: FF102030 becomes FFEFDFCF.
    QColor color = QColor::fromRgba(paint.color);
    if (paint.invertColors)
        color.setRgb(255 - color.red(), 255 - color.green(), 255 - color.blue(), color.alpha());
    return color;
}

} // namespace

QPainterPath painterPathFor(const DrawingPath &path)
{
    QPainterPath result;
    for (const PathStep &step : path.steps)
        replay(result, step);
    if (path.fillType)
        result.setFillRule(*path.fillType == PathFillType::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    return result;
}

QPainterPath smoothCurveThrough(std::span<const QPointF> points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    if (points.size() == 1) {
        path.lineTo(points.front());
        return path;
    }
    // Inner points serve as control points: the curve bends towards them and passes through the
    // midpoints between them. For (0, 0), (10, 0), (10, 10) it is a quadratic by (10, 0) to (10,
    // 5), then a line to (10, 10).
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
    path.lineTo(points.back());
    return path;
}

QPainterPath polylineThrough(std::span<const QPointF> points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    if (points.size() == 1)
        path.lineTo(points.front());
    for (const QPointF &point : points.subspan(1))
        path.lineTo(point);
    return path;
}

QPainterPath elementPath(const PaintContent &content)
{
    struct Visitor
    {
        QPainterPath operator()(const EmptyContent &) const { return {}; }
        QPainterPath operator()(const SimpleLine &line) const
        {
            if (!line.hasPoints)
                return painterPathFor(line.path);
            return line.useBezierCurve ? smoothCurveThrough(line.points) : polylineThrough(line.points);
        }
        QPainterPath operator()(const SmoothLine &line) const
        {
            return line.useBezierCurve ? smoothCurveThrough(line.points) : polylineThrough(line.points);
        }
        QPainterPath operator()(const StraightLine &line) const
        {
            QPainterPath path(line.startPoint);
            path.lineTo(line.endPoint);
            return path;
        }
        QPainterPath operator()(const RectangleContent &rectangle) const
        {
            QPainterPath path;
            path.addRect(QRectF(rectangle.startPoint, rectangle.endPoint).normalized());
            return path;
        }
        QPainterPath operator()(const CircleContent &circle) const
        {
            QPainterPath path;
            if (circle.isEllipse) {
                path.addEllipse(QRectF(circle.startPoint, circle.endPoint).normalized());
            } else {
                // Must agree with the point from which StrokeBuilder::setShapeEnd measures the
                // radius.
                const QPointF centre = circle.startFromCenter ? circle.startPoint : circle.center;
                path.addEllipse(centre, circle.radius, circle.radius);
            }
            return path;
        }
        QPainterPath operator()(const EraserContent &eraser) const { return painterPathFor(eraser.path); }
    };
    return std::visit(Visitor{}, content);
}

QRectF elementBounds(const PaintContent &content)
{
    const PaintStyle *paint = paintOf(content);
    if (!paint)
        return {};
    double widest = paint->strokeWidth;
    if (const auto *brush = std::get_if<SmoothLine>(&content)) {
        for (double width : brush->strokeWidths)
            widest = std::max(widest, width);
    }
    // With paint width 4 and a widest brush point of 6 the margin is 6 / 2 + 1 = 4. The control
    // point rectangle can be larger than the curve but contains it.
    const double margin = widest / 2 + 1;
    return elementPath(content).controlPointRect().adjusted(-margin, -margin, margin, margin);
}

QPainter::CompositionMode compositionModeFor(BlendMode mode)
{
    using M = QPainter::CompositionMode;
    switch (mode) {
    case BlendMode::clear:
        return M::CompositionMode_Clear;
    case BlendMode::src:
        return M::CompositionMode_Source;
    case BlendMode::dst:
        return M::CompositionMode_Destination;
    case BlendMode::srcOver:
        return M::CompositionMode_SourceOver;
    case BlendMode::dstOver:
        return M::CompositionMode_DestinationOver;
    case BlendMode::srcIn:
        return M::CompositionMode_SourceIn;
    case BlendMode::dstIn:
        return M::CompositionMode_DestinationIn;
    case BlendMode::srcOut:
        return M::CompositionMode_SourceOut;
    case BlendMode::dstOut:
        return M::CompositionMode_DestinationOut;
    case BlendMode::srcATop:
        return M::CompositionMode_SourceAtop;
    case BlendMode::dstATop:
        return M::CompositionMode_DestinationAtop;
    case BlendMode::xor_:
        return M::CompositionMode_Xor;
    case BlendMode::plus:
        return M::CompositionMode_Plus;
    // Qt has no modulate mode; multiply gives the same result where both layers are opaque.
    case BlendMode::modulate:
    case BlendMode::multiply:
        return M::CompositionMode_Multiply;
    case BlendMode::screen:
        return M::CompositionMode_Screen;
    case BlendMode::overlay:
        return M::CompositionMode_Overlay;
    case BlendMode::darken:
        return M::CompositionMode_Darken;
    case BlendMode::lighten:
        return M::CompositionMode_Lighten;
    case BlendMode::colorDodge:
        return M::CompositionMode_ColorDodge;
    case BlendMode::colorBurn:
        return M::CompositionMode_ColorBurn;
    case BlendMode::hardLight:
        return M::CompositionMode_HardLight;
    case BlendMode::softLight:
        return M::CompositionMode_SoftLight;
    case BlendMode::difference:
        return M::CompositionMode_Difference;
    case BlendMode::exclusion:
        return M::CompositionMode_Exclusion;
    case BlendMode::hue:
    case BlendMode::saturation:
    case BlendMode::color:
    case BlendMode::luminosity:
        return M::CompositionMode_SourceOver;
    }
    return M::CompositionMode_SourceOver;
}

QPen penFor(const PaintStyle &paint, qreal width)
{
    if (paint.style == PaintingStyle::fill)
        return Qt::NoPen;
    // Indexed by the enumerators' integer values, so strokeCap and strokeJoin must number from 0
    // to 2 in this order.
    static constexpr Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
    static constexpr Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
    // The width comes from the caller and paint.strokeWidth is not read, so a brush stroke can be
    // drawn with its per-point widths.
    return QPen(colorOf(paint), width, Qt::SolidLine, caps[int(paint.strokeCap)], joins[int(paint.strokeJoin)]);
}

QBrush brushFor(const PaintStyle &paint)
{
    if (paint.style == PaintingStyle::stroke)
        return Qt::NoBrush;
    return QBrush(colorOf(paint));
}
