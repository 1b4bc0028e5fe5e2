/*
 * Translates between the board service's JSON text frames and typed values. Decoding reads the
 * kind from "t", checks each field's presence and range, and copies what it needs into a frame
 * struct; a breach ends in json::failKey, so no partly filled frame is returned. Encoding goes
 * through one helper that opens the object and writes "t", after which the caller adds its fields.
 * The two directions are not mirror images: incoming live and laser frames must name their author
 * in "by", which the outgoing ones leave out.
 */
#include "fastboard/board_protocol.h"

#include "wire/json/json_write.h"
#include "wire/util/overloaded.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

using simdjson::dom::element_type;

void require(bool condition, std::string_view key, std::string_view problem)
{
    if (!condition)
        json::failKey(key, problem);
}

// Coordinates and sizes are JSON numbers of any form.
double numberOf(simdjson::dom::element value, std::string_view key)
{
    // A whole coordinate such as 12 arrives as an integer and 12.5 as a double, so each number
    // type of the parser must be accepted.
    switch (value.type()) {
    case element_type::INT64:
        return double(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return value.get_double().value_unsafe();
    default:
        json::failKey(key, "must be a number");
    }
}

double requiredNumber(const json::ObjectReader &reader, std::string_view key)
{
    return numberOf(reader.required(key), key);
}

int pageOf(const json::ObjectReader &reader)
{
    const qint64 page = reader.requiredInteger("page");
    // Checked as 64 bits before the cast below, so a huge number cannot wrap into a valid page.
    // Pages count from 0, so kMaxPages itself is refused.
    require(page >= 0 && page < board_limits::kMaxPages, "page", "out of range");
    return int(page);
}

QRgb requiredColor(const json::ObjectReader &reader)
{
    const auto color = BoardProtocol::colorFromText(reader.requiredText("c"));
    require(color.has_value(), "c", "must be #RRGGBB");
    return *color;
}

double requiredWidth(const json::ObjectReader &reader)
{
    const double width = requiredNumber(reader, "w");
    require(width >= board_limits::kMinStrokeWidth && width <= board_limits::kMaxStrokeWidth, "w", "out of range");
    return width;
}

// x, y pairs; `minPoints` is 1 for strokes, 0 for a live chunk that only ends a run.
std::vector<QPointF> pointsOf(const json::ObjectReader &reader, std::size_t minPoints)
{
    const simdjson::dom::array values = reader.requiredArray("pts");
    const std::size_t count = values.size();
    // The loop below advances twice per round and relies on this check: with an odd count the
    // second read would be past the end. Six numbers give three points, five are refused.
    require(count % 2 == 0, "pts", "must hold x, y pairs");
    require(count / 2 >= minPoints && count / 2 <= std::size_t(board_limits::kMaxStrokePoints), "pts",
            "point count out of range");
    std::vector<QPointF> points;
    points.reserve(count / 2);
    auto value = values.begin();
    while (value != values.end()) {
        const double x = numberOf(*value, "pts");
        ++value;
        points.emplace_back(x, numberOf(*value, "pts"));
        ++value;
    }
    return points;
}

StrokeShape strokeOf(const json::ObjectReader &reader)
{
    // Braces evaluate from left to right, so the points are checked first, then the width, then
    // the colour.
    return StrokeShape{pointsOf(reader, 1), requiredWidth(reader), requiredColor(reader)};
}

ImageShape imageOf(const json::ObjectReader &reader)
{
    const auto side = [&](std::string_view key) {
        const double value = requiredNumber(reader, key);
        // A side of 0 is refused, so an accepted image always has an area. Its position has no
        // limit here.
        require(value > 0 && value <= board_limits::kMaxImageSide, key, "out of range");
        return value;
    };
    QString imageId = reader.requiredText("img");
    require(!imageId.isEmpty(), "img", "must not be empty");
    const double x = requiredNumber(reader, "x");
    const double y = requiredNumber(reader, "y");
    // Read before the QRectF call, whose argument order is unspecified, so that a bad "w" is
    // always reported before a bad "h".
    const double width = side("w");
    return ImageShape{std::move(imageId), QRectF(x, y, width, side("h"))};
}

// A stroke or image element read from `reader`, with the given id and author.
BoardElementPtr elementOf(const json::ObjectReader &reader, std::string_view kind, QString id, QString by)
{
    // The shape starts as an empty stroke, the variant's first alternative, and is replaced below
    // or the call fails.
    BoardElement element{std::move(id), std::move(by), pageOf(reader), {}};
    if (kind == "stroke")
        element.shape = strokeOf(reader);
    else if (kind == "image")
        element.shape = imageOf(reader);
    else
        json::failKey("k", "unknown element kind");
    // Frozen as const from here on, since the pointer is shared by those who hold the element.
    return std::make_shared<const BoardElement>(std::move(element));
}

// An element of a full scene or of an undo's or redo's "restored" list.
PlacedElement placedElementOf(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    const qint64 seq = reader.requiredInteger("seq");
    require(seq > 0, "seq", "out of range");
    // Here the element carries its own id in "el" and its author in "by", whereas an added element
    // takes both from the operation's frame.
    return PlacedElement{
        seq, elementOf(reader, reader.requiredStringView("k"), reader.requiredText("el"), reader.requiredText("by"))};
}

// Reads the body of an operation. The id and author come from the enclosing frame and are used
// only for a stroke or image, whose element takes them over; for the other kinds the caller keeps
// them beside the operation.
BoardOp opOf(simdjson::dom::object object, const QString &id, const QString &by)
{
    const json::ObjectReader reader(object);
    const std::string_view kind = reader.requiredStringView("k");
    if (kind == "stroke" || kind == "image")
        return AddOp{elementOf(reader, kind, id, by)};
    if (kind == "erase") {
        QStringList elements = reader.textList("els");
        // An erase that names no element is refused, so EraseOp lists from the wire have at least
        // one id.
        require(!elements.isEmpty() && elements.size() <= board_limits::kMaxErasedElements, "els",
                "element count out of range");
        return EraseOp{pageOf(reader), std::move(elements)};
    }
    if (kind == "undo" || kind == "redo")
        return UndoOp{reader.requiredText("of"), kind == "redo"};
    if (kind == "page") {
        // A true "add" wins and "go" is then not read. Without it "go" is required, so an empty
        // PageOp can only mean appending.
        if (reader.boolean("add", false))
            return PageOp{};
        const qint64 go = reader.requiredInteger("go");
        // Only the general limit is checked here. Whether page `go` exists in this room depends on
        // the scene, which the decoder does not know.
        require(go >= 0 && go < board_limits::kMaxPages, "go", "out of range");
        return PageOp{int(go)};
    }
    if (kind == "reset")
        return ResetOp{};
    json::failKey("k", "unknown operation kind");
}

// Writes the points from index `from` onwards as a flat list of x and y. With five points and
// `from` 3, the last two go out as four numbers. `from` must lie between 0 and the point count;
// the count itself gives an empty list.
void writePoints(json::Writer &writer, const std::vector<QPointF> &points, qsizetype from)
{
    writer.key("pts").beginArray();
    for (auto point = points.begin() + from; point != points.end(); ++point)
        writer.value(point->x()).value(point->y());
    writer.endArray();
}

// `fill` runs inside the open object, so it must close each array or object it opens itself, or
// the endObject below would close the wrong one.
template<typename Fill>
QByteArray frame(std::string_view type, Fill fill)
{
    json::Writer writer;
    writer.beginObject().key("t").value(type);
    fill(writer);
    writer.endObject();
    return writer.toByteArray();
}

} // namespace

