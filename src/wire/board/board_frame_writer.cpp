/*
 * Turns board frames, operations and elements into JSON text. A frameJson() overload opens an
 * object with beginFrame(), writes its keys in a set order and closes it through finished();
 * helpers shared by several frames write fields into the object that is already open.
 * operationJson() and addedJson() make standalone texts, which acceptedFrameJson() and
 * sceneFrameJson() later splice into frames without parsing them. Nothing is kept between calls
 * except two constant strings in sceneFrameJson(), so a caller sending a scene in parts carries
 * the position in `next`.
 */
#include "wire/board/board_frame_writer.h"

#include "wire/board/board_names.h"
#include "wire/json/json_write.h"
#include "wire/util/overloaded.h"

#include <string_view>

namespace {

// Opens a frame of this type.
void beginFrame(json::Writer &writer, std::string_view type)
{
    writer.beginObject().key(board_key::frameType).value(type);
}

// Closes one object, the outermost, and takes the text. Whatever was opened inside it must be
// closed before this call.
QByteArray finished(json::Writer &writer)
{
    writer.endObject();
    return writer.toByteArray();
}

void writeColour(json::Writer &writer, BoardColour colour)
{
    // The array has to outlive the view taken of it. It holds seven characters with no terminator
    // promised, so the length is passed along.
    const std::array<char, 7> text = colour.text();
    writer.key(board_key::colour).value(std::string_view(text.data(), text.size()));
}

void writePoints(json::Writer &writer, const std::vector<QPointF> &points)
{
    // Coordinates go in flat, not as pairs: the points (1, 2) and (3, 4) give the four numbers 1,
    // 2, 3, 4. No points give an empty array.
    writer.key(board_key::points).beginArray();
    for (const QPointF &point : points)
        writer.value(point.x()).value(point.y());
    writer.endArray();
}

// The fields of an element after its kind (and, in a scene, its id, author and seq).
void writeShape(json::Writer &writer, const BoardElement &element)
{
    // addedJson() copies the bytes written here from the operation into the element, so nothing
    // written here may depend on which of the two is being built.
    writer.key(board_key::page).value(element.page);
    if (const auto *stroke = std::get_if<StrokeShape>(&element.shape)) {
        writePoints(writer, stroke->points);
        writer.key(board_key::width).value(stroke->width);
        writeColour(writer, stroke->colour);
    } else {
        // std::get throws on any other alternative, so a new shape needs its own branch here and
        // in kindOf(), which takes whatever is not a stroke for an image.
        const auto &image = std::get<ImageShape>(element.shape);
        writer.key(board_key::image).value(image.imageId);
        writer.key(board_key::x).value(image.rect.x()).key(board_key::y).value(image.rect.y());
        // An image's width shares its key with a stroke's pen width; the kind written earlier
        // tells a reader which one is meant.
        writer.key(board_key::width).value(image.rect.width()).key(board_key::height).value(image.rect.height());
    }
}

const char *kindOf(const BoardElement &element)
{
    return std::holds_alternative<StrokeShape>(element.shape) ? board_kind::stroke : board_kind::image;
}

// Opens an element, or the operation adding it, up to its kind.
void beginElement(json::Writer &writer, const BoardElement &element)
{
    writer.beginObject().key(board_key::kind).value(kindOf(element));
}

// Leaves the operation's object open on return: operationJson() may still add the restored
// elements to it, and the frame for an Op closes it itself.
void writeOperation(json::Writer &writer, const BoardOp &op)
{
    writer.beginObject();
    // With no catch-all handler, a new alternative in BoardOp fails to compile until it is handled
    // here.
    std::visit(Overloaded{
                   [&](const AddOp &add) {
                       // The element pointer must not be null. Its id and author are left out,
                       // since the frame around the operation carries them.
                       writer.key(board_key::kind).value(kindOf(*add.element));
                       writeShape(writer, *add.element);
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
                       // Tests whether a page is given, not its number, so going to page 0 writes
                       // 0 under `go` instead of adding a page.
                       if (page.go)
                           writer.key(board_key::go).value(*page.go);
                       else
                           writer.key(board_key::add).value(true);
                   },
                   [&](const ResetOp &) { writer.key(board_key::kind).value(board_kind::reset); },
               },
               op);
}

// A live chunk's fields after its "el" (and, relayed, its author).
void writeLiveFields(json::Writer &writer, const board_frame::Live &live)
{
    writer.key(board_key::page).value(live.page).key(board_key::width).value(live.width);
    writeColour(writer, live.colour);
    writer.key(board_key::from).value(live.from);
    writePoints(writer, live.points);
}

void writeLaserFields(json::Writer &writer, const board_frame::Laser &laser)
{
    // Without a position the page is left out too, and `off` stands alone.
    if (!laser.position) {
        writer.key(board_key::off).value(true);
        return;
    }
    writer.key(board_key::page)
        .value(laser.page)
        .key(board_key::x)
        .value(laser.position->x())
        .key(board_key::y)
        .value(laser.position->y());
}

void writeViewFields(json::Writer &writer, const board_frame::View &view)
{
    writer.key(board_key::page).value(view.page);
    // Writes the stored centre and size rather than area(), whose corner is computed and could
    // bring in rounding.
    writer.key(board_key::x).value(view.centre.x()).key(board_key::y).value(view.centre.y());
    writer.key(board_key::width).value(view.size.width()).key(board_key::height).value(view.size.height());
}

} // namespace

