#include "wire/records/room_records.h"

#include "wire/json/json_value.h"
#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"
#include "wire/records/whiteboard_role.h"

namespace {

StrokeList strokesOf(const json::ObjectReader &reader)
{
    std::vector<StrokeRecord> strokes;
    for (const simdjson::dom::object stroke : reader.objectList(room_key::strokes))
        strokes.push_back(StrokeRecord::fromJson(stroke));
    return StrokeList(std::move(strokes));
}

// The header's keys, then whatever `writeStrokes` adds, in one object.
template<typename WriteStrokes>
QByteArray pageMessageJson(const StrokePageHeader &header, WriteStrokes writeStrokes)
{
    json::Writer writer;
    writer.beginObject();
    if (header.studentClientId)
        writer.key(room_key::studentClientId).value(*header.studentClientId);
    writer.key(room_key::pageIndex).value(header.pageIndex);
    if (header.revision)
        writer.key(room_key::revision).value(*header.revision);
    writeStrokes(writer);
    writer.endObject();
    return writer.toByteArray();
}

} // namespace

RoomCreated RoomCreated::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    RoomCreated created;
    created.roomId = reader.requiredText(room_key::roomId);
    created.code = reader.requiredText(room_key::code);
    created.wsUrl = reader.requiredText(room_key::wsUrl);
    created.status = reader.text(room_key::status);
    return created;
}

QByteArray RoomCreated::toJson() const
{
    json::Writer writer;
    // clang-format off
    writer.beginObject()
        .key(room_key::roomId).value(roomId)
        .key(room_key::code).value(code)
        .key(room_key::wsUrl).value(wsUrl)
        .key(room_key::status).value(status)
        .endObject();
    // clang-format on
    return writer.toByteArray();
}

RoomJoinRequest RoomJoinRequest::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    RoomJoinRequest request;
    request.role = reader.requiredText(room_key::role);
    request.displayName = reader.text(room_key::displayName);
    return request;
}

QByteArray RoomJoinRequest::toJson() const
{
    json::Writer writer;
    writer.beginObject().key(room_key::role).value(role).key(room_key::displayName).value(displayName).endObject();
    return writer.toByteArray();
}

JoinResult JoinResult::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    JoinResult joined;
    joined.roomId = reader.requiredText(room_key::roomId);
    joined.code = reader.requiredText(room_key::code);
    reader.discardRequiredText(room_key::role);
    joined.clientId = reader.requiredText(room_key::clientId);
    joined.memberCount = reader.integer(room_key::memberCount, joined.memberCount);
    joined.wsUrl = reader.requiredText(room_key::wsUrl);
    return joined;
}

QByteArray JoinResult::toJson() const
{
    json::Writer writer;
    // clang-format off
    writer.beginObject()
        .key(room_key::roomId).value(roomId)
        .key(room_key::code).value(code)
        .key(room_key::role).value(whiteboardRoleToWire(WhiteboardRole::student))
        .key(room_key::clientId).value(clientId)
        .key(room_key::memberCount).value(memberCount)
        .key(room_key::wsUrl).value(wsUrl)
        .endObject();
    // clang-format on
    return writer.toByteArray();
}

StrokePageText StrokePageText::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    StrokePageText page;
    page.pageIndex = reader.integer(room_key::pageIndex, page.pageIndex);
    page.revision = reader.integer(room_key::revision, page.revision);
    (void)reader.optionalArray(room_key::strokes);
    page.strokesJson = json::rewrittenJson(reader.value(room_key::strokes), page.strokesJson);
    return page;
}

QList<StrokePageText> StrokePageText::listFromJson(const json::ObjectReader &reader, std::string_view key)
{
    QList<StrokePageText> pages;
    for (const simdjson::dom::object page : reader.objectList(key))
        pages.append(fromJson(page));
    return pages;
}

void StrokePageText::writeTo(json::Writer &writer) const
{
    // clang-format off
    writer.beginObject()
        .key(room_key::pageIndex).value(pageIndex)
        .key(room_key::revision).value(revision)
        .key(room_key::strokes).raw(strokesJson)
        .endObject();
    // clang-format on
}

void StrokePageText::writeListTo(json::Writer &writer, const QList<StrokePageText> &pages)
{
    writer.beginArray();
    for (const StrokePageText &page : pages)
        page.writeTo(writer);
    writer.endArray();
}

StrokePageHeader StrokePageHeader::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    StrokePageHeader header;
    header.studentClientId = reader.optionalText(room_key::studentClientId);
    header.pageIndex = reader.integer(room_key::pageIndex, header.pageIndex);
    header.revision = reader.optionalInteger(room_key::revision);
    return header;
}

QByteArray StrokePageHeader::toJson() const
{
    return pageMessageJson(*this, [](json::Writer &) {});
}

QByteArray StrokePageHeader::toJson(const StrokeList &strokes) const
{
    return pageMessageJson(*this, [&](json::Writer &writer) {
        writer.key(room_key::strokes);
        strokes.writeTo(writer);
    });
}

QByteArray StrokePageHeader::toJson(std::string_view strokesJson) const
{
    return pageMessageJson(*this, [&](json::Writer &writer) { writer.key(room_key::strokes).raw(strokesJson); });
}

