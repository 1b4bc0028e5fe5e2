/*
 * Turns board room frames into typed values and back. Decoding parses one JSON object, picks a
 * branch by its frame type and builds the result through small readers, each of which checks its
 * field's form and range; the first failure throws, so a caller gets a whole valid frame or none.
 * Encoding goes through one helper that opens the object, writes the type and lets the caller add
 * the rest, without checking limits. The two directions are not mirror images: frames read here
 * must name an author, while frames written here carry none.
 */
#include "fastboard/board_protocol.h"

#include "wire/board/board_names.h"
#include "wire/json/json_write.h"
#include "wire/util/overloaded.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

using simdjson::dom::element_type;

// The problem text goes to failKey with the key. A failed check does not return, so the code after
// a call may rely on the condition, as requiredColor does when it dereferences its optional.
void require(bool condition, std::string_view key, std::string_view problem)
{
    if (!condition)
        json::failKey(key, problem);
}

// Coordinates and sizes are JSON numbers of any form.
double numberOf(simdjson::dom::element value, std::string_view key)
{
    // simdjson picks the type from the literal: 3 is INT64, 3.5 is DOUBLE, and UINT64 appears only
    // for integers too large for INT64. Testing the type first is what permits the value_unsafe
    // calls, which skip the error check. Integers beyond 2^53 may be rounded.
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

// Reports a missing key and a value of the wrong type under the same key name.
double requiredNumber(const json::ObjectReader &reader, std::string_view key)
{
    return numberOf(reader.required(key), key);
}

int pageOf(const json::ObjectReader &reader)
{
    // The range is checked on the 64-bit value before it is narrowed: 4294967296 cast to int first
    // would pass as page 0.
    const qint64 page = reader.requiredInteger(board_key::page);
    require(page >= 0 && page < board_limits::kMaxPages, board_key::page, "out of range");
    return int(page);
}

// The colour comes back opaque, since colorFromText sets the alpha byte itself.
QRgb requiredColor(const json::ObjectReader &reader)
{
    const auto color = BoardProtocol::colorFromText(reader.requiredText(board_key::colour));
    require(color.has_value(), board_key::colour, "must be #RRGGBB");
    return *color;
}

double requiredWidth(const json::ObjectReader &reader)
{
    // Both limits are themselves allowed widths.
    const double width = requiredNumber(reader, board_key::width);
    require(width >= board_limits::kMinStrokeWidth && width <= board_limits::kMaxStrokeWidth, board_key::width,
            "out of range");
    return width;
}

// x, y pairs; `minPoints` is 1 for strokes, 0 for a live chunk that only ends a run.
std::vector<QPointF> pointsOf(const json::ObjectReader &reader, std::size_t minPoints)
{
    const simdjson::dom::array values = reader.requiredArray(board_key::points);
    const std::size_t count = values.size();
    // The loop below takes two values per pass, so an odd count would make it read past the end of
    // the array. It has to be refused before the loop starts.
    require(count % 2 == 0, board_key::points, "must hold x, y pairs");
    // The limits count points, not numbers: [1, 2, 3, 4] has a count of 4 and gives the two points
    // (1, 2) and (3, 4).
    require(count / 2 >= minPoints && count / 2 <= std::size_t(board_limits::kMaxStrokePoints), board_key::points,
            "point count out of range");
    std::vector<QPointF> points;
    points.reserve(count / 2);
    auto value = values.begin();
    while (value != values.end()) {
        const double x = numberOf(*value, board_key::points);
        ++value;
        points.emplace_back(x, numberOf(*value, board_key::points));
        ++value;
    }
    return points;
}

StrokeShape strokeOf(const json::ObjectReader &reader)
{
    // Braces evaluate from left to right, so the points are checked first, then the width, then
    // the colour. At least one point is required, which means an added stroke is never empty.
    return StrokeShape{pointsOf(reader, 1), requiredWidth(reader), requiredColor(reader)};
}

ImageShape imageOf(const json::ObjectReader &reader)
{
    // A side must be greater than zero, whereas the position below may be any number, negative
    // ones included.
    const auto side = [&](std::string_view key) {
        const double value = requiredNumber(reader, key);
        require(value > 0 && value <= board_limits::kMaxImageSide, key, "out of range");
        return value;
    };
    QString imageId = reader.requiredText(board_key::image);
    require(!imageId.isEmpty(), board_key::image, "must not be empty");
    const double x = requiredNumber(reader, board_key::x);
    const double y = requiredNumber(reader, board_key::y);
    // The width is read before the rectangle is built because the order of a constructor's
    // arguments in parentheses is unspecified; this way a frame with two bad sides is always
    // reported for its width.
    const double width = side(board_key::width);
    return ImageShape{std::move(imageId), QRectF(x, y, width, side(board_key::height))};
}

// A stroke or image element read from `reader`, with the given id and author.
BoardElementPtr elementOf(const json::ObjectReader &reader, std::string_view kind, QString id, QString by)
{
    // The shape starts as an empty placeholder and is replaced by the branch for the kind; an
    // unknown kind throws before the element can get out.
    BoardElement element{std::move(id), std::move(by), pageOf(reader), {}};
    if (kind == board_kind::stroke)
        element.shape = strokeOf(reader);
    else if (kind == board_kind::image)
        element.shape = imageOf(reader);
    else
        json::failKey(board_key::kind, "unknown element kind");
    // The element is const from here on, so frames and scenes can share the one object through its
    // pointer without copying the points.
    return std::make_shared<const BoardElement>(std::move(element));
}

// An element of a full scene or of an undo's or redo's "restored" list.
PlacedElement placedElementOf(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    // The element brings its own sequence number, id and author, because the frame around it may
    // belong to another operation, such as the undo that restores it.
    const qint64 seq = reader.requiredInteger(board_key::seq);
    require(seq > 0, board_key::seq, "out of range");
    return PlacedElement{seq,
                         elementOf(reader, reader.requiredStringView(board_key::kind),
                                   reader.requiredText(board_key::element), reader.requiredText(board_key::author))};
}

// The id and author of the operation are used only for a stroke or image, whose element takes them
// over; the other kinds ignore them.
BoardOp opOf(simdjson::dom::object object, const QString &id, const QString &by)
{
    const json::ObjectReader reader(object);
    const std::string_view kind = reader.requiredStringView(board_key::kind);
    if (kind == board_kind::stroke || kind == board_kind::image)
        return AddOp{elementOf(reader, kind, id, by)};
    if (kind == board_kind::erase) {
        // An erase must name at least one element. Whether those elements exist is not checked
        // here, as the decoder knows nothing of the scene.
        QStringList elements = reader.textList(board_key::erased);
        require(!elements.isEmpty() && elements.size() <= board_limits::kMaxErasedElements, board_key::erased,
                "element count out of range");
        return EraseOp{pageOf(reader), std::move(elements)};
    }
    if (kind == board_kind::undo || kind == board_kind::redo)
        return UndoOp{reader.requiredText(board_key::of), kind == board_kind::redo};
    if (kind == board_kind::page) {
        // A true add flag wins, and a go index in the same object is then not read. A PageOp
        // without an index means "add a page".
        if (reader.boolean(board_key::add, false))
            return PageOp{};
        const qint64 go = reader.requiredInteger(board_key::go);
        // Only the fixed limit can be checked here, because the current page count is unknown. An
        // index beyond the existing pages is ignored later, when the scene applies it.
        require(go >= 0 && go < board_limits::kMaxPages, board_key::go, "out of range");
        return PageOp{int(go)};
    }
    if (kind == board_kind::reset)
        return ResetOp{};
    json::failKey(board_key::kind, "unknown operation kind");
}

// Here from counts points, not numbers, and must lie between 0 and the number of points. With 5
// points and from 3, points 3 and 4 are written as four numbers; with from 5 the array is empty.
void writePoints(json::Writer &writer, const std::vector<QPointF> &points, qsizetype from)
{
    writer.key(board_key::points).beginArray();
    for (auto point = points.begin() + from; point != points.end(); ++point)
        writer.value(point->x()).value(point->y());
    writer.endArray();
}

// The fill callback writes further keys into the object that is already open, and must close every
// array or object it opens itself before it returns.
template<typename Fill>
QByteArray frame(std::string_view type, Fill fill)
{
    json::Writer writer;
    writer.beginObject().key(board_key::frameType).value(type);
    fill(writer);
    writer.endObject();
    return writer.toByteArray();
}

} // namespace

