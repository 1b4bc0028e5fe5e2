/*
 * Converts drawing elements between JSON records and PaintContent values. Reading picks a reader
 * by the record's "type"; writing visits the variant, emits "type" and leaves the rest to the
 * writeMembers() overload of that kind. Both directions take their top-level keys from one Keys
 * table per kind, and the path steps made up of plain reals from kRealSteps. A member that breaks
 * the rules fails the whole record, so no partial element comes out. The form can change on the
 * way through: a SimpleLine read from points without its curve flag is written as a path.
 */
#include "wire/strokes/drawing_content_codec.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

using json::failKey;
using json::FormatError;
using json::ObjectReader;
using simdjson::dom::element;
using simdjson::dom::object;

// ---------------------------------------------------------------- keys

// The record's kind, first in every record.
constexpr std::string_view kTypeKey = "type";

// One key table per element kind: its "type" text and every top-level key its
// reader takes and its writer writes. isRecordKey() keeps every other key of a
// record, so reading, writing and that filter name the same keys.
template<typename Kind>
struct Keys;

template<>
struct Keys<EmptyContent>
{
    static constexpr std::string_view type = "EmptyContent";
    // Empty, but still needed: isRecordKey() searches this array for whichever kind the variant
    // holds.
    static constexpr std::array<std::string_view, 0> all{};
};

template<>
struct Keys<SimpleLine>
{
    static constexpr std::string_view type = "SimpleLine";
    static constexpr std::string_view minPointDistance = "minPointDistance";
    static constexpr std::string_view useBezierCurve = "useBezierCurve";
    static constexpr std::string_view points = "points";
    static constexpr std::string_view path = "path";
    static constexpr std::string_view paint = "paint";
    // Lists both points and path although a record is read through one of them, so the one left
    // unread still counts as a key of this kind in isRecordKey().
    static constexpr std::array all{minPointDistance, useBezierCurve, points, path, paint};
};

template<>
struct Keys<SmoothLine>
{
    static constexpr std::string_view type = "SmoothLine";
    static constexpr std::string_view brushPrecision = "brushPrecision";
    static constexpr std::string_view minPointDistance = "minPointDistance";
    static constexpr std::string_view useBezierCurve = "useBezierCurve";
    static constexpr std::string_view smoothLevel = "smoothLevel";
    static constexpr std::string_view points = "points";
    static constexpr std::string_view strokeWidthList = "strokeWidthList";
    static constexpr std::string_view paint = "paint";
    // The order in this array has no effect, as it is just searched; the written order is set by
    // writeMembers().
    static constexpr std::array all{brushPrecision, minPointDistance, useBezierCurve, smoothLevel,
                                    points,         strokeWidthList,  paint};
};

// Straight lines and rectangles have the same keys.
struct TwoPointKeys
{
    static constexpr std::string_view startPoint = "startPoint";
    static constexpr std::string_view endPoint = "endPoint";
    static constexpr std::string_view paint = "paint";
    static constexpr std::array all{startPoint, endPoint, paint};
};

template<>
struct Keys<StraightLine> : TwoPointKeys
{
    static constexpr std::string_view type = "StraightLine";
};

template<>
struct Keys<RectangleContent> : TwoPointKeys
{
    // The wire text drops the "Content" of the C++ name, as for Circle and Eraser, while
    // EmptyContent keeps it.
    static constexpr std::string_view type = "Rectangle";
};

template<>
struct Keys<CircleContent>
{
    static constexpr std::string_view type = "Circle";
    static constexpr std::string_view isEllipse = "isEllipse";
    static constexpr std::string_view startFromCenter = "startFromCenter";
    static constexpr std::string_view center = "center";
    static constexpr std::string_view radius = "radius";
    static constexpr std::string_view startPoint = "startPoint";
    static constexpr std::string_view endPoint = "endPoint";
    static constexpr std::string_view paint = "paint";
    static constexpr std::array all{isEllipse, startFromCenter, center, radius, startPoint, endPoint, paint};
};

template<>
struct Keys<EraserContent>
{
    static constexpr std::string_view type = "Eraser";
    static constexpr std::string_view path = "path";
    static constexpr std::string_view paint = "paint";
    static constexpr std::array all{path, paint};
};