// One parser is kept for all frames and sized for the largest frame.
BoardProtocol::BoardProtocol()
    : m_parser(std::size_t(board_limits::kFrameCapBytes))
{
}

// The parsed document belongs to m_parser and is replaced by the next call. String views into it
// are therefore used only within this call, and the returned frame holds its own strings.
BoardFrame BoardProtocol::decode(const QByteArray &text)
{
    const json::ObjectReader reader(m_parser.parseObject(text));
    const std::string_view type = reader.requiredStringView("t");
    if (type == "joined") {
        const std::string_view scene = reader.requiredStringView("scene");
        require(scene == "full" || scene == "delta", "scene", "must be full or delta");
        const qint64 pages = reader.requiredInteger("pages");
        require(pages >= 1 && pages <= board_limits::kMaxPages, "pages", "out of range");
        const qint64 page = reader.requiredInteger("page");
        // Compared with the page count just read, not the general limit: with 3 pages the current
        // page is 0, 1 or 2.
        require(page >= 0 && page < pages, "page", "out of range");
        return board_frame::Joined{reader.requiredInteger("seq"), reader.requiredBoolean("writable"), int(pages),
                                   int(page), scene == "full"};
    }
    // Elements are kept in the order received; each carries its sequence number for the drawing
    // order.
    if (type == "scene") {
        board_frame::Scene scene;
        for (const simdjson::dom::object object : reader.objectList("elements"))
            scene.elements.push_back(placedElementOf(object));
        return scene;
    }
    if (type == "synced")
        return board_frame::Synced{reader.requiredInteger("seq")};
    // "dup" may be absent and then counts as false.
    if (type == "ack")
        return board_frame::Ack{reader.requiredText("id"), reader.requiredInteger("seq"), reader.boolean("dup", false)};
    if (type == "op") {
        QString id = reader.requiredText("id");
        QString by = reader.requiredText("by");
        const simdjson::dom::object opObject = reader.requiredObject("op");
        // The id and author are passed by reference and copied into an added element, so both are
        // still there to be moved into the frame below.
        BoardOp op = opOf(opObject, id, by);
        std::vector<PlacedElement> restored;
        // Only an undo or redo can bring elements back, so "restored" is read for these alone. The
        // test must come before `op` is moved into the result.
        if (std::holds_alternative<UndoOp>(op)) {
            for (const simdjson::dom::object object : json::ObjectReader(opObject).objectList("restored"))
                restored.push_back(placedElementOf(object));
        }
        return board_frame::Op{reader.requiredInteger("seq"), std::move(id), std::move(by), std::move(op),
                               std::move(restored)};
    }
    // The "id" is optional, so an error need not belong to a particular operation.
    if (type == "error")
        return board_frame::Error{reader.requiredText("code"), reader.text("message"), reader.optionalText("id")};
    if (type == "pong")
        return board_frame::Pong{};
    if (type == "live") {
        // Tested first, because an ending frame carries only "el" and "by" and would fail the
        // required fields below.
        if (reader.boolean("end", false))
            return board_frame::LiveEnd{reader.requiredText("el"), reader.requiredText("by")};
        // An index in points, not in numbers: `from` 3 means that the chunk's first pair is the
        // stroke's fourth point.
        const qint64 from = reader.requiredInteger("from");
        require(from >= 0 && from < board_limits::kMaxStrokePoints, "from", "out of range");
        return board_frame::Live{reader.requiredText("el"), reader.requiredText("by"), pageOf(reader),
                                 requiredWidth(reader),     requiredColor(reader),     from,
                                 pointsOf(reader, 0)};
    }
    if (type == "laser") {
        // A laser that is switched off has no position; the missing point marks it, and the page 0
        // given with it has no meaning.
        if (reader.boolean("off", false))
            return board_frame::Laser{reader.requiredText("by"), 0, std::nullopt};
        return board_frame::Laser{reader.requiredText("by"), pageOf(reader),
                                  QPointF(requiredNumber(reader, "x"), requiredNumber(reader, "y"))};
    }
    json::failKey("t", "unknown frame kind");
}