BoardProtocol::BoardProtocol()
    : m_parser(std::size_t(board_limits::kFrameCapBytes))
{
}

BoardFrame BoardProtocol::decode(const QByteArray &text)
{
    const json::ObjectReader reader(m_parser.parseObject(text));
    // This view and the elements read below belong to the parsed document, which the next parse
    // replaces. The returned frames hold their own strings and point lists, so they may outlive
    // it.
    const std::string_view type = reader.requiredStringView(board_key::frameType);
    if (type == board_frame_type::joined) {
        const std::string_view scene = reader.requiredStringView(board_key::scene);
        require(scene == board_scene::full || scene == board_scene::delta, board_key::scene, "must be full or delta");
        const qint64 pages = reader.requiredInteger(board_key::pages);
        require(pages >= 1 && pages <= board_limits::kMaxPages, board_key::pages, "out of range");
        const qint64 page = reader.requiredInteger(board_key::page);
        // The page is checked against the count just read, so the count has to come first: with 3
        // pages, page 2 is accepted and page 3 refused.
        require(page >= 0 && page < pages, board_key::page, "out of range");
        return board_frame::Joined{reader.requiredInteger(board_key::seq), reader.requiredBoolean(board_key::writable),
                                   int(pages), int(page), scene == board_scene::full};
    }
    if (type == board_frame_type::scene) {
        board_frame::Scene scene;
        // One invalid element fails the whole frame, so a part of a scene is never handed on half
        // read.
        for (const simdjson::dom::object object : reader.objectList(board_key::sceneElements))
            scene.elements.push_back(placedElementOf(object));
        return scene;
    }
    if (type == board_frame_type::synced)
        return board_frame::Synced{reader.requiredInteger(board_key::seq)};
    if (type == board_frame_type::ack)
        return board_frame::Ack{reader.requiredText(board_key::id), reader.requiredInteger(board_key::seq),
                                reader.boolean(board_key::duplicate, false)};
    if (type == board_frame_type::op) {
        // The id and author are read before the operation because opOf copies them into an added
        // element. They are moved into the result only after that.
        QString id = reader.requiredText(board_key::id);
        QString by = reader.requiredText(board_key::author);
        const simdjson::dom::object opObject = reader.requiredObject(board_key::operation);
        BoardOp op = opOf(opObject, id, by);
        std::vector<PlacedElement> restored;
        // The restored list sits inside the operation object, not beside it, and is read only for
        // an undo or redo.
        if (std::holds_alternative<UndoOp>(op)) {
            for (const simdjson::dom::object object : json::ObjectReader(opObject).objectList(board_key::restored))
                restored.push_back(placedElementOf(object));
        }
        return board_frame::Op{reader.requiredInteger(board_key::seq), std::move(id), std::move(by), std::move(op),
                               std::move(restored)};
    }
    if (type == board_frame_type::error)
        return board_frame::Error{reader.requiredText(board_key::code), reader.text(board_key::message),
                                  reader.optionalText(board_key::id)};
    if (type == board_frame_type::pong)
        return board_frame::Pong{};
    if (type == board_frame_type::live) {
        // The end flag is tested first because an ending frame has only the element and author;
        // asking it for a page, width or points would refuse it.
        if (reader.boolean(board_key::end, false))
            return board_frame::LiveEnd{reader.requiredText(board_key::element),
                                        reader.requiredText(board_key::author)};
        const qint64 from = reader.requiredInteger(board_key::from);
        require(from >= 0 && from < board_limits::kMaxStrokePoints, board_key::from, "out of range");
        // Zero points are accepted here, unlike in a finished stroke.
        return board_frame::Live{reader.requiredText(board_key::element),
                                 reader.requiredText(board_key::author),
                                 pageOf(reader),
                                 requiredWidth(reader),
                                 requiredColor(reader),
                                 from,
                                 pointsOf(reader, 0)};
    }
    if (type == board_frame_type::laser) {
        // When the pointer is off, the page is a mere 0 and has no meaning; the missing position
        // is what tells the receiver.
        if (reader.boolean(board_key::off, false))
            return board_frame::Laser{reader.requiredText(board_key::author), 0, std::nullopt};
        return board_frame::Laser{reader.requiredText(board_key::author), pageOf(reader),
                                  QPointF(requiredNumber(reader, board_key::x), requiredNumber(reader, board_key::y))};
    }
    json::failKey(board_key::frameType, "unknown frame kind");
}