// The key table of an element's kind.
template<typename Element>
using KeysOf = Keys<std::remove_cvref_t<Element>>;

// ---------------------------------------------------------------- reading

// An integer index into an enumeration of `count` values.
template<typename Enum>
Enum requiredIndex(const ObjectReader &reader, std::string_view key, int count)
{
    // Checked as a 64-bit number before the cast, since the cast itself accepts whatever it is
    // given. With a count of 3, indexes 0 to 2 pass while -1 and 3 fail.
    const qint64 index = reader.requiredInteger(key);
    if (index < 0 || index >= count)
        failKey(key, "index " + std::to_string(index) + " is out of range");
    return Enum(index);
}

// Points are most of a page, so they are read in one pass over their members
// rather than by key lookups; the rules are those of ObjectReader::requiredReal.
QPointF pointFrom(element value, std::string_view key)
{
    // Plain locals rather than optionals: the compiler keeps them in registers,
    // which showed in profiles of large pages.
    double x = 0;
    double y = 0;
    bool hasX = false;
    bool hasY = false;
    for (const auto member : json::objectOf(value, key)) {
        // Two-letter keys compared by hand, as a call to memcmp per key showed too.
        const std::string_view name = member.key;
        // Other members are skipped, not refused. A key such as "dz" gets past this test but
        // matches neither branch below.
        if (name.size() != 2 || name[0] != 'd')
            continue;
        // The flags make the first of duplicate keys win: {"dx":1,"dx":5,"dy":2} gives (1, 2).
        // They also tell a missing coordinate from one that is 0.
        if (!hasX && name[1] == 'x') {
            x = json::realOf(member.value, "dx");
            hasX = true;
        } else if (!hasY && name[1] == 'y') {
            y = json::realOf(member.value, "dy");
            hasY = true;
        }
    }
    if (!hasX)
        json::failMissing("dx");
    if (!hasY)
        json::failMissing("dy");
    return {x, y};
}

QPointF requiredPoint(const ObjectReader &reader, std::string_view key)
{
    return pointFrom(reader.required(key), key);
}

std::vector<QPointF> requiredPoints(const ObjectReader &reader, std::string_view key)
{
    const auto array = reader.requiredArray(key);
    std::vector<QPointF> points;
    // Reserving up front avoids regrowing the vector while a long stroke is read.
    points.reserve(array.size());
    for (element entry : array)
        points.push_back(pointFrom(entry, key));
    return points;
}

std::vector<double> requiredReals(const ObjectReader &reader, std::string_view key)
{
    const auto array = reader.requiredArray(key);
    std::vector<double> reals;
    reals.reserve(array.size());
    for (element entry : array)
        reals.push_back(json::realOf(entry, key));
    return reals;
}

// Every member read here is required and none has a fallback, so one that is missing or out of
// range fails the record the paint belongs to.
PaintStyle paintFrom(object paintObject)
{
    // "colorFilter", "imageFilter" and "maskFilter" are not used and not read.
    const ObjectReader reader(paintObject);
    PaintStyle paint;
    paint.blendMode = requiredIndex<BlendMode>(reader, "blendMode", kBlendModeCount);
    // Read as 64-bit because opaque colors do not fit a signed 32-bit integer: 0xFF000000 is
    // 4278190080.
    const qint64 color = reader.requiredInteger("color");
    if (color < 0 || color > 0xFFFFFFFFLL)
        failKey("color", "expected a 32-bit unsigned ARGB value");
    paint.color = quint32(color);
    // The literal counts, here and below, have to match their enums. An enumerator added without
    // raising its count would be written but refused on reading.
    paint.filterQuality = requiredIndex<FilterQuality>(reader, "filterQuality", 4);
    paint.invertColors = reader.requiredBoolean("invertColors");
    paint.isAntiAlias = reader.requiredBoolean("isAntiAlias");
    paint.strokeCap = requiredIndex<StrokeCap>(reader, "strokeCap", 3);
    paint.strokeJoin = requiredIndex<StrokeJoin>(reader, "strokeJoin", 3);
    // Kept in single precision, where a wider value would become infinite and
    // could then not be written again.
    const double strokeWidth = reader.requiredReal("strokeWidth");
    // The limit is on the magnitude, before the cast: 1e38 passes and 1e39 fails.
    if (std::abs(strokeWidth) > double(std::numeric_limits<float>::max()))
        failKey("strokeWidth", "beyond the single-precision range");
    paint.strokeWidth = float(strokeWidth);
    paint.style = requiredIndex<PaintingStyle>(reader, "style", 2);
    return paint;
}

