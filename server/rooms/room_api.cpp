/*
 * Answers the room routes: a handler checks the request, asks the room service, the presence or
 * the snapshot callbacks, and returns a filled wire record as JSON. Refusals leave the handlers as
 * thrown HttpError or RoomRefusal, not as responses. Creating and joining spend separate
 * per-minute limits under the same client key, while health and snapshot are not limited here. The
 * routes that read a body share one parser.
 */
#include "rooms/room_api.h"

#include "http/api_error.h"
#include "http/api_router.h"
#include "http/client_address.h"
#include "http/request_checks.h"
#include "rooms/room_presence.h"
#include "rooms/room_service.h"
#include "wire/records/health_info.h"

#include <QRegularExpression>

namespace server {
namespace {

using Method = QHttpServerRequest::Method;
constexpr std::chrono::minutes kRateWindow{1};

bool isRoomCode(const QString &code)
{
    // Static, so the pattern is built once and not for every join.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return sixDigits.match(code).hasMatch();
}

} // namespace

// The settings are copied out of options here, so later changes to it have no effect. The room
// service and the presence are held by reference and must outlive this object.
RoomApi::RoomApi(RoomService &rooms, RoomSnapshotParts snapshotParts, const RoomPresence &presence,
                 const ServerOptions &options, Clock clock)
    : m_rooms(rooms)
    , m_snapshotParts(std::move(snapshotParts))
    , m_presence(presence)
    , m_protocolVersion(options.protocolVersion)
    , m_whiteboardProvider(options.whiteboardProvider)
    , m_createLimiter(options.createRoomsPerMinute, kRateWindow, clock)
    , m_joinLimiter(options.joinsPerMinute, kRateWindow, clock)
    , m_clientAddresses(options.trustedProxies)
    , m_parser(std::size_t(options.maxBodyBytes))
{
}

void RoomApi::registerRoutes(ApiRouter &router)
{
    router.add(Method::Get, QStringLiteral("/api/v0/health"),
               [this](const QStringList &, const QHttpServerRequest &) { return health(); });
    router.add(Method::Post, QStringLiteral("/api/v0/rooms"),
               [this](const QStringList &, const QHttpServerRequest &request) { return createRoom(request); });
    router.add(Method::Post, QStringLiteral("/api/v0/rooms/{}/join"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   // The text matched by the path's single {} arrives as the first argument.
                   return joinRoom(arguments.at(0), request);
               });
    router.add(
        Method::Get, QStringLiteral("/api/v0/rooms/{}/snapshot"),
        [this](const QStringList &arguments, const QHttpServerRequest &) { return roomSnapshot(arguments.at(0)); });
}

QHttpServerResponse RoomApi::health() const
{
    HealthInfo health;
    health.protocolVersion = m_protocolVersion;
    // For any other provider the record keeps its default value.
    if (m_whiteboardProvider == WhiteboardProvider::agora)
        health.whiteboardProvider = HealthInfo::kAgoraProvider;
    return jsonResponse(health.toJson());
}

QHttpServerResponse RoomApi::createRoom(const QHttpServerRequest &request)
{
    // Asked before the body is read, so a request over the limit costs no parsing.
    checkRate(m_createLimiter, request);
    bodyObject(request); // no keys are read yet, but the body must be a JSON object
    const CreatedRoom room = m_rooms.createRoom(m_clientAddresses.keyOf(request));

    return jsonResponse(RoomCreated{room.roomId, room.code, room.wsPath, roomStatusText(RoomStatus::open)}.toJson());
}

QHttpServerResponse RoomApi::joinRoom(const QString &code, const QHttpServerRequest &request)
{
    checkRate(m_joinLimiter, request);
    const RoomJoinRequest body = RoomJoinRequest::fromJson(bodyObject(request));
    // The role is checked before the code, so a wrong role gets a bad-request answer even when the
    // code is malformed too.
    if (whiteboardRoleFromWire(body.role) != WhiteboardRole::student)
        throw HttpError(ApiError::badRequest(QStringLiteral("只能以学生身份加入房间")));
    // A code such as "12345" is refused with roomNotFound without asking the room service.
    if (!isRoomCode(code))
        throw RoomRefusal(RoomRefusal::Reason::roomNotFound);

    const JoinedRoom joined = m_rooms.joinRoom(code, body.displayName);
    // With 3 members online the answer is 4; a snapshot taken before the new student's channel
    // opens still says 3.
    const JoinResult result{joined.roomId, joined.code, joined.clientId, m_presence.onlineCount(joined.roomId) + 1,
                            joined.wsPath};
    return jsonResponse(result.toJson());
}

QHttpServerResponse RoomApi::roomSnapshot(const QString &roomId)
{
    const RoomView view = m_rooms.roomView(roomId);
    RoomSnapshotText snapshot;
    snapshot.roomId = view.room.id;
    snapshot.status = roomStatusText(view.room.status);
    snapshot.currentPageIndex = view.room.currentPageIndex;
    // Both callbacks are called unchecked and must be set at construction, since an empty
    // std::function throws std::bad_function_call.
    snapshot.pages = m_snapshotParts.lecturePages(view.room.id);
    snapshot.memberCount = m_presence.onlineCount(view.room.id);
    snapshot.currentQuestion = m_snapshotParts.currentQuestion(view.room.id);
    snapshot.collaborationEnabled = view.room.collaborationEnabled;
    snapshot.maxWhiteboardPages = kMaxWhiteboardPages;
    return jsonResponse(snapshot.toJson());
}

// A simdjson object points into its parser's document, so read it before m_parser takes the next
// body.
simdjson::dom::object RoomApi::bodyObject(const QHttpServerRequest &request)
{
    return requestBodyObject(m_parser, request);
}

void RoomApi::checkRate(RateLimiter &limiter, const QHttpServerRequest &request) const
{
    if (!limiter.allow(m_clientAddresses.keyOf(request)))
        throw HttpError(ApiError::rateLimited());
}

} // namespace server
