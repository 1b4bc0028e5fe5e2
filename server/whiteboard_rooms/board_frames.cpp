/*
 * Turns client JSON into typed frames and typed operations back into JSON. BoardFrameReader::read
 * picks a decoder by "t", and an "op" frame goes on to decodeOperation, which picks by "k". Small
 * field readers check ranges and throw BoardRefusal, so a frame that is returned has passed the
 * checks of its decoder. JSON format errors become badFrame refusals on the way out, with the
 * operation id once it is known. The writers use the same keys as the decoders, so a change to a
 * field has to be made on both sides.
 */
#include "whiteboard_rooms/board_frames.h"

#include "whiteboard_rooms/board_errors.h"
#include "wire/json/json_write.h"

#include <QRegularExpression>

namespace server {
namespace {

// Being noreturn, it can stand as the last statement of a function that returns a value, as in
// decodeOperation and read.
[[noreturn]] void refuse(BoardError error = BoardError::badFrame)
{
    throw BoardRefusal(error);
}

// Coordinates and sizes are any JSON number: a whole value may be written without a fraction.
double numberOf(simdjson::dom::element value, std::string_view key)
{
    // The type is tested first because value_unsafe does no check of its own. simdjson reports an
    // integer as uint64 only when it is too large for int64, so 3 takes this branch and becomes
    // 3.0.
    if (value.is_int64())
        return double(value.get_int64().value_unsafe());
    if (value.is_uint64())
        return double(value.get_uint64().value_unsafe());
    return json::realOf(value, key);
}

double requiredNumber(const json::ObjectReader &reader, std::string_view key)
{
    return numberOf(reader.required(key), key);
}

int pageOf(const json::ObjectReader &reader)
{
    const qint64 page = reader.requiredInteger("page");
    // The range is checked on the 64-bit value, before the cast to int could cut a huge number
    // down to a valid page. Pages count from 0, so kMaxPages itself is already refused.
    if (page < 0 || page >= board_limits::kMaxPages)
        refuse();
    return int(page);
}

// An id of the protocol: non-empty and short.
QString idOf(const json::ObjectReader &reader, std::string_view key)
{
    QString id = reader.requiredText(key);
    if (id.isEmpty() || id.size() > board_limits::kMaxIdLength)
        refuse();
    return id;
}

// x, y pairs: `minPairs` to the point cap, reals only.
std::vector<double> pointsOf(const json::ObjectReader &reader, std::size_t minPairs)
{
    const simdjson::dom::array array = reader.requiredArray("pts");
    const std::size_t count = array.size();
    // The array holds single numbers, two to a point, hence the doubled cap. This test comes first
    // so that an overlong stroke gets its own error even when its count is odd.
    if (count > 2 * std::size_t(board_limits::kMaxStrokePoints))
        refuse(BoardError::tooManyPoints);
    // With minPairs 1, an empty array fails as 0 < 2 and three numbers fail as odd, while two
    // pass. With minPairs 0, an empty array is accepted.
    if (count % 2 != 0 || count < 2 * minPairs)
        refuse();
    std::vector<double> points;
    points.reserve(count);
    for (const simdjson::dom::element value : array)
        points.push_back(numberOf(value, "pts"));
    return points;
}

double strokeWidthOf(const json::ObjectReader &reader)
{
    const double width = requiredNumber(reader, "w");
    // Written as a negated "in range" test so that a NaN, for which every comparison is false,
    // would be refused too.
    if (!(width >= board_limits::kMinStrokeWidth && width <= board_limits::kMaxStrokeWidth))
        refuse();
    return width;
}

QString colourOf(const json::ObjectReader &reader)
{
    // Static, so the pattern is built on the first call and reused for later strokes.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    QString colour = reader.requiredText("c");
    if (!pattern.match(colour).hasMatch())
        refuse();
    return colour;
}

double imageSideOf(const json::ObjectReader &reader, std::string_view key)
{
    const double side = requiredNumber(reader, key);
    if (!(side > 0 && side <= board_limits::kMaxImageSide))
        refuse();
    return side;
}

StrokeOp decodeStroke(const json::ObjectReader &reader)
{
    // Braced initialisers are evaluated left to right, so with several faults the first in the
    // order page, points, width, colour decides the refusal. A finished stroke needs at least one
    // point.
    return StrokeOp{pageOf(reader), pointsOf(reader, 1), strokeWidthOf(reader), colourOf(reader)};
}

ImageOp decodeImage(const json::ObjectReader &reader)
{
    ImageOp image;
    image.page = pageOf(reader);
    image.image = idOf(reader, "img");
    image.x = requiredNumber(reader, "x");
    image.y = requiredNumber(reader, "y");
    image.width = imageSideOf(reader, "w");
    image.height = imageSideOf(reader, "h");
    return image;
}

EraseOp decodeErase(const json::ObjectReader &reader)
{
    EraseOp erase;
    erase.page = pageOf(reader);
    const simdjson::dom::array ids = reader.requiredArray("els");
    // An erase that names nothing is refused, as is one over the cap. Ids are checked for form
    // only; whether such elements exist is not looked at here, and repeated ids are kept.
    if (ids.size() == 0 || ids.size() > std::size_t(board_limits::kMaxErasedElements))
        refuse();
    for (const simdjson::dom::element id : ids) {
        if (!id.is_string())
            refuse();
        const QString text = json::toQString(id.get_string().value_unsafe());
        if (text.isEmpty() || text.size() > board_limits::kMaxIdLength)
            refuse();
        erase.elements.append(text);
    }
    return erase;
}

PageOp decodePage(const json::ObjectReader &reader)
{
    const bool add = reader.boolean("add", false);
    const std::optional<qint64> go = reader.optionalInteger("go");
    // Equal means both or neither. {"add":true} gives true against false and passes, as does
    // {"go":2} with false against true; {"add":true,"go":2} and {} are refused.
    if (add == go.has_value())
        refuse(); // exactly one of the two
    // No "go" means that "add" was true, so an empty PageOp stands for adding a page. writeFields
    // relies on the same reading.
    if (!go)
        return PageOp{};
    if (*go < 0 || *go >= board_limits::kMaxPages)
        refuse();
    return PageOp{int(*go)};
}

void writePoints(json::Writer &writer, const std::vector<double> &points)
{
    writer.key("pts").beginArray();
    for (const double value : points)
        writer.value(value);
    writer.endArray();
}

// The fields of an operation after its "k" (and, for elements, "el" and "by").
void writeFields(json::Writer &writer, const Operation &operation)
{
    // The keys and value forms match what decodeOperation reads, so the output of operationJson
    // can be decoded again. An alternative added to Operation needs a branch here, or its fields
    // are silently left out.
    if (const auto *stroke = std::get_if<StrokeOp>(&operation)) {
        writer.key("page").value(stroke->page);
        writePoints(writer, stroke->points);
        writer.key("w").value(stroke->width).key("c").value(stroke->colour);
    } else if (const auto *image = std::get_if<ImageOp>(&operation)) {
        writer.key("page").value(image->page).key("img").value(image->image);
        writer.key("x").value(image->x).key("y").value(image->y);
        writer.key("w").value(image->width).key("h").value(image->height);
    } else if (const auto *erase = std::get_if<EraseOp>(&operation)) {
        writer.key("page").value(erase->page).key("els").beginArray();
        for (const QString &id : erase->elements)
            writer.value(id);
        writer.endArray();
    } else if (const auto *history = std::get_if<HistoryOp>(&operation)) {
        writer.key("of").value(history->of);
    } else if (const auto *page = std::get_if<PageOp>(&operation)) {
        if (page->go)
            writer.key("go").value(*page->go);
        else
            writer.key("add").value(true);
    }
}

const char *kindOf(const Operation &operation)
{
    // The numbers are positions in the Operation variant: reordering its alternatives without
    // changing these cases would write wrong kinds. Any index past 3 is written as "page".
    switch (operation.index()) {
    case 0:
        return "stroke";
    case 1:
        return "image";
    case 2:
        return "erase";
    case 3:
        return std::get<HistoryOp>(operation).redo ? "redo" : "undo";
    default:
        return "page";
    }
}

JoinFrame decodeJoin(const json::ObjectReader &reader)
{
    // Only presence and type are asked for here. The version, the uid and the token are passed on
    // as received, so whoever handles the frame has to judge them.
    JoinFrame join;
    join.version = reader.requiredInteger("v");
    join.board = reader.requiredText("room");
    join.uid = reader.requiredText("uid");
    join.token = reader.requiredText("token");
    join.since = reader.optionalInteger("since");
    return join;
}

OpFrame decodeOp(const json::ObjectReader &reader)
{
    OpFrame frame;
    // Read before the operation so that a refusal of the operation can name it. If the id itself
    // is bad, the refusal carries no id.
    frame.id = idOf(reader, "id");
    try {
        frame.operation = decodeOperation(reader.requiredObject("op"));
    } catch (BoardRefusal &refusal) {
        // Caught by reference and rethrown with a bare throw, so the error chosen deeper down,
        // such as tooManyPoints, is kept and only the id is added.
        refusal.setOperationId(frame.id);
        throw;
    } catch (const json::FormatError &) {
        throw BoardRefusal(BoardError::badFrame, frame.id);
    }
    return frame;
}

LiveFrame decodeLive(const json::ObjectReader &reader)
{
    LiveFrame live;
    live.element = idOf(reader, "el");
    live.end = reader.boolean("end", false);
    // An ending frame needs no more than its element id; the other fields keep their defaults and
    // must not be read as data.
    if (live.end)
        return live;
    live.page = pageOf(reader);
    live.width = strokeWidthOf(reader);
    live.colour = colourOf(reader);
    live.from = reader.requiredInteger("from");
    if (live.from < 0 || live.from >= board_limits::kMaxStrokePoints)
        refuse();
    // Unlike a finished stroke, a live chunk may hold no points at all.
    live.points = pointsOf(reader, 0);
    return live;
}

LaserFrame decodeLaser(const json::ObjectReader &reader)
{
    LaserFrame laser;
    laser.off = reader.boolean("off", false);
    // With "off" set, the page and position are neither required nor checked and stay 0.
    if (laser.off)
        return laser;
    laser.page = pageOf(reader);
    laser.x = requiredNumber(reader, "x");
    laser.y = requiredNumber(reader, "y");
    return laser;
}

} // namespace

Operation decodeOperation(simdjson::dom::object object)
{
    // Format errors raised by the reader pass through this function; decodeOp turns them into
    // badFrame refusals, and another caller has to catch them itself.
    const json::ObjectReader reader(object);
    const std::string_view kind = reader.requiredStringView("k");
    if (kind == "stroke")
        return decodeStroke(reader);
    if (kind == "image")
        return decodeImage(reader);
    if (kind == "erase")
        return decodeErase(reader);
    if (kind == "undo" || kind == "redo")
        return HistoryOp{kind == "redo", idOf(reader, "of")};
    if (kind == "page")
        return decodePage(reader);
    refuse(BoardError::unknownOp);
}

QByteArray operationJson(const Operation &operation)
{
    json::Writer writer;
    writer.beginObject().key("k").value(kindOf(operation));
    writeFields(writer, operation);
    writer.endObject();
    return writer.toByteArray();
}

QByteArray elementJson(const Operation &operation, const QString &elementId, const QString &author, qint64 seq)
{
    json::Writer writer;
    writer.beginObject().key("k").value(kindOf(operation)).key("el").value(elementId).key("by").value(author);
    // The sequence number comes from the caller, as an operation does not hold its own. Together
    // with "el" and "by" it is what sets this form apart from operationJson.
    writer.key("seq").value(seq);
    writeFields(writer, operation);
    writer.endObject();
    return writer.toByteArray();
}

ClientFrame BoardFrameReader::read(const QByteArray &utf8)
{
    try {
        const json::ObjectReader reader(m_parser.parseObject(utf8));
        const std::string_view type = reader.requiredStringView("t");
        if (type == "join")
            return decodeJoin(reader);
        if (type == "ping")
            return PingFrame{};
        if (type == "op")
            return decodeOp(reader);
        if (type == "live")
            return decodeLive(reader);
        if (type == "laser")
            return decodeLaser(reader);
    } catch (const json::FormatError &) {
        // falls through to the refusal below
    }
    refuse();
}

QByteArray liveJson(const LiveFrame &live, const QString &author)
{
    json::Writer writer;
    writer.beginObject().key("t").value("live").key("el").value(live.element).key("by").value(author);
    // Mirrors decodeLive: an ending frame carries only defaults in its other fields, so they are
    // not relayed.
    if (live.end) {
        writer.key("end").value(true);
    } else {
        writer.key("page").value(live.page).key("w").value(live.width).key("c").value(live.colour);
        writer.key("from").value(live.from);
        writePoints(writer, live.points);
    }
    writer.endObject();
    return writer.toByteArray();
}

QByteArray laserJson(const LaserFrame &laser, const QString &author)
{
    json::Writer writer;
    writer.beginObject().key("t").value("laser").key("by").value(author);
    // When the pointer is off, its page and position are mere defaults and are left out.
    if (laser.off)
        writer.key("off").value(true);
    else
        writer.key("page").value(laser.page).key("x").value(laser.x).key("y").value(laser.y);
    writer.endObject();
    return writer.toByteArray();
}

} // namespace server