QByteArray BoardProtocol::join(const JoinRequest &request)
{
    return frame("join", [&](json::Writer &writer) {
        writer.key("v").value(kVersion);
        writer.key("room").value(request.room);
        writer.key("uid").value(request.uid);
        writer.key("token").value(request.token);
        // Without a value the key is left out altogether rather than written as null.
        if (request.since)
            writer.key("since").value(*request.since);
    });
}

QByteArray BoardProtocol::ping()
{
    return frame("ping", [](json::Writer &) {});
}

// The id goes on the frame and the operation into a nested "op" object. The visitor has one branch
// per BoardOp alternative, so a new alternative needs a branch here, and one in opOf to be read
// back.
QByteArray BoardProtocol::op(const QString &id, const BoardOp &op)
{
    return frame("op", [&](json::Writer &writer) {
        writer.key("id").value(id);
        writer.key("op").beginObject();
        std::visit(Overloaded{
                       [&](const AddOp &add) {
                           // The element's own id and author are not written. opOf rebuilds them
                           // from the frame, so the caller must pass the element's id as `id`.
                           const BoardElement &element = *add.element;
                           if (const auto *stroke = std::get_if<StrokeShape>(&element.shape)) {
                               writer.key("k").value("stroke").key("page").value(element.page);
                               // Sends the whole stroke from point 0, regardless of what live
                               // frames have already shown of it.
                               writePoints(writer, stroke->points, 0);
                               writer.key("w").value(stroke->width).key("c").value(colorText(stroke->color));
                           } else {
                               const auto &image = std::get<ImageShape>(element.shape);
                               writer.key("k").value("image").key("page").value(element.page);
                               writer.key("img").value(image.imageId);
                               writer.key("x").value(image.rect.x()).key("y").value(image.rect.y());
                               writer.key("w").value(image.rect.width()).key("h").value(image.rect.height());
                           }
                       },
                       [&](const EraseOp &erase) {
                           writer.key("k").value("erase").key("page").value(erase.page);
                           writer.key("els").beginArray();
                           for (const QString &element : erase.elements)
                               writer.value(element);
                           writer.endArray();
                       },
                       [&](const UndoOp &undo) {
                           writer.key("k").value(undo.redo ? "redo" : "undo").key("of").value(undo.of);
                       },
                       [&](const PageOp &page) {
                           writer.key("k").value("page");
                           // The counterpart of opOf's rule: a page number is sent as "go", its
                           // absence as "add": true.
                           if (page.go)
                               writer.key("go").value(*page.go);
                           else
                               writer.key("add").value(true);
                       },
                       [&](const ResetOp &) { writer.key("k").value("reset"); },
                   },
                   op);
        writer.endObject();
    });
}