WhiteboardPageSnapshot WhiteboardPageSnapshot::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    WhiteboardPageSnapshot page;
    page.pageIndex = reader.integer(room_key::pageIndex, page.pageIndex);
    page.revision = reader.integer(room_key::revision, page.revision);
    page.strokes = strokesOf(reader);
    return page;
}

// The caller supplies the key, so any object holding such an array can be read. Pages stay in
// array order; a page's number comes from its own page_index, not from its position.
QList<WhiteboardPageSnapshot> WhiteboardPageSnapshot::listFromJson(const json::ObjectReader &reader,
                                                                   std::string_view key)
{
    QList<WhiteboardPageSnapshot> pages;
    for (const simdjson::dom::object page : reader.objectList(key))
        pages.append(fromJson(page));
    return pages;
}

QList<WhiteboardPageSnapshot> WhiteboardPageSnapshot::objectsFromJson(const json::ObjectReader &reader,
                                                                      std::string_view key)
{
    QList<WhiteboardPageSnapshot> pages;
    const auto entries = reader.optionalArray(key);
    if (!entries)
        return pages;
    for (const simdjson::dom::element entry : *entries) {
        if (entry.is_object())
            pages.append(fromJson(entry.get_object().value_unsafe()));
    }
    return pages;
}

StudentWhiteboardPageSnapshot StudentWhiteboardPageSnapshot::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    StudentWhiteboardPageSnapshot page;
    page.studentClientId = reader.text(room_key::studentClientId);
    page.pageIndex = reader.integer(room_key::pageIndex, page.pageIndex);
    page.revision = reader.integer(room_key::revision, page.revision);
    page.strokes = strokesOf(reader);
    return page;
}

QList<StudentWhiteboardPageSnapshot> ClearedAnswerPages::fromJson(simdjson::dom::object object)
{
    QList<StudentWhiteboardPageSnapshot> pages;
    const auto cleared = json::ObjectReader(object).optionalArray(room_key::cleared);
    if (!cleared)
        return pages;
    for (const simdjson::dom::element element : *cleared) {
        simdjson::dom::object page;
        if (element.get_object().get(page) == simdjson::SUCCESS)
            pages.append(StudentWhiteboardPageSnapshot::fromJson(page));
    }
    return pages;
}

QByteArray ClearedAnswerPages::toJson(const QList<StrokePageText> &pages)
{
    json::Writer writer;
    writer.beginObject().key(room_key::cleared);
    StrokePageText::writeListTo(writer, pages);
    writer.endObject();
    return writer.toByteArray();
}

ClearAnswerBoardRequest ClearAnswerBoardRequest::fromJson(simdjson::dom::object object)
{
    ClearAnswerBoardRequest request;
    request.scope = json::ObjectReader(object).text(room_key::scope, request.scope);
    return request;
}

QByteArray ClearAnswerBoardRequest::toJson() const
{
    json::Writer writer;
    writer.beginObject().key(room_key::scope).value(scope).endObject();
    return writer.toByteArray();
}

RoomSnapshot RoomSnapshot::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    RoomSnapshot room;
    reader.discardRequiredText(room_key::roomId);
    reader.discardText(room_key::status);
    room.currentPageIndex = reader.integer(room_key::currentPageIndex, room.currentPageIndex);
    room.pages = WhiteboardPageSnapshot::listFromJson(reader, room_key::pages);
    room.memberCount = reader.integer(room_key::memberCount, room.memberCount);
    if (const auto question = reader.objectIfAny(room_key::currentQuestion))
        room.currentQuestion = QuestionSnapshot::fromShownRoomQuestionJson(*question);
    room.collaborationEnabled = reader.boolean(room_key::collaborationEnabled, room.collaborationEnabled);
    room.maxPages = reader.optionalInteger(room_key::maxPages, room_key::maxWhiteboardPages).value_or(room.maxPages);
    return room;
}

RoomSnapshotText RoomSnapshotText::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    RoomSnapshotText room;
    room.roomId = reader.requiredText(room_key::roomId);
    room.status = reader.text(room_key::status);
    room.currentPageIndex = reader.integer(room_key::currentPageIndex, room.currentPageIndex);
    room.pages = StrokePageText::listFromJson(reader, room_key::pages);
    room.memberCount = reader.integer(room_key::memberCount, room.memberCount);
    if (const auto question = reader.optionalObject(room_key::currentQuestion))
        room.currentQuestion = RoomQuestion::fromJson(*question);
    room.collaborationEnabled = reader.boolean(room_key::collaborationEnabled, room.collaborationEnabled);
    room.maxWhiteboardPages = reader.integer(room_key::maxWhiteboardPages, room.maxWhiteboardPages);
    return room;
}

QByteArray RoomSnapshotText::toJson() const
{
    json::Writer writer;
    // clang-format off
    writer.beginObject()
        .key(room_key::roomId).value(roomId)
        .key(room_key::status).value(status)
        .key(room_key::currentPageIndex).value(currentPageIndex)
        .key(room_key::pages);
    // clang-format on
    StrokePageText::writeListTo(writer, pages);
    writer.key(room_key::memberCount).value(memberCount).key(room_key::currentQuestion);
    RoomQuestion::writeTo(writer, currentQuestion);
    // clang-format off
    writer.key(room_key::collaborationEnabled).value(collaborationEnabled)
        .key(room_key::maxWhiteboardPages).value(maxWhiteboardPages)
        .endObject();
    // clang-format on
    return writer.toByteArray();
}
