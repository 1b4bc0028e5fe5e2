#pragma once

#include <QPointF>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The elements a drawing canvas holds, one struct per kind. Elements are
// immutable once committed and shared as PaintContentPtr between the canvas
// history, pages and events; none of them knows JSON (the whiteboard codec
// in core/whiteboard/drawing_content_codec.h turns them into stroke records).
// Coordinates are logical board pixels, origin top-left, y downwards.

// Compositing modes, in the order of their wire index (0 to 28).
enum class BlendMode : quint8 {
    clear,
    src,
    dst,
    srcOver,
    dstOver,
    srcIn,
    dstIn,
    srcOut,
    dstOut,
    srcATop,
    dstATop,
    xor_,
    plus,
    modulate,
    screen,
    overlay,
    darken,
    lighten,
    colorDodge,
    colorBurn,
    hardLight,
    softLight,
    difference,
    exclusion,
    multiply,
    hue,
    saturation,
    color,
    luminosity,
};
inline constexpr int kBlendModeCount = 29;

enum class FilterQuality : quint8 { none, low, medium, high };
enum class StrokeCap : quint8 { butt, round, square };
enum class StrokeJoin : quint8 { miter, round, bevel };
enum class PaintingStyle : quint8 { fill, stroke };

// How an element is painted. The defaults are the paint this system's tools
// produce: srcOver, colour 0xFF1A1A1A, high filter quality, no inversion,
// no anti-aliasing, round cap and join, width 3, stroke style.
struct PaintStyle
{
    BlendMode blendMode = BlendMode::srcOver;
    quint32 color = 0xFF1A1A1AU; // ARGB: alpha in bits 24-31, then red, green, blue
    FilterQuality filterQuality = FilterQuality::high;
    bool invertColors = false;
    bool isAntiAlias = false;
    StrokeCap strokeCap = StrokeCap::round;
    StrokeJoin strokeJoin = StrokeJoin::round;
    float strokeWidth = 3.0f; // single precision on purpose: written widened to double
    PaintingStyle style = PaintingStyle::stroke;

    bool operator==(const PaintStyle &) const = default;
};

// One step of a recorded path, replayed in order to build the path.
enum class PathStepType : quint8 {
    moveTo,
    lineTo,
    relativeMoveTo,
    relativeLineTo,
    quadraticBezierTo,
    relativeQuadraticBezierTo,
    cubicTo,
    relativeCubicTo,
    conicTo,
    relativeConicTo,
    arcTo,
    arcToPoint,
    relativeArcToPoint,
    close,
    shift, // kept in the list, but replaying it changes nothing
};

// The numbers of a step, in the order its record lists them:
//   moveTo, lineTo                      x, y
//   relativeMoveTo, relativeLineTo      dx, dy
//   (relative)QuadraticBezierTo         x1, y1, x2, y2
//   (relative)CubicTo                   x1, y1, x2, y2, x3, y3
//   (relative)ConicTo                   x1, y1, x2, y2, w
//   arcTo                               left, top, right, bottom, startAngle, sweepAngle (radians)
//                                       flag = forceMoveTo
//   arcToPoint, relativeArcToPoint      endX, endY, radiusX, radiusY, rotation (degrees)
//                                       flag = largeArc, flag2 = clockwise
//   shift                               offsetX, offsetY
//   close                               nothing
struct PathStep
{
    PathStepType type = PathStepType::close;
    std::array<double, 6> values{};
    bool flag = false;
    bool flag2 = false;

    static PathStep moveTo(QPointF p) { return {PathStepType::moveTo, {p.x(), p.y()}}; }
    static PathStep lineTo(QPointF p) { return {PathStepType::lineTo, {p.x(), p.y()}}; }

    bool operator==(const PathStep &) const = default;
};

enum class PathFillType : quint8 { nonZero, evenOdd };

// A recorded path: its steps and, when one was given, its fill type
// (absent means non-zero winding).
struct DrawingPath
{
    std::optional<PathFillType> fillType;
    std::vector<PathStep> steps;

    bool operator==(const DrawingPath &) const = default;
};

// Placeholder that draws nothing.
struct EmptyContent
{
    bool operator==(const EmptyContent &) const = default;
};

// Pen. In points form (hasPoints) it is drawn from its points, as one smooth
// curve through them when useBezierCurve is set; in path form from its path.
// A points-form line written without useBezierCurve is written as a path of
// one moveTo and lineTo steps through its points.
struct SimpleLine
{
    double minPointDistance = 2.0;
    bool useBezierCurve = false;
    bool hasPoints = false;
    std::vector<QPointF> points;
    DrawingPath path;
    PaintStyle paint;

    bool operator==(const SimpleLine &) const = default;
};

// Brush: a smooth curve through its points whose width varies along the
// stroke, one width per point (strokeWidths[i] belongs to points[i]).
struct SmoothLine
{
    double brushPrecision = 0.4;
    double minPointDistance = 2.0;
    bool useBezierCurve = true;
    qint64 smoothLevel = 2;
    std::vector<QPointF> points;
    std::vector<double> strokeWidths;
    PaintStyle paint;

    bool operator==(const SmoothLine &) const = default;
};

struct StraightLine
{
    QPointF startPoint;
    QPointF endPoint;
    PaintStyle paint;

    bool operator==(const StraightLine &) const = default;
};

// The axis-aligned rectangle spanned by the two points.
struct RectangleContent
{
    QPointF startPoint;
    QPointF endPoint;
    PaintStyle paint;

    bool operator==(const RectangleContent &) const = default;
};

// startPoint is where the drag began, endPoint where it ended, center their
// midpoint. With isEllipse the ellipse inscribed in the rectangle the two
// points span; otherwise a circle of `radius` around startPoint
// (startFromCenter) or around center.
struct CircleContent
{
    bool isEllipse = false;
    bool startFromCenter = true;
    QPointF center;
    double radius = 0.0;
    QPointF startPoint;
    QPointF endPoint;
    PaintStyle paint;

    bool operator==(const CircleContent &) const = default;
};

// Drawn with its paint in clearing mode: removes what lies under the path.
// The paint keeps the blend mode it was configured with.
struct EraserContent
{
    DrawingPath path;
    PaintStyle paint;

    bool operator==(const EraserContent &) const = default;
};

using PaintContent =
    std::variant<EmptyContent, SimpleLine, SmoothLine, StraightLine, RectangleContent, CircleContent, EraserContent>;
using PaintContentPtr = std::shared_ptr<const PaintContent>;

// The paint of an element, or nothing for EmptyContent.
const PaintStyle *paintOf(const PaintContent &content);