PaintStyle requiredPaint(const ObjectReader &reader, std::string_view key)
{
    return paintFrom(reader.requiredObject(key));
}

// One step whose members are plain reals. The same row serves reading and writing: realKeys[i]
// names the member held in values[i] of a PathStep, so reordering a row changes both the text and
// the meaning of the slots.
struct StepKind
{
    std::string_view name;
    PathStepType type;
    // Six slots fit the longest rows, the cubic steps. Shorter rows leave empty views at the end,
    // and the first empty one stops the loops, so keys must fill the slots from the front.
    std::array<std::string_view, 6> realKeys;
};

// Steps whose keys are all reals, in their written order.
constexpr std::array<StepKind, 11> kRealSteps{{
    {"moveTo", PathStepType::moveTo, {"x", "y"}},
    {"lineTo", PathStepType::lineTo, {"x", "y"}},
    {"relativeMoveTo", PathStepType::relativeMoveTo, {"dx", "dy"}},
    {"relativeLineTo", PathStepType::relativeLineTo, {"dx", "dy"}},
    {"quadraticBezierTo", PathStepType::quadraticBezierTo, {"x1", "y1", "x2", "y2"}},
    {"relativeQuadraticBezierTo", PathStepType::relativeQuadraticBezierTo, {"x1", "y1", "x2", "y2"}},
    {"cubicTo", PathStepType::cubicTo, {"x1", "y1", "x2", "y2", "x3", "y3"}},
    {"relativeCubicTo", PathStepType::relativeCubicTo, {"x1", "y1", "x2", "y2", "x3", "y3"}},
    {"conicTo", PathStepType::conicTo, {"x1", "y1", "x2", "y2", "w"}},
    {"relativeConicTo", PathStepType::relativeConicTo, {"x1", "y1", "x2", "y2", "w"}},
    {"close", PathStepType::close, {}},
}};

