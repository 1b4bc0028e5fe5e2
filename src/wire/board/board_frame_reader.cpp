/*
 * Turns one JSON text into a typed frame or operation, checking limits while it reads. The public
 * readers parse the text and dispatch on the frame type, then on the operation kind, down to small
 * helpers that both directions share. A helper reports a malformed value as json::FormatError and
 * a protocol refusal as BoardRefusal. The public readers settle on one of the two at the boundary:
 * BoardRefusal for member frames and stored operations, json::FormatError for service frames.
 */
#include "wire/board/board_frame_reader.h"

#include "wire/board/board_errors.h"
#include "wire/board/board_names.h"
#include "wire/records/board_limits.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

using simdjson::dom::element_type;

// Ends the read by way of json::failKey() when a check fails, so code after a call can rely on the
// condition.
void require(bool condition, std::string_view key, std::string_view problem)
{
    if (!condition) [[unlikely]]
        json::failKey(key, problem);
}

// Coordinates and sizes are any JSON number: a whole value may be written without a fraction.
double numberOf(simdjson::dom::element value, std::string_view key)
{
    // The case label has already established the type, which is what makes value_unsafe() valid.
    // simdjson reports UINT64 only for whole numbers too large for a signed 64-bit integer;
    // anything not whole goes to json::realOf().
    switch (value.type()) {
    case element_type::INT64:
        return double(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(value.get_uint64().value_unsafe());
    default:
        return json::realOf(value, key);
    }
}

double requiredNumber(const json::ObjectReader &reader, std::string_view key)
{
    return numberOf(reader.required(key), key);
}

int pageOf(const json::ObjectReader &reader, std::string_view key = board_key::page)
{
    const qint64 page = reader.requiredInteger(key);
    // Pages count from 0, so the highest index is kMaxPages - 1. The check comes before the cast,
    // which could otherwise cut a large value down to a valid-looking page.
    require(page >= 0 && page < board_limits::kMaxPages, key, "out of range");
    return int(page);
}

bool isId(const QString &id)
{
    // The length counts UTF-16 units, not bytes of the JSON text.
    return !id.isEmpty() && id.size() <= board_limits::kMaxIdLength;
}

// An id of the protocol: non-empty and short.
QString idOf(const json::ObjectReader &reader, std::string_view key)
{
    QString id = reader.requiredText(key);
    require(isId(id), key, "must be an id");
    return id;
}

// x, y pairs: `minPoints` to the point cap, numbers only.
std::vector<QPointF> pointsOf(const json::ObjectReader &reader, std::size_t minPoints)
{
    const simdjson::dom::array values = reader.requiredArray(board_key::points);
    const std::size_t count = values.size();
    // The array holds two numbers for each point, hence the doubled cap. This test comes first so
    // that a stroke that is too long gets its own refusal, even with an odd count, and nothing is
    // allocated for it.
    if (count > 2 * std::size_t(board_limits::kMaxStrokePoints))
        throw BoardRefusal(BoardError::tooManyPoints);
    // With minPoints 1, [3, 4] passes while [] and [3] fail; with 0, [] passes too.
    require(count % 2 == 0 && count >= 2 * minPoints, board_key::points, "must hold enough x, y pairs");
    std::vector<QPointF> points;
    points.reserve(count / 2);
    // Each round takes two values. The even count checked above guarantees that the second exists,
    // and x is read in its own statement so that it comes before y.
    for (auto value = values.begin(); value != values.end();) {
        const double x = numberOf(*value, board_key::points);
        ++value;
        points.emplace_back(x, numberOf(*value, board_key::points));
        ++value;
    }
    return points;
}

double strokeWidthOf(const json::ObjectReader &reader)
{
    // The same key holds the width of images and views, which have limits of their own.
    const double width = requiredNumber(reader, board_key::width);
    require(width >= board_limits::kMinStrokeWidth && width <= board_limits::kMaxStrokeWidth, board_key::width,
            "out of range");
    return width;
}

BoardColour colourOf(const json::ObjectReader &reader)
{
    const std::optional<BoardColour> colour = BoardColour::fromText(reader.requiredStringView(board_key::colour));
    require(colour.has_value(), board_key::colour, "must be #RRGGBB");
    return *colour;
}

double imageSideOf(const json::ObjectReader &reader, std::string_view key)
{
    const double side = requiredNumber(reader, key);
    // Zero is refused, so an image always covers some area. Its position has no such limit.
    require(side > 0 && side <= board_limits::kMaxImageSide, key, "out of range");
    return side;
}

StrokeShape strokeOf(const json::ObjectReader &reader)
{
    // Braced initialisation reads the keys in this order.
    return StrokeShape{pointsOf(reader, 1), strokeWidthOf(reader), colourOf(reader)};
}

ImageShape imageOf(const json::ObjectReader &reader)
{
    // The values are read into locals because function arguments have no fixed order of
    // evaluation. Only the height is left for the QRectF call, so with several bad keys the first
    // in this order is reported.
    QString imageId = idOf(reader, board_key::image);
    const double x = requiredNumber(reader, board_key::x);
    const double y = requiredNumber(reader, board_key::y);
    const double width = imageSideOf(reader, board_key::width);
    return ImageShape{std::move(imageId), QRectF(x, y, width, imageSideOf(reader, board_key::height))};
}

bool isElementKind(std::string_view kind)
{
    return kind == board_kind::stroke || kind == board_kind::image;
}

// A stroke or image element, with the given id and author.
BoardElementPtr elementOf(const json::ObjectReader &reader, std::string_view kind, QString id, QString by)
{
    BoardElement element{std::move(id), std::move(by), pageOf(reader), {}};
    // Any kind but a stroke is read as an image, so callers must check isElementKind() first.
    if (kind == board_kind::stroke)
        element.shape = strokeOf(reader);
    else
        element.shape = imageOf(reader);
    return std::make_shared<const BoardElement>(std::move(element));
}

// An element of a full scene or of an undo's or redo's "restored" list.
PlacedElement placedElementOf(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    const std::string_view kind = reader.requiredStringView(board_key::kind);
    require(isElementKind(kind), board_key::kind, "must be an element kind");
    QString id = idOf(reader, board_key::element);
    // The author is read as plain text, without the length and non-empty rules of idOf().
    QString by = reader.requiredText(board_key::author);
    const qint64 seq = reader.requiredInteger(board_key::seq);
    // Sequence numbers of placed elements start at 1; 0 is refused.
    require(seq > 0, board_key::seq, "out of range");
    return PlacedElement{seq, elementOf(reader, kind, std::move(id), std::move(by))};
}

EraseOp eraseOf(const json::ObjectReader &reader)
{
    EraseOp erase{pageOf(reader), {}};
    const simdjson::dom::array ids = reader.requiredArray(board_key::erased);
    // An empty list is refused, and the upper limit is checked before memory is reserved. Repeated
    // ids are kept as they come.
    require(ids.size() > 0 && ids.size() <= std::size_t(board_limits::kMaxErasedElements), board_key::erased,
            "element count out of range");
    erase.elements.reserve(qsizetype(ids.size()));
    for (const simdjson::dom::element id : ids) {
        // The type check must come before value_unsafe(), which does not check for an error
        // itself.
        require(id.is_string(), board_key::erased, "must hold ids");
        QString text = json::toQString(id.get_string().value_unsafe());
        require(isId(text), board_key::erased, "must hold ids");
        erase.elements.append(std::move(text));
    }
    return erase;
}

PageOp pageOpOf(const json::ObjectReader &reader)
{
    const bool add = reader.boolean(board_key::add, false);
    const std::optional<qint64> go = reader.optionalInteger(board_key::go);
    // The comparison is an exclusive or: add alone or go alone passes, while both or neither fail.
    // An add of false counts as absent.
    require(add != go.has_value(), board_key::go, "exactly one of add and go");
    if (!go)
        return PageOp{};
    // Reads the key again through pageOf() to apply the page range and narrow the value to int.
    return PageOp{pageOf(reader, board_key::go)};
}

// Who sent an operation: a member sends no reset.
enum class Sender { member, service };

// Only an added element takes over the id and author; the other operations drop them, and their
// callers keep the id for the frame or a refusal.
BoardOp operationOf(simdjson::dom::object object, QString id, QString by, Sender sender)
{
    const json::ObjectReader reader(object);
    const std::string_view kind = reader.requiredStringView(board_key::kind);
    if (isElementKind(kind))
        return AddOp{elementOf(reader, kind, std::move(id), std::move(by))};
    if (kind == board_kind::erase)
        return eraseOf(reader);
    if (kind == board_kind::undo || kind == board_kind::redo)
        return UndoOp{idOf(reader, board_key::of), kind == board_kind::redo};
    if (kind == board_kind::page)
        return pageOpOf(reader);
    // A reset from a member falls through to the unknownOp refusal below, as an unknown kind does.
    if (kind == board_kind::reset && sender == Sender::service)
        return ResetOp{};
    throw BoardRefusal(BoardError::unknownOp);
}

board_frame::Join joinOf(const json::ObjectReader &reader)
{
    // Checks presence and type only: any version number is passed on as read, and the optional
    // since has no range check.
    board_frame::Join join;
    join.version = reader.requiredInteger(board_key::version);
    join.room = reader.requiredText(board_key::room);
    join.uid = reader.requiredText(board_key::uid);
    join.token = reader.requiredText(board_key::token);
    join.since = reader.optionalInteger(board_key::since);
    return join;
}

board_frame::Op memberOpOf(const json::ObjectReader &reader, const QString &sender)
{
    // The id is read outside the try block: if it is bad itself, there is no id to attach, and
    // readMemberFrame() refuses the frame without one.
    board_frame::Op frame{idOf(reader, board_key::id), {}};
    try {
        frame.op = operationOf(reader.requiredObject(board_key::operation), frame.id, sender, Sender::member);
    } catch (BoardRefusal &refusal) {
        // Caught by non-const reference, so the bare throw passes on this same exception with the
        // id added.
        refusal.setOperationId(frame.id);
        throw;
    } catch (const json::FormatError &) {
        throw BoardRefusal(BoardError::badFrame, frame.id);
    }
    return frame;
}

bool isLiveEnd(const json::ObjectReader &reader)
{
    // A missing end key means that the stroke goes on.
    return reader.boolean(board_key::end, false);
}

board_frame::LiveEnd liveEndOf(const json::ObjectReader &reader)
{
    return board_frame::LiveEnd{idOf(reader, board_key::element)};
}

board_frame::Live liveOf(const json::ObjectReader &reader)
{
    board_frame::Live live;
    live.el = idOf(reader, board_key::element);
    live.page = pageOf(reader);
    live.width = strokeWidthOf(reader);
    live.colour = colourOf(reader);
    live.from = reader.requiredInteger(board_key::from);
    // The start index must lie within the longest stroke allowed.
    require(live.from >= 0 && live.from < board_limits::kMaxStrokePoints, board_key::from, "out of range");
    // Unlike a finished stroke, a live chunk may hold no points.
    live.points = pointsOf(reader, 0);
    return live;
}

board_frame::Laser laserOf(const json::ObjectReader &reader)
{
    // When off is true, the position keys are not read, so they may be missing; otherwise page, x
    // and y are all required.
    if (reader.boolean(board_key::off, false))
        return board_frame::Laser{};
    const int page = pageOf(reader);
    const double x = requiredNumber(reader, board_key::x);
    return board_frame::Laser{page, QPointF(x, requiredNumber(reader, board_key::y))};
}

double viewSideOf(const json::ObjectReader &reader, std::string_view key)
{
    const double side = requiredNumber(reader, key);
    require(side > 0 && side <= board_frame::kMaxViewSide, key, "out of range");
    return side;
}

board_frame::View viewOf(const json::ObjectReader &reader)
{
    // The keys are read in a fixed order, as in imageOf(), with only the height left for the final
    // expression.
    const int page = pageOf(reader);
    const double x = requiredNumber(reader, board_key::x);
    const double y = requiredNumber(reader, board_key::y);
    const double width = viewSideOf(reader, board_key::width);
    return board_frame::View{page, QPointF(x, y), QSizeF(width, viewSideOf(reader, board_key::height))};
}

MemberFrame memberFrameOf(const json::ObjectReader &reader, const QString &sender)
{
    // Keeps no record of whether the member has joined: an operation sent before the join is read
    // as well, with an empty sender as author. The sender matters to operations only.
    const std::string_view type = reader.requiredStringView(board_key::frameType);
    if (type == board_frame_type::join)
        return joinOf(reader);
    if (type == board_frame_type::ping)
        return board_frame::Ping{};
    if (type == board_frame_type::op)
        return memberOpOf(reader, sender);
    if (type == board_frame_type::live) {
        if (isLiveEnd(reader))
            return liveEndOf(reader);
        return liveOf(reader);
    }
    if (type == board_frame_type::laser)
        return laserOf(reader);
    if (type == board_frame_type::view)
        return viewOf(reader);
    // json::failKey() does not return, so no frame has to be returned here.
    json::failKey(board_key::frameType, "unknown frame kind");
}

board_frame::Joined joinedOf(const json::ObjectReader &reader)
{
    const std::string_view scene = reader.requiredStringView(board_key::scene);
    require(scene == board_scene::full || scene == board_scene::delta, board_key::scene, "must be full or delta");
    // The page count is read first because it bounds the current page: with 3 pages, 0 to 2 are
    // valid.
    const qint64 pages = reader.requiredInteger(board_key::pages);
    require(pages >= 1 && pages <= board_limits::kMaxPages, board_key::pages, "out of range");
    const qint64 page = reader.requiredInteger(board_key::page);
    require(page >= 0 && page < pages, board_key::page, "out of range");
    return board_frame::Joined{reader.requiredInteger(board_key::seq),
                               reader.requiredBoolean(board_key::writable),
                               int(pages),
                               int(page),
                               scene == board_scene::full,
                               reader.boolean(board_key::presenter, false)};
}

board_frame::Scene sceneOf(const json::ObjectReader &reader)
{
    board_frame::Scene scene;
    const std::vector<simdjson::dom::object> elements = reader.objectList(board_key::sceneElements);
    scene.elements.reserve(elements.size());
    // One bad element fails the whole scene; no partial scene is returned.
    for (const simdjson::dom::object object : elements)
        scene.elements.push_back(placedElementOf(object));
    return scene;
}

board_frame::Accepted acceptedOf(const json::ObjectReader &reader)
{
    board_frame::Accepted accepted;
    accepted.seq = reader.requiredInteger(board_key::seq);
    accepted.id = reader.requiredText(board_key::id);
    accepted.by = reader.requiredText(board_key::author);
    const simdjson::dom::object operation = reader.requiredObject(board_key::operation);
    accepted.op = operationOf(operation, accepted.id, accepted.by, Sender::service);
    // UndoOp stands for both undo and redo, so either may bring elements back. They are listed
    // inside the operation object, which therefore gets a second reader here.
    if (std::holds_alternative<UndoOp>(accepted.op)) {
        for (const simdjson::dom::object object : json::ObjectReader(operation).objectList(board_key::restored))
            accepted.restored.push_back(placedElementOf(object));
    }
    return accepted;
}

ServiceFrame serviceFrameOf(const json::ObjectReader &reader)
{
    const std::string_view type = reader.requiredStringView(board_key::frameType);
    if (type == board_frame_type::joined)
        return joinedOf(reader);
    if (type == board_frame_type::scene)
        return sceneOf(reader);
    if (type == board_frame_type::synced)
        return board_frame::Synced{reader.requiredInteger(board_key::seq)};
    if (type == board_frame_type::ack)
        return board_frame::Ack{reader.requiredText(board_key::id), reader.requiredInteger(board_key::seq),
                                reader.boolean(board_key::duplicate, false)};
    if (type == board_frame_type::op)
        return acceptedOf(reader);
    // The code stays text here, so an error with a code unknown to boardErrorFromCode() can still
    // be read.
    if (type == board_frame_type::error)
        return board_frame::Error{reader.requiredText(board_key::code), reader.text(board_key::message),
                                  reader.optionalText(board_key::id)};
    if (type == board_frame_type::pong)
        return board_frame::Pong{};
    if (type == board_frame_type::live) {
        // A relayed frame is the member's frame plus its author, so the member-side readers handle
        // the rest and apply the same limits.
        QString by = reader.requiredText(board_key::author);
        if (isLiveEnd(reader))
            return board_frame::Relayed<board_frame::LiveEnd>{std::move(by), liveEndOf(reader)};
        return board_frame::Relayed<board_frame::Live>{std::move(by), liveOf(reader)};
    }
    if (type == board_frame_type::laser)
        return board_frame::Relayed<board_frame::Laser>{reader.requiredText(board_key::author), laserOf(reader)};
    if (type == board_frame_type::view)
        return board_frame::Relayed<board_frame::View>{reader.requiredText(board_key::author), viewOf(reader)};
    json::failKey(board_key::frameType, "unknown frame kind");
}

} // namespace