QByteArray frameJson(const board_frame::Join &join)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::join);
    writer.key(board_key::version).value(join.version);
    writer.key(board_key::room).value(join.room).key(board_key::uid).value(join.uid);
    writer.key(board_key::token).value(join.token);
    // A `since` of 0 is still written; the key is missing only when the optional is empty.
    if (join.since)
        writer.key(board_key::since).value(*join.since);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Ping &)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::ping);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Op &op)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::op);
    writer.key(board_key::id).value(op.id).key(board_key::operation);
    writeOperation(writer, op.op);
    // Closes the operation's object, which writeOperation() left open; finished() then closes the
    // frame around it.
    writer.endObject();
    return finished(writer);
}

QByteArray frameJson(const board_frame::Live &live)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::live);
    writer.key(board_key::element).value(live.el);
    writeLiveFields(writer, live);
    return finished(writer);
}

QByteArray frameJson(const board_frame::LiveEnd &end)
{
    json::Writer writer;
    // Shares its frame type with a live chunk; the `end` key sets the two apart.
    beginFrame(writer, board_frame_type::live);
    writer.key(board_key::element).value(end.el).key(board_key::end).value(true);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Laser &laser)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::laser);
    writeLaserFields(writer, laser);
    return finished(writer);
}

QByteArray frameJson(const board_frame::View &view)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::view);
    writeViewFields(writer, view);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Joined &joined)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::joined);
    writer.key(board_key::seq).value(joined.seq).key(board_key::writable).value(joined.writable);
    writer.key(board_key::pages).value(joined.pages).key(board_key::page).value(joined.page);
    writer.key(board_key::scene).value(joined.fullScene ? board_scene::full : board_scene::delta);
    // Written only when true, so a missing key stands for false.
    if (joined.presenter)
        writer.key(board_key::presenter).value(true);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Synced &synced)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::synced);
    writer.key(board_key::seq).value(synced.seq);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Ack &ack)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::ack);
    writer.key(board_key::id).value(ack.id).key(board_key::seq).value(ack.seq);
    if (ack.duplicate)
        writer.key(board_key::duplicate).value(true);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Error &error)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::error);
    writer.key(board_key::code).value(error.code).key(board_key::message).value(error.message);
    if (error.id)
        writer.key(board_key::id).value(*error.id);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Pong &)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::pong);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Relayed<board_frame::Live> &live)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::live);
    writer.key(board_key::element).value(live.frame.el).key(board_key::author).value(live.by);
    writeLiveFields(writer, live.frame);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Relayed<board_frame::LiveEnd> &end)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::live);
    writer.key(board_key::element).value(end.frame.el).key(board_key::author).value(end.by);
    writer.key(board_key::end).value(true);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Relayed<board_frame::Laser> &laser)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::laser);
    writer.key(board_key::author).value(laser.by);
    writeLaserFields(writer, laser.frame);
    return finished(writer);
}

QByteArray frameJson(const board_frame::Relayed<board_frame::View> &view)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::view);
    writer.key(board_key::author).value(view.by);
    writeViewFields(writer, view.frame);
    return finished(writer);
}