// Null means that the name has no row, not that it is wrong: stepFrom() goes on to the steps with
// nested objects or flags.
const StepKind *realStepNamed(std::string_view name)
{
    for (const StepKind &kind : kRealSteps) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

// Fills the slots as end x, end y, radius x, radius y, rotation, the layout writeArcToPoint()
// relies on. The absolute and the relative step differ just in the name of their end key, hence
// the parameter.
void readArcToPoint(const ObjectReader &reader, std::string_view endKey, PathStep &step)
{
    const QPointF end = requiredPoint(reader, endKey);
    const ObjectReader radius(reader.requiredObject("radius"));
    step.values = {end.x(), end.y(), radius.requiredReal("x"), radius.requiredReal("y"),
                   reader.requiredReal("rotation")};
    // The meaning of the flags depends on the step type: largeArc and clockwise here, while arcTo
    // uses the first for forceMoveTo.
    step.flag = reader.requiredBoolean("largeArc");
    step.flag2 = reader.requiredBoolean("clockwise");
}

// Decodes one step by its "type", trying the table first and then the four special steps. An
// unknown name fails the record instead of being skipped, because a path that lost a step would
// have a different shape.
PathStep stepFrom(element value)
{
    const ObjectReader reader(json::objectOf(value, "steps"));
    const std::string_view name = reader.requiredStringView(kTypeKey);
    PathStep step;
    if (const StepKind *kind = realStepNamed(name)) {
        step.type = kind->type;
        // For "lineTo" this reads x into values[0] and y into values[1], then stops at the empty
        // third key. "close" stops at once, and the cubic steps run to the size bound.
        for (std::size_t i = 0; i < kind->realKeys.size() && !kind->realKeys[i].empty(); ++i)
            step.values[i] = reader.requiredReal(kind->realKeys[i]);
    } else if (name == "arcTo") {
        step.type = PathStepType::arcTo;
        const ObjectReader rect(reader.requiredObject("rect"));
        // The rectangle takes slots 0 to 3 and the angles 4 and 5; writeStep() reads them back by
        // these positions.
        step.values = {rect.requiredReal("left"),         rect.requiredReal("top"),
                       rect.requiredReal("right"),        rect.requiredReal("bottom"),
                       reader.requiredReal("startAngle"), reader.requiredReal("sweepAngle")};
        step.flag = reader.requiredBoolean("forceMoveTo");
    } else if (name == "arcToPoint") {
        step.type = PathStepType::arcToPoint;
        readArcToPoint(reader, "arcEnd", step);
    } else if (name == "relativeArcToPoint") {
        step.type = PathStepType::relativeArcToPoint;
        readArcToPoint(reader, "arcEndDelta", step);
    } else if (name == "shift") {
        step.type = PathStepType::shift;
        const QPointF offset = requiredPoint(reader, "offset");
        step.values = {offset.x(), offset.y()};
    } else {
        throw FormatError("Unknown operation step type: " + std::string(name));
    }
    return step;
}

DrawingPath requiredPath(const ObjectReader &record, std::string_view key)
{
    const ObjectReader reader(record.requiredObject(key));
    DrawingPath path;
    const auto steps = reader.requiredArray("steps");
    path.steps.reserve(steps.size());
    for (element step : steps)
        path.steps.push_back(stepFrom(step));
    // Without the key, fillType stays unset, and writePath() then leaves it out again.
    if (const auto fillType = reader.optionalInteger("fillType")) {
        if (*fillType != 0 && *fillType != 1)
            failKey("fillType", "expected 0 or 1");
        path.fillType = PathFillType(*fillType);
    }
    return path;
}

SimpleLine simpleLineFrom(const ObjectReader &reader)
{
    using K = Keys<SimpleLine>;
    SimpleLine line;
    line.minPointDistance = reader.real(K::minPointDistance, 2.0);
    // The points form is chosen by the key's presence, whatever its value.
    line.hasPoints = reader.object().at_key(K::points).error() == simdjson::SUCCESS;
    // A record with "points" set to null therefore fails in requiredPoints() even if it also has a
    // usable path.
    if (line.hasPoints) {
        line.useBezierCurve = reader.boolean(K::useBezierCurve, false);
        line.points = requiredPoints(reader, K::points);
    } else {
        // The curve flag is not read in this form, so it keeps SimpleLine's own initial value even
        // when the record has the key.
        line.path = requiredPath(reader, K::path);
    }
    line.paint = requiredPaint(reader, K::paint);
    return line;
}

SmoothLine smoothLineFrom(const ObjectReader &reader)
{
    using K = Keys<SmoothLine>;
    SmoothLine line;
    // The pen settings may be missing and then take the values given here; the points, widths and
    // paint may not.
    line.brushPrecision = reader.real(K::brushPrecision, 0.4);
    line.minPointDistance = reader.real(K::minPointDistance, 2.0);
    // A missing flag means true here but false for a SimpleLine.
    line.useBezierCurve = reader.boolean(K::useBezierCurve, true);
    line.smoothLevel = reader.integer(K::smoothLevel, 2);
    line.points = requiredPoints(reader, K::points);
    line.strokeWidths = requiredReals(reader, K::strokeWidthList);
    line.paint = requiredPaint(reader, K::paint);
    return line;
}

template<typename Shape>
Shape twoPointShapeFrom(const ObjectReader &reader)
{
    using K = Keys<Shape>;
    // The members are filled by position, so each Shape must declare start point, end point and
    // paint in this order. Two swapped points would still compile.
    return Shape{requiredPoint(reader, K::startPoint), requiredPoint(reader, K::endPoint),
                 requiredPaint(reader, K::paint)};
}

// Center, radius and both points are required whatever the two flags say. None is computed from
// the others, so values that disagree are kept as they came.
CircleContent circleFrom(const ObjectReader &reader)
{
    using K = Keys<CircleContent>;
    CircleContent circle;
    circle.isEllipse = reader.requiredBoolean(K::isEllipse);
    circle.startFromCenter = reader.requiredBoolean(K::startFromCenter);
    circle.center = requiredPoint(reader, K::center);
    circle.radius = reader.requiredReal(K::radius);
    circle.startPoint = requiredPoint(reader, K::startPoint);
    circle.endPoint = requiredPoint(reader, K::endPoint);
    circle.paint = requiredPaint(reader, K::paint);
    return circle;
}

EraserContent eraserFrom(const ObjectReader &reader)
{
    using K = Keys<EraserContent>;
    return EraserContent{requiredPath(reader, K::path), requiredPaint(reader, K::paint)};
}

// ---------------------------------------------------------------- writing

void writePoint(json::Writer &writer, QPointF point)
{
    writer.beginObject().key("dx").value(point.x()).key("dy").value(point.y()).endObject();
}

void writePoints(json::Writer &writer, const std::vector<QPointF> &points)
{
    // An element without points still gets its array, because the reader requires the key.
    writer.beginArray();
    for (const QPointF &point : points)
        writePoint(writer, point);
    writer.endArray();
}

// Writes the enums as the same indexes that requiredIndex() reads. Renumbering an enumerator would
// therefore change the meaning of records already written.
void writePaint(json::Writer &writer, std::string_view key, const PaintStyle &paint)
{
    writer.key(key).beginObject();
    writer.key("blendMode").value(int(paint.blendMode));
    // Widened so that the color stays positive: 0xFFFFFFFF goes out as 4294967295, where a 32-bit
    // signed int would give -1.
    writer.key("color").value(qint64(paint.color));
    writer.key("filterQuality").value(int(paint.filterQuality));
    writer.key("invertColors").value(paint.invertColors);
    writer.key("isAntiAlias").value(paint.isAntiAlias);
    writer.key("strokeCap").value(int(paint.strokeCap));
    writer.key("strokeJoin").value(int(paint.strokeJoin));
    // Widening a float to double is exact; the rounding took place once, in paintFrom().
    writer.key("strokeWidth").value(double(paint.strokeWidth));
    writer.key("style").value(int(paint.style));
    writer.endObject();
}

// Gives the text stepFrom() recognizes for a step. The four steps without a row in kRealSteps are
// named in the switch and the others come from the table, so a new step type needs either a row
// there or a case here, in writeStep() and in stepFrom().
std::string_view stepName(PathStepType type)
{
    switch (type) {
    case PathStepType::arcTo:
        return "arcTo";
    case PathStepType::arcToPoint:
        return "arcToPoint";
    case PathStepType::relativeArcToPoint:
        return "relativeArcToPoint";
    case PathStepType::shift:
        return "shift";
    default:
        break;
    }
    for (const StepKind &kind : kRealSteps) {
        if (kind.type == type)
            return kind.name;
    }
    // Reached just for a type that has neither a case nor a row.
    return {};
}

// endKey must be the one stepFrom() reads for the same step type, "arcEnd" or "arcEndDelta", or
// the step could not be read again.
void writeArcToPoint(json::Writer &writer, const PathStep &step, std::string_view endKey)
{
    writer.key(endKey);
    writePoint(writer, {step.values[0], step.values[1]});
    writer.key("radius").beginObject().key("x").value(step.values[2]).key("y").value(step.values[3]).endObject();
    writer.key("rotation").value(step.values[4]);
    writer.key("largeArc").value(step.flag);
    writer.key("clockwise").value(step.flag2);
}

// Writes one step in the form stepFrom() reads: the type first, then the members taken from the
// slots that stepFrom() filled.
void writeStep(json::Writer &writer, const PathStep &step)
{
    writer.beginObject().key(kTypeKey).value(stepName(step.type));
    const auto &v = step.values;
    switch (step.type) {
    case PathStepType::arcTo:
        writer.key("rect").beginObject();
        writer.key("left").value(v[0]).key("top").value(v[1]);
        writer.key("right").value(v[2]).key("bottom").value(v[3]);
        writer.endObject();
        writer.key("startAngle").value(v[4]).key("sweepAngle").value(v[5]);
        writer.key("forceMoveTo").value(step.flag);
        break;
    case PathStepType::arcToPoint:
        writeArcToPoint(writer, step, "arcEnd");
        break;
    case PathStepType::relativeArcToPoint:
        writeArcToPoint(writer, step, "arcEndDelta");
        break;
    case PathStepType::shift:
        writer.key("offset");
        writePoint(writer, {v[0], v[1]});
        break;
    default:
        // Finds the row by type, where reading found it by name. For quadraticBezierTo, v[0] to
        // v[3] go out as x1, y1, x2, y2; close has no keys and is written as its type alone.
        for (const StepKind &kind : kRealSteps) {
            if (kind.type != step.type)
                continue;
            for (std::size_t i = 0; i < kind.realKeys.size() && !kind.realKeys[i].empty(); ++i)
                writer.key(kind.realKeys[i]).value(v[i]);
        }
        break;
    }
    writer.endObject();
}

void writePath(json::Writer &writer, std::string_view key, const DrawingPath &path)
{
    writer.key(key).beginObject();
    // Left out when unset, so a path read without a fill type does not gain one.
    if (path.fillType)
        writer.key("fillType").value(int(*path.fillType));
    writer.key("steps").beginArray();
    for (const PathStep &step : path.steps)
        writeStep(writer, step);
    writer.endArray().endObject();
}

// A points-form pen written without its curve flag becomes a path through its points.
DrawingPath pathThrough(const std::vector<QPointF> &points)
{
    DrawingPath path;
    // Set explicitly, so the key does appear for a path made from points.
    path.fillType = PathFillType::nonZero;
    path.steps.reserve(points.size());
    // The empty list marks the first point: (0,0), (5,0), (5,5) become moveTo, lineTo, lineTo. No
    // points give a path without steps.
    for (const QPointF &point : points)
        path.steps.push_back(path.steps.empty() ? PathStep::moveTo(point) : PathStep::lineTo(point));
    return path;
}

// The members of each kind after "type", in their written order.
void writeMembers(json::Writer &, const EmptyContent &) {}

void writeMembers(json::Writer &writer, const SimpleLine &line)
{
    using K = Keys<SimpleLine>;
    writer.key(K::minPointDistance).value(line.minPointDistance);
    // Written in both forms, although simpleLineFrom() takes it into account just with points.
    writer.key(K::useBezierCurve).value(line.useBezierCurve);
    // Points are kept as points just for a curved line. Without the flag they turn into path
    // steps, and the record then reads back with hasPoints false. A line read from a path writes
    // that path whatever its flag says.
    if (line.useBezierCurve && line.hasPoints) {
        writer.key(K::points);
        writePoints(writer, line.points);
    } else {
        writePath(writer, K::path, line.hasPoints ? pathThrough(line.points) : line.path);
    }
    writePaint(writer, K::paint, line.paint);
}

void writeMembers(json::Writer &writer, const SmoothLine &line)
{
    using K = Keys<SmoothLine>;
    // The settings are written even when they equal the fallbacks of smoothLineFrom(), so changing
    // a fallback later does not alter records written here.
    writer.key(K::brushPrecision).value(line.brushPrecision);
    writer.key(K::minPointDistance).value(line.minPointDistance);
    writer.key(K::useBezierCurve).value(line.useBezierCurve);
    writer.key(K::smoothLevel).value(line.smoothLevel);
    writer.key(K::points);
    writePoints(writer, line.points);
    writer.key(K::strokeWidthList).beginArray();
    for (double width : line.strokeWidths)
        writer.value(width);
    writer.endArray();
    writePaint(writer, K::paint, line.paint);
}

// Serves the kinds whose key table derives from TwoPointKeys, which are StraightLine and
// RectangleContent. The constraint keeps other kinds out, so a kind added to the variant without
// an overload of its own fails to compile instead of landing here.
template<typename Shape>
requires std::derived_from<Keys<Shape>, TwoPointKeys>
void writeMembers(json::Writer &writer, const Shape &shape)
{
    using K = Keys<Shape>;
    writer.key(K::startPoint);
    writePoint(writer, shape.startPoint);
    writer.key(K::endPoint);
    writePoint(writer, shape.endPoint);
    writePaint(writer, K::paint, shape.paint);
}

// Writes the center, radius and both points whatever the flags are, because circleFrom() requires
// them all.
void writeMembers(json::Writer &writer, const CircleContent &circle)
{
    using K = Keys<CircleContent>;
    writer.key(K::isEllipse).value(circle.isEllipse);
    writer.key(K::startFromCenter).value(circle.startFromCenter);
    writer.key(K::center);
    writePoint(writer, circle.center);
    writer.key(K::radius).value(circle.radius);
    writer.key(K::startPoint);
    writePoint(writer, circle.startPoint);
    writer.key(K::endPoint);
    writePoint(writer, circle.endPoint);
    writePaint(writer, K::paint, circle.paint);
}

// The path goes through the same writer as that of a SimpleLine, so a missing fill type stays
// missing here too.
void writeMembers(json::Writer &writer, const EraserContent &eraser)
{
    using K = Keys<EraserContent>;
    writePath(writer, K::path, eraser.path);
    writePaint(writer, K::paint, eraser.paint);
}

} // namespace

