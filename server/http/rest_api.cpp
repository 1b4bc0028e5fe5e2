/*
 * Answers the room and whiteboard requests of the HTTP API by putting the services together.
 * registerRoutes() ties each path to a private handler, which checks the caller or its rate where
 * that applies, reads the body, has a service do the work and turns the result into JSON. Whatever
 * a handler refuses leaves it as an exception, so the lines after a check run only once it has
 * passed. Changes to boards are stored first and broadcast to the room afterwards.
 */
#include "http/rest_api.h"

#include "boards/board_service.h"
#include "channel/board_messages.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "http/client_address.h"
#include "http/request_checks.h"
#include "lessons/lesson_service.h"
#include "rooms/room_presence.h"
#include "rooms/room_service.h"
#include "whiteboard_rooms/board_room_service.h"
#include "whiteboard_tokens/whiteboard_token_service.h"
#include "wire/json/json_write.h"
#include "wire/records/health_info.h"
#include "wire/records/room_events.h"
#include "wire/records/room_keys.h"
#include "wire/records/wire_types.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace server {
namespace {

using Method = QHttpServerRequest::Method;
// The limits in ServerOptions are given per minute, so the window they are counted over has to
// stay one minute.
constexpr std::chrono::minutes kRateWindow{1};

bool isRoomCode(const QString &code)
{
    // Built on the first call and kept for later ones. The code is compared as text, so leading
    // zeros count: 012345 fits, 12345 does not.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return sixDigits.match(code).hasMatch();
}

} // namespace

// The services are kept by reference and must outlive this object. Creating and joining have a
// limiter each, so a class joining from one address does not use up that address's room creations.
RestApi::RestApi(RoomService &rooms, BoardService &boards, const LessonService &lessons,
                 WhiteboardTokenService &whiteboardTokens, BoardRoomService &boardRooms,
                 const BoardMessages &boardMessages, const RoomPresence &presence, const ServerOptions &options,
                 Clock clock)
    : m_rooms(rooms)
    , m_boards(boards)
    , m_whiteboardTokens(whiteboardTokens)
    , m_boardRooms(boardRooms)
    , m_lessons(lessons)
    , m_boardMessages(boardMessages)
    , m_presence(presence)
    , m_protocolVersion(options.protocolVersion)
    , m_whiteboardProvider(options.whiteboardProvider)
    , m_createLimiter(options.createRoomsPerMinute, kRateWindow, clock)
    , m_joinLimiter(options.joinsPerMinute, kRateWindow, clock)
    , m_clientAddresses(options.trustedProxies)
    , m_parser(std::size_t(options.maxBodyBytes))
{
}

