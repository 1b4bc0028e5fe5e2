/*
 * Handles the whiteboard requests in one pattern: check the caller, validate the input, read or
 * change the boards, then inform the connected members and answer in JSON. Bad input leaves a
 * handler as an HttpError before anything is changed. Changes are made through BoardService first
 * and broadcast afterwards, so members hear only of changes that went through. The handlers share
 * one JSON parser for request bodies.
 */
#include "boards/board_api.h"

#include "boards/board_broadcasts.h"
#include "boards/board_service.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "http/request_checks.h"
#include "rooms/room_request_checks.h"
#include "rooms/room_service.h"
#include "whiteboard_rooms/board_room_service.h"
#include "whiteboard_tokens/whiteboard_token_service.h"
#include "wire/json/json_write.h"
#include "wire/records/room_events.h"
#include "wire/records/room_keys.h"
#include "wire/records/wire_types.h"

#include <QUrlQuery>

namespace server {
namespace {

using Method = QHttpServerRequest::Method;

} // namespace

BoardApi::BoardApi(RoomService &rooms, BoardService &boards, WhiteboardTokenService &whiteboardTokens,
                   BoardRoomService &boardRooms, const BoardBroadcasts &broadcasts, const ServerOptions &options)
    : m_rooms(rooms)
    , m_boards(boards)
    , m_whiteboardTokens(whiteboardTokens)
    , m_boardRooms(boardRooms)
    , m_broadcasts(broadcasts)
    , m_parser(std::size_t(options.maxBodyBytes))
{
}

void BoardApi::registerRoutes(ApiRouter &router)
{
    // The {} parts of a path arrive in arguments from left to right:
    // /rooms/r1/students/s1/whiteboard gives r1 at 0 and s1 at 1.
    router.add(Method::Get, QStringLiteral("/api/v0/rooms/{}/students/{}/whiteboard"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   return studentWhiteboardPage(arguments.at(0), arguments.at(1), request);
               });
    router.add(Method::Post, QStringLiteral("/api/v0/rooms/{}/students/{}/whiteboard/clear"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   return clearStudentWhiteboard(arguments.at(0), arguments.at(1), request);
               });
    router.add(Method::Patch, QStringLiteral("/api/v0/rooms/{}/whiteboard/collaboration"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   return setCollaboration(arguments.at(0), request);
               });
}

QHttpServerResponse BoardApi::studentWhiteboardPage(const QString &roomId, const QString &studentClientId,
                                                    const QHttpServerRequest &request)
{
    // answerPage() below is given only the student's id, so this is the one place where room,
    // caller and student are looked at together.
    checkTeacherOrStudentRequest(m_rooms, roomId, request, studentClientId);
    const QString pageText = QUrlQuery(request.url()).queryItemValue(QLatin1String(room_key::pageIndex));
    // A missing or empty page index means page 0. For other text toLongLong() clears isNumber if
    // it is no number or overflows: "3" gives page 3, "x" is refused. The cast to int below relies
    // on the range check having passed.
    bool isNumber = pageText.isEmpty();
    const qint64 pageIndex = pageText.isEmpty() ? 0 : pageText.toLongLong(&isNumber);
    if (!isNumber || !BoardService::isValidPageIndex(pageIndex))
        throw HttpError(ApiError::badRequest(QStringLiteral("页码不正确")));

    const BoardPage page = m_boards.answerPage(studentClientId, int(pageIndex));
    const StrokePageHeader header{studentClientId, page.pageIndex, page.revision};
    // The strokes go into the answer as stored JSON text, without being decoded here. The view
    // borrows the bytes of page, which has to stay alive during the call.
    return jsonResponse(header.toJson(json::bytesView(page.strokesJson)));
}

QHttpServerResponse BoardApi::clearStudentWhiteboard(const QString &roomId, const QString &studentClientId,
                                                     const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request, studentClientId);
    if (ClearAnswerBoardRequest::fromJson(bodyObject(request)).scope != ClearAnswerBoardRequest::kAllPages)
        throw HttpError(ApiError::badRequest(QStringLiteral("清空范围不正确")));

    const QList<BoardPage> cleared = m_boards.clearAllAnswerPages(studentClientId);
    // Sends one event for each page the service reports as cleared; an empty list sends none.
    for (const BoardPage &page : cleared)
        m_broadcasts.broadcastAnswerPage(roomId, studentClientId, wire_types::studentWbClear, page);
    // The interactive answer board is the one the teacher sees: it is emptied too.
    const RoomView view = m_rooms.roomView(roomId);
    // The board room is addressed by the board's uuid, so the student's id is looked up in the
    // room view first. Without a match nothing is reset.
    for (const MemberRecord &student : view.students) {
        if (student.clientId == studentClientId)
            m_boardRooms.resetBoard(roomId, student.answerBoardUuid);
    }
    return jsonResponse(ClearedAnswerPages::toJson(cleared));
}

QHttpServerResponse BoardApi::setCollaboration(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    const std::optional<bool> enabled = CollaborationChanged::requestedFromJson(bodyObject(request));
    // A missing switch is not the same as false: false turns collaboration off, while a missing
    // one is refused.
    if (!enabled)
        throw HttpError(ApiError::badRequest(QStringLiteral("缺少协作开关")));
    // The order matters: the switch is stored, then the tokens follow it, and only then are the
    // members told.
    m_boards.setCollaborationEnabled(roomId, *enabled);
    // Students' lecture-board tokens follow the new write right.
    m_whiteboardTokens.collaborationChanged(roomId, *enabled);
    m_broadcasts.broadcastCollaboration(roomId, *enabled);
    return jsonResponse(CollaborationChanged{*enabled}.answerJson());
}

// A simdjson object points into its parser's memory and becomes invalid with the next parse.
// Callers therefore turn it into a value of their own at once and do not keep it.
simdjson::dom::object BoardApi::bodyObject(const QHttpServerRequest &request)
{
    return requestBodyObject(m_parser, request);
}

} // namespace server