// Chooses the reader by the exact "type" text, letter case included. A new kind needs a branch
// here as well as its key table and writeMembers() overload; the compiler does not notice a
// missing branch, and such records would end in the error at the bottom.
PaintContent paintContentFromJson(simdjson::dom::object record)
{
    const ObjectReader reader(record);
    const std::string_view type = reader.requiredStringView(kTypeKey);
    if (type == Keys<SimpleLine>::type)
        return simpleLineFrom(reader);
    if (type == Keys<SmoothLine>::type)
        return smoothLineFrom(reader);
    if (type == Keys<StraightLine>::type)
        return twoPointShapeFrom<StraightLine>(reader);
    if (type == Keys<RectangleContent>::type)
        return twoPointShapeFrom<RectangleContent>(reader);
    if (type == Keys<CircleContent>::type)
        return circleFrom(reader);
    if (type == Keys<EraserContent>::type)
        return eraserFrom(reader);
    // Nothing but the type is read for this kind, so other members cannot make the record fail
    // here.
    if (type == Keys<EmptyContent>::type)
        return EmptyContent{};
    throw FormatError("Unsupported stroke type: " + std::string(type));
}

bool isRecordKey(const PaintContent &content, std::string_view key)
{
    // The type key is in none of the tables and is tested on its own. The tables decide the rest
    // by kind: "radius" is a record key for a circle but not for a line.
    return key == kTypeKey
        || std::visit(
               [key](const auto &element) {
                   // Inside the visitor, element is a const reference; KeysOf strips that to reach
                   // the table of the plain type.
                   const auto &keys = KeysOf<decltype(element)>::all;
                   return std::ranges::find(keys, key) != keys.end();
               },
               content);
}

