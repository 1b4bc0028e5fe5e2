/*
 * Reads the answers to creating and joining a room, and the room's state with its whiteboard
 * pages. RoomSnapshot::fromJson sits at the top of the nested reading: its pages come from
 * listFromJson, their strokes from strokesOf, and its question from QuestionSnapshot. Optional
 * numbers and flags pass the field's own initial value as fallback, which keeps the defaults in
 * the struct declarations. Exceptions are not caught here, so one bad nested record abandons the
 * whole result.
 */
#include "wire/records/room_records.h"

#include "wire/json/json_read.h"

namespace {

StrokeList strokesOf(const json::ObjectReader &reader)
{
    // Strokes are gathered in a plain vector, in JSON order, and handed to StrokeList in one move
    // once all have been read.
    std::vector<StrokeRecord> strokes;
    for (const simdjson::dom::object stroke : reader.objectList("strokes"))
        strokes.push_back(StrokeRecord::fromJson(stroke));
    return StrokeList(std::move(strokes));
}

} // namespace

RoomCreated RoomCreated::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    RoomCreated created;
    created.roomId = reader.requiredText("room_id");
    created.code = reader.requiredText("code");
    created.wsUrl = reader.requiredText("ws_url");
    reader.discardText("status");
    return created;
}

JoinResult JoinResult::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    JoinResult joined;
    joined.roomId = reader.requiredText("room_id");
    joined.code = reader.requiredText("code");
    // The role is demanded from the answer but not kept in the result.
    reader.discardRequiredText("role");
    joined.clientId = reader.requiredText("client_id");
    joined.memberCount = reader.integer("member_count", joined.memberCount);
    joined.wsUrl = reader.requiredText("ws_url");
    return joined;
}

WhiteboardPageSnapshot WhiteboardPageSnapshot::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    WhiteboardPageSnapshot page;
    page.pageIndex = reader.integer("page_index", page.pageIndex);
    page.revision = reader.integer("revision", page.revision);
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

StudentWhiteboardPageSnapshot StudentWhiteboardPageSnapshot::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    StudentWhiteboardPageSnapshot page;
    page.studentClientId = reader.text("student_client_id");
    page.pageIndex = reader.integer("page_index", page.pageIndex);
    page.revision = reader.integer("revision", page.revision);
    page.strokes = strokesOf(reader);
    return page;
}

RoomSnapshot RoomSnapshot::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    RoomSnapshot room;
    reader.discardRequiredText("room_id");
    reader.discardText("status");
    room.currentPageIndex = reader.integer("current_page_index", room.currentPageIndex);
    room.pages = WhiteboardPageSnapshot::listFromJson(reader, "pages");
    room.memberCount = reader.integer("member_count", room.memberCount);
    // currentQuestion gets no question in two cases: the object is absent, or its is_visible is
    // false and fromShownRoomQuestionJson returns nothing.
    if (const auto question = reader.objectIfAny("current_question"))
        room.currentQuestion = QuestionSnapshot::fromShownRoomQuestionJson(*question);
    room.collaborationEnabled = reader.boolean("collaboration_enabled", room.collaborationEnabled);
    // The limit can come under either of two key names; if neither yields a number, the initial
    // maxPages stays.
    room.maxPages = reader.optionalInteger("max_pages", "max_whiteboard_pages").value_or(room.maxPages);
    return room;
}