// The handlers count on one argument per {} of the pattern, in path order; a placeholder added in
// front of another shifts the indexes used below.
void RestApi::registerRoutes(ApiRouter &router)
{
    router.add(Method::Get, QStringLiteral("/api/v0/health"),
               [this](const QStringList &, const QHttpServerRequest &) { return health(); });
    router.add(Method::Post, QStringLiteral("/api/v0/rooms"),
               [this](const QStringList &, const QHttpServerRequest &request) { return createRoom(request); });
    // Here {} is the six-digit room code; in the other room routes it is the room id.
    router.add(Method::Post, QStringLiteral("/api/v0/rooms/{}/join"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   return joinRoom(arguments.at(0), request);
               });
    router.add(
        Method::Get, QStringLiteral("/api/v0/rooms/{}/snapshot"),
        [this](const QStringList &arguments, const QHttpServerRequest &) { return roomSnapshot(arguments.at(0)); });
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

QHttpServerResponse RestApi::health() const
{
    HealthInfo health;
    health.protocolVersion = m_protocolVersion;
    // With any other provider the field keeps the default HealthInfo gives it.
    if (m_whiteboardProvider == WhiteboardProvider::agora)
        health.whiteboardProvider = HealthInfo::kAgoraProvider;
    return jsonResponse(health.toJson());
}

QHttpServerResponse RestApi::createRoom(const QHttpServerRequest &request)
{
    // Comes before the body is parsed, so a client over its limit costs no parsing and creates no
    // room.
    checkRate(m_createLimiter, request);
    bodyObject(request); // no keys are read yet, but the body must be a JSON object
    // The address key is the one the rate limiter counts by, so both limits see the same client.
    const CreatedRoom room = m_rooms.createRoom(m_clientAddresses.keyOf(request));

    return jsonResponse(RoomCreated{room.roomId, room.code, room.wsPath, roomStatusText(RoomStatus::open)}.toJson());
}

QHttpServerResponse RestApi::joinRoom(const QString &code, const QHttpServerRequest &request)
{
    // Runs before the code is looked at, so attempts with a wrong code pass through the limiter
    // too; six digits leave only 1,000,000 codes to try.
    checkRate(m_joinLimiter, request);
    const RoomJoinRequest body = RoomJoinRequest::fromJson(bodyObject(request));
    if (whiteboardRoleFromWire(body.role) != WhiteboardRole::student)
        throw HttpError(ApiError::badRequest(QStringLiteral("只能以学生身份加入房间")));
    // A code of the wrong form is refused just like a room that does not exist, without asking the
    // room service.
    if (!isRoomCode(code))
        throw RoomRefusal(RoomRefusal::Reason::roomNotFound);

    const JoinedRoom joined = m_rooms.joinRoom(code, body.displayName);
    // The student's own channel is not open yet, hence the 1: with two members online the answer
    // says 3, while a snapshot taken before the student connects still says 2.
    const JoinResult result{joined.roomId, joined.code, joined.clientId, m_presence.onlineCount(joined.roomId) + 1,
                            joined.wsPath};
    return jsonResponse(result.toJson());
}

// Gathered from four services: the room's own fields come from the view, the pages, the member
// count and the question from their owners.
QHttpServerResponse RestApi::roomSnapshot(const QString &roomId)
{
    const RoomView view = m_rooms.roomView(roomId);
    RoomSnapshotText snapshot;
    snapshot.roomId = view.room.id;
    snapshot.status = roomStatusText(view.room.status);
    snapshot.currentPageIndex = view.room.currentPageIndex;
    // No caller id here: every author is aliased.
    snapshot.pages = m_boards.lecturePagesFor(view.room.id, QString());
    snapshot.memberCount = m_presence.onlineCount(view.room.id);
    snapshot.currentQuestion = m_lessons.currentQuestion(view.room.id);
    snapshot.collaborationEnabled = view.room.collaborationEnabled;
    snapshot.maxWhiteboardPages = kMaxWhiteboardPages;
    return jsonResponse(snapshot.toJson());
}

QHttpServerResponse RestApi::studentWhiteboardPage(const QString &roomId, const QString &studentClientId,
                                                   const QHttpServerRequest &request)
{
    checkTeacherOrStudentRequest(m_rooms, roomId, request, studentClientId);
    const QString pageText = QUrlQuery(request.url()).queryItemValue(QLatin1String(room_key::pageIndex));
    // A missing page number means page 0, so the flag starts out true for it. For "abc"
    // toLongLong() returns 0 as well and only the flag, set to false, tells it from a real 0.
    bool isNumber = pageText.isEmpty();
    const qint64 pageIndex = pageText.isEmpty() ? 0 : pageText.toLongLong(&isNumber);
    if (!isNumber || !BoardService::isValidPageIndex(pageIndex))
        throw HttpError(ApiError::badRequest(QStringLiteral("页码不正确")));

    // Narrowed only after the range check: cast before it, 4294967296 would wrap to 0 and pass for
    // the first page.
    const BoardPage page = m_boards.answerPage(studentClientId, int(pageIndex));
    const StrokePageHeader header{studentClientId, page.pageIndex, page.revision};
    // The strokes are already JSON text and are put into the answer as they are. The view points
    // into page, which has to live until toJson() returns.
    return jsonResponse(header.toJson(json::bytesView(page.strokesJson)));
}

QHttpServerResponse RestApi::clearStudentWhiteboard(const QString &roomId, const QString &studentClientId,
                                                    const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request, studentClientId);
    // Checked before anything is cleared, so a request with another scope leaves the boards
    // untouched.
    if (ClearAnswerBoardRequest::fromJson(bodyObject(request)).scope != ClearAnswerBoardRequest::kAllPages)
        throw HttpError(ApiError::badRequest(QStringLiteral("清空范围不正确")));

    const QList<BoardPage> cleared = m_boards.clearAllAnswerPages(studentClientId);
    for (const BoardPage &page : cleared)
        m_boardMessages.broadcastAnswerPage(roomId, studentClientId, wire_types::studentWbClear, page);
    // The interactive answer board is the one the teacher sees: it is emptied too.
    const RoomView view = m_rooms.roomView(roomId);
    // The board's id is found in the student's member record. This runs even when no page was
    // cleared above; without a matching student no board is reset.
    for (const MemberRecord &student : view.students) {
        if (student.clientId == studentClientId)
            m_boardRooms.resetBoard(roomId, student.answerBoardUuid);
    }
    return jsonResponse(ClearedAnswerPages::toJson(cleared));
}

QHttpServerResponse RestApi::setCollaboration(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    // The optional keeps a missing switch apart from one that is off: the test below asks whether
    // a value came, so false passes it.
    const std::optional<bool> enabled = CollaborationChanged::requestedFromJson(bodyObject(request));
    if (!enabled)
        throw HttpError(ApiError::badRequest(QStringLiteral("缺少协作开关")));
    // Stored before tokens and members hear of it: if this throws, nobody is told of a change that
    // did not happen.
    m_boards.setCollaborationEnabled(roomId, *enabled);
    // Students' lecture-board tokens follow the new write right.
    m_whiteboardTokens.collaborationChanged(roomId, *enabled);
    m_boardMessages.broadcastCollaboration(roomId, *enabled);
    return jsonResponse(CollaborationChanged{*enabled}.answerJson());
}

// The object points into the document held by m_parser, so the next parse invalidates it. A
// handler must be done with it before another body is read.
simdjson::dom::object RestApi::bodyObject(const QHttpServerRequest &request)
{
    return requestBodyObject(m_parser, request);
}

// Const although the limiter counts: the limiter is passed in by the caller, and this object's own
// members are only read.
void RestApi::checkRate(RateLimiter &limiter, const QHttpServerRequest &request) const
{
    if (!limiter.allow(m_clientAddresses.keyOf(request)))
        throw HttpError(ApiError::rateLimited());
}

} // namespace server
