#include "wire/strokes/drawing_content_codec.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace {

using json::FormatError;
using json::ObjectReader;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// ---------------------------------------------------------------- reading

[[noreturn]] void failKey(std::string_view key, std::string_view problem)
{
    throw FormatError("key \"" + std::string(key) + "\": " + std::string(problem));
}

element required(const ObjectReader &reader, std::string_view key)
{
    const auto found = reader.value(key);
    if (!found)
        failKey(key, "required value is missing or null");
    return *found;
}

double realValue(element value, std::string_view key)
{
    if (value.type() != element_type::DOUBLE)
        failKey(key, "expected a real");
    return value.get_double().value_unsafe();
}

double requiredReal(const ObjectReader &reader, std::string_view key)
{
    return realValue(required(reader, key), key);
}

bool requiredBool(const ObjectReader &reader, std::string_view key)
{
    const element value = required(reader, key);
    if (value.type() != element_type::BOOL)
        failKey(key, "expected a boolean");
    return value.get_bool().value_unsafe();
}

qint64 requiredInteger(const ObjectReader &reader, std::string_view key)
{
    const element value = required(reader, key);
    if (value.type() != element_type::INT64)
        failKey(key, "expected an integer in the signed 64-bit range");
    return value.get_int64().value_unsafe();
}

// An integer index into an enumeration of `count` values.
template<typename Enum>
Enum requiredIndex(const ObjectReader &reader, std::string_view key, int count)
{
    const qint64 index = requiredInteger(reader, key);
    if (index < 0 || index >= count)
        failKey(key, "index " + std::to_string(index) + " is out of range");
    return Enum(index);
}

object requiredObject(const ObjectReader &reader, std::string_view key)
{
    const element value = required(reader, key);
    if (value.type() != element_type::OBJECT)
        failKey(key, "expected an object");
    return value.get_object().value_unsafe();
}

simdjson::dom::array requiredArray(const ObjectReader &reader, std::string_view key)
{
    const element value = required(reader, key);
    if (value.type() != element_type::ARRAY)
        failKey(key, "expected an array");
    return value.get_array().value_unsafe();
}

// Points are most of a page, so they are read in one pass over their members
// rather than by key lookups; the rules are those of requiredReal.
QPointF pointFrom(element value, std::string_view key)
{
    if (value.type() != element_type::OBJECT)
        failKey(key, "expected a point object");
    std::optional<double> x;
    std::optional<double> y;
    const object point = value.get_object().value_unsafe();
    for (const auto member : point) {
        if (!x && member.key == "dx")
            x = realValue(member.value, "dx");
        else if (!y && member.key == "dy")
            y = realValue(member.value, "dy");
    }
    if (!x)
        failKey("dx", "required value is missing or null");
    if (!y)
        failKey("dy", "required value is missing or null");
    return {*x, *y};
}

QPointF requiredPoint(const ObjectReader &reader, std::string_view key)
{
    return pointFrom(required(reader, key), key);
}

std::vector<QPointF> requiredPoints(const ObjectReader &reader, std::string_view key)
{
    const auto array = requiredArray(reader, key);
    std::vector<QPointF> points;
    points.reserve(array.size());
    for (element entry : array)
        points.push_back(pointFrom(entry, key));
    return points;
}

std::vector<double> requiredReals(const ObjectReader &reader, std::string_view key)
{
    const auto array = requiredArray(reader, key);
    std::vector<double> reals;
    reals.reserve(array.size());
    for (element entry : array)
        reals.push_back(realValue(entry, key));
    return reals;
}