// Sends the part of an unfinished stroke from point `from` on. Width, colour and page are repeated
// in each chunk, because decode requires them in every live frame that does not end the run.
QByteArray BoardProtocol::live(const QString &el, int page, const StrokeShape &stroke, qsizetype from)
{
    return frame("live", [&](json::Writer &writer) {
        writer.key("el").value(el).key("page").value(page);
        writer.key("w").value(stroke.width).key("c").value(colorText(stroke.color));
        writer.key("from").value(qint64(from));
        writePoints(writer, stroke.points, from);
    });
}

// Ends the run for `el` without points or style, matching the short form that decode accepts.
QByteArray BoardProtocol::liveEnd(const QString &el)
{
    return frame("live", [&](json::Writer &writer) { writer.key("el").value(el).key("end").value(true); });
}

QByteArray BoardProtocol::laser(int page, QPointF position)
{
    return frame("laser", [&](json::Writer &writer) {
        writer.key("page").value(page).key("x").value(position.x()).key("y").value(position.y());
    });
}

QByteArray BoardProtocol::laserOff()
{
    return frame("laser", [](json::Writer &writer) { writer.key("off").value(true); });
}

QString BoardProtocol::colorText(QRgb color)
{
    // The alpha byte is masked off and the rest padded to six digits: 0xFF00000A becomes
    // "#00000A". A translucent colour therefore comes back opaque.
    return QStringLiteral("#%1").arg(color & 0xFFFFFFU, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<QRgb> BoardProtocol::colorFromText(QStringView text)
{
    // The length is tested first, so front() is never called on empty text.
    if (text.size() != 7 || text.front() != u'#')
        return std::nullopt;
    // Six hex digits only (toUInt alone would accept a sign or blanks).
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (!std::all_of(text.begin() + 1, text.end(), isHexDigit))
        return std::nullopt;
    // Six hex digits fit in 24 bits, so the conversion cannot overflow and its status is not asked
    // for. "#ff8000" gives 0xFFFF8000, with full alpha added.
    return 0xFF000000U | text.mid(1).toUInt(nullptr, 16);
}