BoardFrameReader::BoardFrameReader(qsizetype maxBytes)
    : m_parser(std::size_t(maxBytes))
{
}

MemberFrame BoardFrameReader::readMemberFrame(const QByteArray &utf8, const QString &sender)
{
    // Only format errors are translated; a BoardRefusal from an operation passes through with the
    // id that memberOpOf() gave it.
    try {
        return memberFrameOf(json::ObjectReader(m_parser.parseObject(utf8)), sender);
    } catch (const json::FormatError &) {
        throw BoardRefusal(BoardError::badFrame);
    }
}

BoardOp BoardFrameReader::readStoredOperation(const QByteArray &utf8, const QString &id, const QString &author)
{
    try {
        // Read under the member's rules, so a stored reset is refused as unknownOp.
        return operationOf(m_parser.parseObject(utf8), id, author, Sender::member);
    } catch (BoardRefusal &refusal) {
        refusal.setOperationId(id);
        throw;
    } catch (const json::FormatError &) {
        throw BoardRefusal(BoardError::badFrame, id);
    }
}

ServiceFrame BoardFrameReader::readServiceFrame(const QByteArray &utf8)
{
    try {
        return serviceFrameOf(json::ObjectReader(m_parser.parseObject(utf8)));
    } catch (const BoardRefusal &refusal) {
        // Refusals raised by the shared helpers become format errors, for example "refused as
        // TOO_MANY_POINTS", so the caller has one exception type to handle. An operation id is not
        // carried over.
        throw json::FormatError("refused as " + boardErrorCode(refusal.error()).toStdString());
    }
}