QByteArray refusalFrameJson(const BoardRefusal &refusal)
{
    board_frame::Error error{boardErrorCode(refusal.error()), boardErrorMessage(refusal.error()), std::nullopt};
    // An empty operation id leaves the optional unset, which drops the key instead of sending an
    // empty id.
    if (!refusal.operationId().isEmpty())
        error.id = refusal.operationId();
    return frameJson(error);
}

QByteArray operationJson(const BoardOp &op, const QList<QByteArray> &restored)
{
    json::Writer writer;
    writeOperation(writer, op);
    // The object is still open here, so the list becomes its last key. The elements are finished
    // JSON objects and go in raw.
    if (!restored.isEmpty()) {
        writer.key(board_key::restored).beginArray();
        for (const QByteArray &element : restored)
            writer.raw(element);
        writer.endArray();
    }
    return finished(writer);
}

QByteArray elementJson(const BoardElement &element, qint64 seq)
{
    // Builds the operation text as well and drops it; call addedJson() directly where both are
    // needed.
    return addedJson(element, seq).element;
}

AddedJson addedJson(const BoardElement &element, qint64 seq)
{
    json::Writer operation;
    beginElement(operation, element);
    // Marks where the kind ends and the shape's fields begin. The tail from here must start with
    // the comma before the next key, because it is later joined to a different head.
    // beginElement() and writeShape() together must also keep matching what writeOperation()
    // writes for an added element.
    const qsizetype kindEnd = operation.size();
    writeShape(operation, element);
    AddedJson texts{finished(operation), QByteArray()};
    // The element is the operation with its id, author and seq after the kind.
    json::Writer head;
    beginElement(head, element);
    head.key(board_key::element).value(element.id).key(board_key::author).value(element.by);
    head.key(board_key::seq).value(seq);
    // The tail includes the closing brace: with the kind ending at byte 13 of a 100-byte
    // operation, 87 bytes are copied, the last being that brace. This is why `head` is never
    // closed.
    const qsizetype shapeSize = texts.operation.size() - kindEnd;
    texts.element.reserve(head.size() + shapeSize);
    texts.element.append(head.toByteArray());
    texts.element.append(texts.operation.constData() + kindEnd, shapeSize);
    return texts;
}

QByteArray acceptedFrameJson(qint64 seq, const QString &id, const QString &by, const QByteArray &operation)
{
    json::Writer writer;
    beginFrame(writer, board_frame_type::op);
    writer.key(board_key::seq).value(seq).key(board_key::id).value(id).key(board_key::author).value(by);
    // The operation goes in unparsed and unchecked, so it must be one complete JSON object.
    writer.key(board_key::operation).raw(operation);
    return finished(writer);
}

QByteArray sceneFrameJson(const std::vector<QByteArray> &elements, std::size_t &next, qsizetype capBytes)
{
    // The elements go in as they are: one copy each, into a frame of the size they need.
    static const QByteArray kOpening = [] {
        json::Writer writer;
        beginFrame(writer, board_frame_type::scene);
        writer.key(board_key::sceneElements).beginArray();
        return writer.toByteArray();
    }();
    // Closes the array and the object that kOpening leaves open, so the two must change together.
    static const QByteArray kClosing = QByteArrayLiteral("]}");
    std::size_t end = next;
    qsizetype size = kOpening.size() + kClosing.size();
    for (; end < elements.size(); ++end) {
        // Every element but the first costs one more byte for its comma. Say opening and closing
        // take 27 bytes, the cap is 110 and three elements have 40 bytes each: the size goes to
        // 67, then 108, and the third would make 149, so two go in.
        const qsizetype added = elements[end].size() + (end == next ? 0 : 1);
        // The first element is taken whatever its size, so a frame can exceed the cap, but `next`
        // still moves on and an oversized element cannot stall the scene.
        if (end != next && size + added > capBytes)
            break;
        size += added;
    }
    QByteArray frame;
    // The loop above counted the exact length, commas included, so the appends below need no
    // further allocation. Both loops must place commas by the same rule.
    frame.reserve(size);
    frame += kOpening;
    for (std::size_t i = next; i < end; ++i) {
        if (i != next)
            frame += ',';
        frame += elements[i];
    }
    frame += kClosing;
    // If `next` was already at the end, it stays there and the frame has an empty list, so a
    // caller that loops must compare it with the number of elements to stop.
    next = end;
    return frame;
}
