/*
 * Translates between the JSON text of board frames and typed structs. Incoming bytes enter through
 * BoardFrameReader::read, which picks a decoder by frame type; an operation goes on to
 * decodeOperation, which picks again by kind. Small helpers read one field each, check its limits
 * and throw through refuse, so a decoder that returns has passed its checks. The writers at the
 * end go the other way and leave out the same fields that the decoders treat as absent.
 */
#include "whiteboard_rooms/board_frames.h"

#include "whiteboard_rooms/board_errors.h"
#include "wire/board/board_names.h"
#include "wire/json/json_write.h"

#include <QRegularExpression>

namespace server {
namespace {

// Marked noreturn so that value-returning functions such as decodeOperation and read can end in a
// call to it.
[[noreturn]] void refuse(BoardError error = BoardError::badFrame)
{
    throw BoardRefusal(error);
}

// Coordinates and sizes are any JSON number: a whole value may be written without a fraction.
double numberOf(simdjson::dom::element value, std::string_view key)
{
    // The parser types 12 as an integer and 12.5 as a real, so whole values are converted here.
    // The type test before each value_unsafe is what makes skipping its error check valid.
    if (value.is_int64())
        return double(value.get_int64().value_unsafe());
    if (value.is_uint64())
        return double(value.get_uint64().value_unsafe());
    // Whatever is left is a real or no number at all; realOf receives the key along with it.
    return json::realOf(value, key);
}

double requiredNumber(const json::ObjectReader &reader, std::string_view key)
{
    return numberOf(reader.required(key), key);
}

int pageOf(const json::ObjectReader &reader)
{
    // The range is checked on the 64-bit value, before narrowing: 4294967296 cast to int first
    // could turn into page 0 and pass.
    const qint64 page = reader.requiredInteger(board_key::page);
    if (page < 0 || page >= board_limits::kMaxPages)
        refuse();
    return int(page);
}

// An id of the protocol: non-empty and short.
QString idOf(const json::ObjectReader &reader, std::string_view key)
{
    QString id = reader.requiredText(key);
    // QString counts UTF-16 units, so a character outside the basic plane uses up two of the
    // allowed length.
    if (id.isEmpty() || id.size() > board_limits::kMaxIdLength)
        refuse();
    return id;
}

// x, y pairs: `minPairs` to the point cap, reals only.
std::vector<double> pointsOf(const json::ObjectReader &reader, std::size_t minPairs)
{
    const simdjson::dom::array array = reader.requiredArray(board_key::points);
    const std::size_t count = array.size();
    // The count is of numbers, not pairs, hence the doubling. This test comes before the parity
    // test, so an oversized list is reported as tooManyPoints even when its length is odd.
    if (count > 2 * std::size_t(board_limits::kMaxStrokePoints))
        refuse(BoardError::tooManyPoints);
    // With minPairs 1, lengths 0 and 3 are refused and 2 passes; with minPairs 0 an empty array
    // passes as well.
    if (count % 2 != 0 || count < 2 * minPairs)
        refuse();
    std::vector<double> points;
    points.reserve(count);
    for (const simdjson::dom::element value : array)
        points.push_back(numberOf(value, board_key::points));
    return points;
}

double strokeWidthOf(const json::ObjectReader &reader)
{
    const double width = requiredNumber(reader, board_key::width);
    // Both bounds are allowed. The negated form also refuses a NaN, for which each comparison is
    // false.
    if (!(width >= board_limits::kMinStrokeWidth && width <= board_limits::kMaxStrokeWidth))
        refuse();
    return width;
}

QString colourOf(const json::ObjectReader &reader)
{
    // Static, so the pattern is built once. Digits of either case match, as in #1aB2c3, while the
    // three-digit form #abc does not; the text is kept as the client wrote it.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    QString colour = reader.requiredText(board_key::colour);
    if (!pattern.match(colour).hasMatch())
        refuse();
    return colour;
}

double imageSideOf(const json::ObjectReader &reader, std::string_view key)
{
    const double side = requiredNumber(reader, key);
    // Zero is excluded here, so an image has an extent in both directions.
    if (!(side > 0 && side <= board_limits::kMaxImageSide))
        refuse();
    return side;
}

StrokeOp decodeStroke(const json::ObjectReader &reader)
{
    // Braced initialisation runs left to right, so the page is checked first: a stroke with a bad
    // page and too many points is refused as badFrame, not tooManyPoints.
    return StrokeOp{pageOf(reader), pointsOf(reader, 1), strokeWidthOf(reader), colourOf(reader)};
}

ImageOp decodeImage(const json::ObjectReader &reader)
{
    // The position may be any number, negative ones included; only the two sides are bounded.
    ImageOp image;
    image.page = pageOf(reader);
    image.image = idOf(reader, board_key::image);
    image.x = requiredNumber(reader, board_key::x);
    image.y = requiredNumber(reader, board_key::y);
    image.width = imageSideOf(reader, board_key::width);
    image.height = imageSideOf(reader, board_key::height);
    return image;
}

EraseOp decodeErase(const json::ObjectReader &reader)
{
    EraseOp erase;
    erase.page = pageOf(reader);
    const simdjson::dom::array ids = reader.requiredArray(board_key::erased);
    // The size is checked before the loop, so a list over the cap costs no string conversions.
    if (ids.size() == 0 || ids.size() > std::size_t(board_limits::kMaxErasedElements))
        refuse();
    for (const simdjson::dom::element id : ids) {
        // Array items have no key for idOf to read, so its rules are repeated here. The string
        // test must precede value_unsafe.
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
    const bool add = reader.boolean(board_key::add, false);
    const std::optional<qint64> go = reader.optionalInteger(board_key::go);
    // Traced: add true without go compares true with false and passes; go 3 without add compares
    // false with true and passes. Both together, or neither, compare equal and are refused.
    if (add == go.has_value())
        refuse(); // exactly one of the two
    // An empty go is how PageOp says that a page is added.
    if (!go)
        return PageOp{};
    if (*go < 0 || *go >= board_limits::kMaxPages)
        refuse();
    return PageOp{int(*go)};
}

void writePoints(json::Writer &writer, const std::vector<double> &points)
{
    // One flat array, x and y alternating, which is the layout pointsOf reads back.
    writer.key(board_key::points).beginArray();
    for (const double value : points)
        writer.value(value);
    writer.endArray();
}

// The fields of an operation after its "k" (and, for elements, "el" and "by").
void writeFields(json::Writer &writer, const Operation &operation)
{
    if (const auto *stroke = std::get_if<StrokeOp>(&operation)) {
        writer.key(board_key::page).value(stroke->page);
        writePoints(writer, stroke->points);
        writer.key(board_key::width).value(stroke->width).key(board_key::colour).value(stroke->colour);
    } else if (const auto *image = std::get_if<ImageOp>(&operation)) {
        writer.key(board_key::page).value(image->page).key(board_key::image).value(image->image);
        writer.key(board_key::x).value(image->x).key(board_key::y).value(image->y);
        writer.key(board_key::width).value(image->width).key(board_key::height).value(image->height);
    } else if (const auto *erase = std::get_if<EraseOp>(&operation)) {
        writer.key(board_key::page).value(erase->page).key(board_key::erased).beginArray();
        for (const QString &id : erase->elements)
            writer.value(id);
        writer.endArray();
    } else if (const auto *history = std::get_if<HistoryOp>(&operation)) {
        // Only the target is written; whether this is an undo or a redo is already in the kind
        // that kindOf chose.
        writer.key(board_key::of).value(history->of);
    } else if (const auto *page = std::get_if<PageOp>(&operation)) {
        // Writes exactly one of the two keys, so the result passes the check in decodePage when it
        // is read again.
        if (page->go)
            writer.key(board_key::go).value(*page->go);
        else
            writer.key(board_key::add).value(true);
    }
}

const char *kindOf(const Operation &operation)
{
    // The cases follow the order of alternatives in the Operation variant; reordering or inserting
    // one there needs the same change here. Undo and redo share one alternative and are told apart
    // by its flag.
    switch (operation.index()) {
    case 0:
        return board_kind::stroke;
    case 1:
        return board_kind::image;
    case 2:
        return board_kind::erase;
    case 3:
        return std::get<HistoryOp>(operation).redo ? board_kind::redo : board_kind::undo;
    default:
        return board_kind::page;
    }
}

JoinFrame decodeJoin(const json::ObjectReader &reader)
{
    // Values are only read here, not judged: no version is compared and no token checked. An
    // absent since stays empty, which keeps it distinct from 0.
    JoinFrame join;
    join.version = reader.requiredInteger(board_key::version);
    join.board = reader.requiredText(board_key::room);
    join.uid = reader.requiredText(board_key::uid);
    join.token = reader.requiredText(board_key::token);
    join.since = reader.optionalInteger(board_key::since);
    return join;
}

OpFrame decodeOp(const json::ObjectReader &reader)
{
    OpFrame frame;
    // Read before the operation, so that a refusal of the operation can name it. A bad id is
    // itself refused without one.
    frame.id = idOf(reader, board_key::id);
    try {
        frame.operation = decodeOperation(reader.requiredObject(board_key::operation));
    } catch (BoardRefusal &refusal) {
        // Caught by reference and rethrown with a bare throw, so the same exception goes on with
        // its error code kept and the id added.
        refusal.setOperationId(frame.id);
        throw;
    } catch (const json::FormatError &) {
        // A format error has no place for the id. Left to reach read, it would become a refusal
        // that names no operation.
        throw BoardRefusal(BoardError::badFrame, frame.id);
    }
    return frame;
}

LiveFrame decodeLive(const json::ObjectReader &reader)
{
    LiveFrame live;
    live.element = idOf(reader, board_key::element);
    live.end = reader.boolean(board_key::end, false);
    // An ending frame needs only the element; other fields are not looked at and keep their
    // defaults.
    if (live.end)
        return live;
    live.page = pageOf(reader);
    live.width = strokeWidthOf(reader);
    live.colour = colourOf(reader);
    live.from = reader.requiredInteger(board_key::from);
    // The cap itself is already too high: the last start accepted is one below it.
    if (live.from < 0 || live.from >= board_limits::kMaxStrokePoints)
        refuse();
    // Unlike a finished stroke, a chunk may hold no points.
    live.points = pointsOf(reader, 0);
    return live;
}

LaserFrame decodeLaser(const json::ObjectReader &reader)
{
    LaserFrame laser;
    laser.off = reader.boolean(board_key::off, false);
    // As with an ended stroke, switching off needs no position, so page, x and y are neither
    // required nor checked.
    if (laser.off)
        return laser;
    laser.page = pageOf(reader);
    laser.x = requiredNumber(reader, board_key::x);
    laser.y = requiredNumber(reader, board_key::y);
    return laser;
}

} // namespace

Operation decodeOperation(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    const std::string_view kind = reader.requiredStringView(board_key::kind);
    if (kind == board_kind::stroke)
        return decodeStroke(reader);
    if (kind == board_kind::image)
        return decodeImage(reader);
    if (kind == board_kind::erase)
        return decodeErase(reader);
    // One struct serves both kinds; the comparison sets its redo flag.
    if (kind == board_kind::undo || kind == board_kind::redo)
        return HistoryOp{kind == board_kind::redo, idOf(reader, board_key::of)};
    if (kind == board_kind::page)
        return decodePage(reader);
    // An unknown kind has its own error code, whereas an unknown frame type in read is a badFrame.
    refuse(BoardError::unknownOp);
}

QByteArray operationJson(const Operation &operation)
{
    json::Writer writer;
    writer.beginObject().key(board_key::kind).value(kindOf(operation));
    writeFields(writer, operation);
    writer.endObject();
    return writer.toByteArray();
}

QByteArray elementJson(const Operation &operation, const QString &elementId, const QString &author, qint64 seq)
{
    json::Writer writer;
    writer.beginObject()
        .key(board_key::kind)
        .value(kindOf(operation))
        .key(board_key::element)
        .value(elementId)
        .key(board_key::author)
        .value(author);
    // Element, author and sequence number stand between the kind and the shared fields, so
    // writeFields serves this form and operationJson alike.
    writer.key(board_key::seq).value(seq);
    writeFields(writer, operation);
    writer.endObject();
    return writer.toByteArray();
}

ClientFrame BoardFrameReader::read(const QByteArray &utf8)
{
    try {
        // The parser is reused for each frame, so parsed values must not be kept past the next
        // call; the decoders return structs that own their strings and points.
        const json::ObjectReader reader(m_parser.parseObject(utf8));
        const std::string_view type = reader.requiredStringView(board_key::frameType);
        if (type == board_frame_type::join)
            return decodeJoin(reader);
        if (type == board_frame_type::ping)
            return PingFrame{};
        if (type == board_frame_type::op)
            return decodeOp(reader);
        if (type == board_frame_type::live)
            return decodeLive(reader);
        if (type == board_frame_type::laser)
            return decodeLaser(reader);
    } catch (const json::FormatError &) {
        // falls through to the refusal below
    }
    refuse();
}

QByteArray liveJson(const LiveFrame &live, const QString &author)
{
    json::Writer writer;
    writer.beginObject()
        .key(board_key::frameType)
        .value(board_frame_type::live)
        .key(board_key::element)
        .value(live.element)
        .key(board_key::author)
        .value(author);
    // Mirrors decodeLive: an ending frame carries no page, width, colour or points, since those
    // hold only defaults.
    if (live.end) {
        writer.key(board_key::end).value(true);
    } else {
        writer.key(board_key::page)
            .value(live.page)
            .key(board_key::width)
            .value(live.width)
            .key(board_key::colour)
            .value(live.colour);
        writer.key(board_key::from).value(live.from);
        writePoints(writer, live.points);
    }
    writer.endObject();
    return writer.toByteArray();
}

QByteArray laserJson(const LaserFrame &laser, const QString &author)
{
    json::Writer writer;
    writer.beginObject().key(board_key::frameType).value(board_frame_type::laser).key(board_key::author).value(author);
    // The position of a switched-off laser is a default value, so it is not sent as if it were
    // real.
    if (laser.off)
        writer.key(board_key::off).value(true);
    else
        writer.key(board_key::page).value(laser.page).key(board_key::x).value(laser.x).key(board_key::y).value(laser.y);
    writer.endObject();
    return writer.toByteArray();
}

} // namespace server