// The returned bytes contain the token in plain form, so they need the same care as the request
// itself. The since key is left out entirely when no sequence number is set.
QByteArray BoardProtocol::join(const JoinRequest &request)
{
    return frame(board_frame_type::join, [&](json::Writer &writer) {
        writer.key(board_key::version).value(kVersion);
        writer.key(board_key::room).value(request.room);
        writer.key(board_key::uid).value(request.uid);
        writer.key(board_key::token).value(request.token);
        if (request.since)
            writer.key(board_key::since).value(*request.since);
    });
}

QByteArray BoardProtocol::ping()
{
    return frame(board_frame_type::ping, [](json::Writer &) {});
}

QByteArray BoardProtocol::op(const QString &id, const BoardOp &op)
{
    // The id stands beside the operation, not inside it. An added element's own id and author are
    // not written, so its id should equal the operation's, as opOf makes it when reading.
    return frame(board_frame_type::op, [&](json::Writer &writer) {
        writer.key(board_key::id).value(id);
        writer.key(board_key::operation).beginObject();
        // Each operation type has its own handler, so a new alternative in BoardOp does not
        // compile until one is added here. The keys must match those opOf reads.
        std::visit(
            Overloaded{
                [&](const AddOp &add) {
                    const BoardElement &element = *add.element;
                    if (const auto *stroke = std::get_if<StrokeShape>(&element.shape)) {
                        writer.key(board_key::kind).value(board_kind::stroke).key(board_key::page).value(element.page);
                        writePoints(writer, stroke->points, 0);
                        writer.key(board_key::width)
                            .value(stroke->width)
                            .key(board_key::colour)
                            .value(colorText(stroke->color));
                    } else {
                        // Whatever is not a stroke is taken to be an image; a third shape type
                        // would make std::get throw.
                        const auto &image = std::get<ImageShape>(element.shape);
                        writer.key(board_key::kind).value(board_kind::image).key(board_key::page).value(element.page);
                        writer.key(board_key::image).value(image.imageId);
                        writer.key(board_key::x).value(image.rect.x()).key(board_key::y).value(image.rect.y());
                        writer.key(board_key::width)
                            .value(image.rect.width())
                            .key(board_key::height)
                            .value(image.rect.height());
                    }
                },
                [&](const EraseOp &erase) {
                    writer.key(board_key::kind).value(board_kind::erase).key(board_key::page).value(erase.page);
                    writer.key(board_key::erased).beginArray();
                    for (const QString &element : erase.elements)
                        writer.value(element);
                    writer.endArray();
                },
                [&](const UndoOp &undo) {
                    writer.key(board_key::kind)
                        .value(undo.redo ? board_kind::redo : board_kind::undo)
                        .key(board_key::of)
                        .value(undo.of);
                },
                [&](const PageOp &page) {
                    writer.key(board_key::kind).value(board_kind::page);
                    // A PageOp without an index is written as an add flag, the form opOf turns
                    // back into an empty PageOp.
                    if (page.go)
                        writer.key(board_key::go).value(*page.go);
                    else
                        writer.key(board_key::add).value(true);
                },
                [&](const ResetOp &) { writer.key(board_key::kind).value(board_kind::reset); },
            },
            op);
        writer.endObject();
    });
}