PaintStyle paintFrom(object paintObject)
{
    // "colorFilter", "imageFilter" and "maskFilter" are not used and not read.
    const ObjectReader reader(paintObject);
    PaintStyle paint;
    paint.blendMode = requiredIndex<BlendMode>(reader, "blendMode", kBlendModeCount);
    const qint64 color = requiredInteger(reader, "color");
    if (color < 0 || color > 0xFFFFFFFFLL)
        failKey("color", "expected a 32-bit unsigned ARGB value");
    paint.color = quint32(color);
    paint.filterQuality = requiredIndex<FilterQuality>(reader, "filterQuality", 4);
    paint.invertColors = requiredBool(reader, "invertColors");
    paint.isAntiAlias = requiredBool(reader, "isAntiAlias");
    paint.strokeCap = requiredIndex<StrokeCap>(reader, "strokeCap", 3);
    paint.strokeJoin = requiredIndex<StrokeJoin>(reader, "strokeJoin", 3);
    paint.strokeWidth = float(requiredReal(reader, "strokeWidth"));
    paint.style = requiredIndex<PaintingStyle>(reader, "style", 2);
    return paint;
}

PaintStyle requiredPaint(const ObjectReader &reader)
{
    return paintFrom(requiredObject(reader, "paint"));
}

struct StepKind
{
    std::string_view name;
    PathStepType type;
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

const StepKind *realStepNamed(std::string_view name)
{
    for (const StepKind &kind : kRealSteps) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

std::string_view requiredTypeName(const ObjectReader &reader)
{
    const element value = required(reader, "type");
    if (value.type() != element_type::STRING)
        failKey("type", "expected a string");
    return value.get_string().value_unsafe();
}

void readArcToPoint(const ObjectReader &reader, std::string_view endKey, PathStep &step)
{
    const QPointF end = requiredPoint(reader, endKey);
    const ObjectReader radius(requiredObject(reader, "radius"));
    step.values = {end.x(), end.y(), requiredReal(radius, "x"), requiredReal(radius, "y"),
                   requiredReal(reader, "rotation")};
    step.flag = requiredBool(reader, "largeArc");
    step.flag2 = requiredBool(reader, "clockwise");
}

PathStep stepFrom(element value)
{
    if (value.type() != element_type::OBJECT)
        failKey("steps", "expected step objects");
    const ObjectReader reader(value.get_object().value_unsafe());
    const std::string_view name = requiredTypeName(reader);
    PathStep step;
    if (const StepKind *kind = realStepNamed(name)) {
        step.type = kind->type;
        for (std::size_t i = 0; i < kind->realKeys.size() && !kind->realKeys[i].empty(); ++i)
            step.values[i] = requiredReal(reader, kind->realKeys[i]);
    } else if (name == "arcTo") {
        step.type = PathStepType::arcTo;
        const ObjectReader rect(requiredObject(reader, "rect"));
        step.values = {requiredReal(rect, "left"), requiredReal(rect, "top"),
                       requiredReal(rect, "right"), requiredReal(rect, "bottom"),
                       requiredReal(reader, "startAngle"), requiredReal(reader, "sweepAngle")};
        step.flag = requiredBool(reader, "forceMoveTo");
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

DrawingPath requiredPath(const ObjectReader &record)
{
    const ObjectReader reader(requiredObject(record, "path"));
    DrawingPath path;
    const auto steps = requiredArray(reader, "steps");
    path.steps.reserve(steps.size());
    for (element step : steps)
        path.steps.push_back(stepFrom(step));
    if (const auto fillType = reader.optionalInteger("fillType")) {
        if (*fillType != 0 && *fillType != 1)
            failKey("fillType", "expected 0 or 1");
        path.fillType = PathFillType(*fillType);
    }
    return path;
}

SimpleLine simpleLineFrom(const ObjectReader &reader)
{
    SimpleLine line;
    line.minPointDistance = reader.real("minPointDistance", 2.0);
    // The points form is chosen by the key's presence, whatever its value.
    line.hasPoints = reader.object().at_key("points").error() == simdjson::SUCCESS;
    if (line.hasPoints) {
        line.useBezierCurve = reader.boolean("useBezierCurve", false);
        line.points = requiredPoints(reader, "points");
    } else {
        line.path = requiredPath(reader);
    }
    line.paint = requiredPaint(reader);
    return line;
}

SmoothLine smoothLineFrom(const ObjectReader &reader)
{
    SmoothLine line;
    line.brushPrecision = reader.real("brushPrecision", 0.4);
    line.minPointDistance = reader.real("minPointDistance", 2.0);
    line.useBezierCurve = reader.boolean("useBezierCurve", true);
    line.smoothLevel = reader.integer("smoothLevel", 2);
    line.points = requiredPoints(reader, "points");
    line.strokeWidths = requiredReals(reader, "strokeWidthList");
    line.paint = requiredPaint(reader);
    return line;
}

template<typename Shape>
Shape twoPointShapeFrom(const ObjectReader &reader)
{
    return Shape{requiredPoint(reader, "startPoint"), requiredPoint(reader, "endPoint"),
                 requiredPaint(reader)};
}

CircleContent circleFrom(const ObjectReader &reader)
{
    CircleContent circle;
    circle.isEllipse = requiredBool(reader, "isEllipse");
    circle.startFromCenter = requiredBool(reader, "startFromCenter");
    circle.center = requiredPoint(reader, "center");
    circle.radius = requiredReal(reader, "radius");
    circle.startPoint = requiredPoint(reader, "startPoint");
    circle.endPoint = requiredPoint(reader, "endPoint");
    circle.paint = requiredPaint(reader);
    return circle;
}

// ---------------------------------------------------------------- writing

void writePoint(json::Writer &writer, QPointF point)
{
    writer.beginObject().key("dx").value(point.x()).key("dy").value(point.y()).endObject();
}

void writePoints(json::Writer &writer, const std::vector<QPointF> &points)
{
    writer.beginArray();
    for (const QPointF &point : points)
        writePoint(writer, point);
    writer.endArray();
}

void writePaint(json::Writer &writer, const PaintStyle &paint)
{
    writer.key("paint").beginObject();
    writer.key("blendMode").value(int(paint.blendMode));
    writer.key("color").value(qint64(paint.color));
    writer.key("filterQuality").value(int(paint.filterQuality));
    writer.key("invertColors").value(paint.invertColors);
    writer.key("isAntiAlias").value(paint.isAntiAlias);
    writer.key("strokeCap").value(int(paint.strokeCap));
    writer.key("strokeJoin").value(int(paint.strokeJoin));
    writer.key("strokeWidth").value(double(paint.strokeWidth));
    writer.key("style").value(int(paint.style));
    writer.endObject();
}

std::string_view stepName(PathStepType type)
{
    switch (type) {
    case PathStepType::arcTo: return "arcTo";
    case PathStepType::arcToPoint: return "arcToPoint";
    case PathStepType::relativeArcToPoint: return "relativeArcToPoint";
    case PathStepType::shift: return "shift";
    default: break;
    }
    for (const StepKind &kind : kRealSteps) {
        if (kind.type == type)
            return kind.name;
    }
    return {};
}

void writeArcToPoint(json::Writer &writer, const PathStep &step, std::string_view endKey)
{
    writer.key(endKey);
    writePoint(writer, {step.values[0], step.values[1]});
    writer.key("radius").beginObject().key("x").value(step.values[2]).key("y").value(step.values[3]).endObject();
    writer.key("rotation").value(step.values[4]);
    writer.key("largeArc").value(step.flag);
    writer.key("clockwise").value(step.flag2);
}

void writeStep(json::Writer &writer, const PathStep &step)
{
    writer.beginObject().key("type").value(stepName(step.type));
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

void writePath(json::Writer &writer, const DrawingPath &path)
{
    writer.key("path").beginObject();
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
    path.fillType = PathFillType::nonZero;
    path.steps.reserve(points.size());
    for (const QPointF &point : points)
        path.steps.push_back(path.steps.empty() ? PathStep::moveTo(point) : PathStep::lineTo(point));
    return path;
}

struct MemberWriter
{
    json::Writer &writer;

    void operator()(const EmptyContent &) const { writer.key("type").value("EmptyContent"); }

    void operator()(const SimpleLine &line) const
    {
        writer.key("type").value("SimpleLine");
        writer.key("minPointDistance").value(line.minPointDistance);
        writer.key("useBezierCurve").value(line.useBezierCurve);
        if (line.useBezierCurve && line.hasPoints) {
            writer.key("points");
            writePoints(writer, line.points);
        } else {
            writePath(writer, line.hasPoints ? pathThrough(line.points) : line.path);
        }
        writePaint(writer, line.paint);
    }

    void operator()(const SmoothLine &line) const
    {
        writer.key("type").value("SmoothLine");
        writer.key("brushPrecision").value(line.brushPrecision);
        writer.key("minPointDistance").value(line.minPointDistance);
        writer.key("useBezierCurve").value(line.useBezierCurve);
        writer.key("smoothLevel").value(line.smoothLevel);
        writer.key("points");
        writePoints(writer, line.points);
        writer.key("strokeWidthList").beginArray();
        for (double width : line.strokeWidths)
            writer.value(width);
        writer.endArray();
        writePaint(writer, line.paint);
    }

    void twoPoints(std::string_view type, QPointF start, QPointF end, const PaintStyle &paint) const
    {
        writer.key("type").value(type);
        writer.key("startPoint");
        writePoint(writer, start);
        writer.key("endPoint");
        writePoint(writer, end);
        writePaint(writer, paint);
    }

    void operator()(const StraightLine &line) const
    {
        twoPoints("StraightLine", line.startPoint, line.endPoint, line.paint);
    }

    void operator()(const RectangleContent &rectangle) const
    {
        twoPoints("Rectangle", rectangle.startPoint, rectangle.endPoint, rectangle.paint);
    }

    void operator()(const CircleContent &circle) const
    {
        writer.key("type").value("Circle");
        writer.key("isEllipse").value(circle.isEllipse);
        writer.key("startFromCenter").value(circle.startFromCenter);
        writer.key("center");
        writePoint(writer, circle.center);
        writer.key("radius").value(circle.radius);
        writer.key("startPoint");
        writePoint(writer, circle.startPoint);
        writer.key("endPoint");
        writePoint(writer, circle.endPoint);
        writePaint(writer, circle.paint);
    }

    void operator()(const EraserContent &eraser) const
    {
        writer.key("type").value("Eraser");
        writePath(writer, eraser.path);
        writePaint(writer, eraser.paint);
    }
};

} // namespace

PaintContent paintContentFromJson(simdjson::dom::object record)
{
    const ObjectReader reader(record);
    const std::string_view type = requiredTypeName(reader);
    if (type == "SimpleLine")
        return simpleLineFrom(reader);
    if (type == "SmoothLine")
        return smoothLineFrom(reader);
    if (type == "StraightLine")
        return twoPointShapeFrom<StraightLine>(reader);
    if (type == "Rectangle")
        return twoPointShapeFrom<RectangleContent>(reader);
    if (type == "Circle")
        return circleFrom(reader);
    if (type == "Eraser")
        return EraserContent{requiredPath(reader), requiredPaint(reader)};
    if (type == "EmptyContent")
        return EmptyContent{};
    throw FormatError("Unsupported stroke type: " + std::string(type));
}

std::vector<PaintContentPtr> paintContentsFromJsonList(const StrokeList &records)
{
    std::vector<PaintContentPtr> elements;
    elements.reserve(records.size());
    for (const StrokeRecord &record : records) {
        if (!record.element())
            throw FormatError(record.decodeError().toStdString());
        elements.push_back(record.element());
    }
    return elements;
}

void writePaintContentMembers(json::Writer &writer, const PaintContent &content)
{
    std::visit(MemberWriter{writer}, content);
}

QByteArray paintContentToJson(const PaintContent &content)
{
    json::Writer writer;
    writer.beginObject();
    writePaintContentMembers(writer, content);
    writer.endObject();
    return writer.toByteArray();
}