std::vector<PaintContentPtr> paintContentsFromJsonList(const StrokeList &records)
{
    std::vector<PaintContentPtr> elements;
    elements.reserve(records.size());
    for (const StrokeRecord &record : records) {
        // All or nothing: the first record without an element ends the call with the decode error
        // stored in that record, so the caller does not get a shortened list.
        if (!record.element())
            throw FormatError(record.decodeError().toStdString());
        // The element was decoded when the record was made; nothing is parsed again here, and the
        // order of the records is kept.
        elements.push_back(record.element());
    }
    return elements;
}

// Writes members without the braces around them, so it must be called between beginObject() and
// endObject(). A caller can thus put further members into the same object.
void writePaintContentMembers(json::Writer &writer, const PaintContent &content)
{
    std::visit(
        [&writer](const auto &element) {
            writer.key(kTypeKey).value(KeysOf<decltype(element)>::type);
            // The overload is chosen at compile time for each kind the variant can hold.
            writeMembers(writer, element);
        },
        content);
}

// Supplies the braces that writePaintContentMembers() leaves to its caller. The text holds "type"
// and the element's own members and nothing else.
QByteArray paintContentToJson(const PaintContent &content)
{
    json::Writer writer;
    writer.beginObject();
    writePaintContentMembers(writer, content);
    writer.endObject();
    return writer.toByteArray();
}