// Every chunk repeats the page, width and colour, because decode requires them in each live frame
// that is not an end. The start index must not exceed the number of points.
QByteArray BoardProtocol::live(const QString &el, int page, const StrokeShape &stroke, qsizetype from)
{
    return frame(board_frame_type::live, [&](json::Writer &writer) {
        writer.key(board_key::element).value(el).key(board_key::page).value(page);
        writer.key(board_key::width).value(stroke.width).key(board_key::colour).value(colorText(stroke.color));
        writer.key(board_key::from).value(qint64(from));
        writePoints(writer, stroke.points, from);
    });
}

// Uses the same frame type as a chunk; the end flag alone tells them apart.
QByteArray BoardProtocol::liveEnd(const QString &el)
{
    return frame(board_frame_type::live, [&](json::Writer &writer) {
        writer.key(board_key::element).value(el).key(board_key::end).value(true);
    });
}

QByteArray BoardProtocol::laser(int page, QPointF position)
{
    return frame(board_frame_type::laser, [&](json::Writer &writer) {
        writer.key(board_key::page)
            .value(page)
            .key(board_key::x)
            .value(position.x())
            .key(board_key::y)
            .value(position.y());
    });
}

QByteArray BoardProtocol::laserOff()
{
    return frame(board_frame_type::laser, [](json::Writer &writer) { writer.key(board_key::off).value(true); });
}

QString BoardProtocol::colorText(QRgb color)
{
    // The mask drops the alpha byte, and the field is padded with zeros to six digits: 0xFF00A0FF
    // becomes "#00A0FF".
    return QStringLiteral("#%1").arg(color & 0xFFFFFFU, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<QRgb> BoardProtocol::colorFromText(QStringView text)
{
    // The length is tested first, so front() is never called on an empty view. Short forms such as
    // "#0F0" are refused.
    if (text.size() != 7 || text.front() != u'#')
        return std::nullopt;
    // Six hex digits only (toUInt alone would accept a sign or blanks).
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (!std::all_of(text.begin() + 1, text.end(), isHexDigit))
        return std::nullopt;
    // The digits are already checked and six of them fit in 24 bits, so the conversion cannot
    // fail. The alpha byte is set to opaque: "#00a0ff" gives 0xFF00A0FF.
    return 0xFF000000U | text.mid(1).toUInt(nullptr, 16);
}
