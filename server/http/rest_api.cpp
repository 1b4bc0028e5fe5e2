#include "http/rest_api.h"

#include "core/models/json_write.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "rooms/room_presence.h"
#include "rooms/room_service.h"

#include <QRegularExpression>

namespace server {
namespace {

using Method = QHttpServerRequest::Method;
constexpr std::chrono::minutes kRateWindow{1};

bool isRoomCode(const QString &code)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return sixDigits.match(code).hasMatch();
}

} // namespace

RestApi::RestApi(RoomService &rooms, const RoomPresence &presence, const ServerOptions &options, Clock clock)
    : m_rooms(rooms)
    , m_presence(presence)
    , m_protocolVersion(options.protocolVersion)
    , m_whiteboardProvider(options.whiteboardProvider)
    , m_createLimiter(options.createRoomsPerMinute, kRateWindow, clock)
    , m_joinLimiter(options.joinsPerMinute, kRateWindow, clock)
    , m_parser(std::size_t(options.maxBodyBytes))
{
}

void RestApi::registerRoutes(ApiRouter &router)
{
    router.add(Method::Get, QStringLiteral("/api/v0/health"),
               [this](const QStringList &, const QHttpServerRequest &) { return health(); });
    router.add(Method::Post, QStringLiteral("/api/v0/rooms"),
               [this](const QStringList &, const QHttpServerRequest &request) { return createRoom(request); });
    router.add(Method::Post, QStringLiteral("/api/v0/rooms/{}/join"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   return joinRoom(arguments.at(0), request);
               });
    router.add(Method::Get, QStringLiteral("/api/v0/rooms/{}/snapshot"),
               [this](const QStringList &arguments, const QHttpServerRequest &) {
                   return roomSnapshot(arguments.at(0));
               });
}

QHttpServerResponse RestApi::health() const
{
    json::Writer writer;
    writer.beginObject().key("status").value("ok").key("protocol_version").value(m_protocolVersion);
    if (m_whiteboardProvider == WhiteboardProvider::agora)
        writer.key("whiteboard_provider").value("agora");
    writer.endObject();
    return jsonResponse(writer.toByteArray());
}

QHttpServerResponse RestApi::createRoom(const QHttpServerRequest &request)
{
    checkRate(m_createLimiter, request);
    bodyObject(request); // no keys are read yet, but the body must be a JSON object
    const CreatedRoom room = m_rooms.createRoom();

    json::Writer writer;
    writer.beginObject()
        .key("room_id").value(room.roomId)
        .key("code").value(room.code)
        .key("ws_url").value(room.wsPath)
        .key("status").value(roomStatusText(RoomStatus::open))
        .endObject();
    return jsonResponse(writer.toByteArray());
}

QHttpServerResponse RestApi::joinRoom(const QString &code, const QHttpServerRequest &request)
{
    checkRate(m_joinLimiter, request);
    const json::ObjectReader body(bodyObject(request));
    if (body.requiredText("role") != QLatin1String("student"))
        throw HttpError(ApiError::badRequest(QStringLiteral("只能以学生身份加入房间")));
    const QString displayName = body.text("display_name");
    if (!isRoomCode(code))
        throw RoomRefusal(RoomRefusal::Reason::roomNotFound);

    const JoinedRoom joined = m_rooms.joinRoom(code, displayName);
    json::Writer writer;
    writer.beginObject()
        .key("room_id").value(joined.roomId)
        .key("code").value(joined.code)
        .key("role").value("student")
        .key("client_id").value(joined.clientId)
        .key("member_count").value(m_presence.onlineCount(joined.roomId) + 1)
        .key("ws_url").value(joined.wsPath)
        .endObject();
    return jsonResponse(writer.toByteArray());
}

QHttpServerResponse RestApi::roomSnapshot(const QString &roomId)
{
    const RoomView view = m_rooms.roomView(roomId);
    json::Writer writer;
    writer.beginObject()
        .key("room_id").value(view.room.id)
        .key("status").value(roomStatusText(view.room.status))
        .key("current_page_index").value(view.room.currentPageIndex)
        .key("pages");
    writeBoardPages(writer, view.lecturePages);
    writer.key("member_count").value(m_presence.onlineCount(view.room.id))
        .key("current_question").null()
        .key("collaboration_enabled").value(view.room.collaborationEnabled)
        .key("max_whiteboard_pages").value(kMaxWhiteboardPages)
        .endObject();
    return jsonResponse(writer.toByteArray());
}

simdjson::dom::object RestApi::bodyObject(const QHttpServerRequest &request)
{
    const QByteArray body = request.body();
    return m_parser.parseObject(body.isEmpty() ? QByteArrayLiteral("{}") : body);
}

void RestApi::checkRate(RateLimiter &limiter, const QHttpServerRequest &request)
{
    if (!limiter.allow(request.remoteAddress().toString()))
        throw HttpError(ApiError::rateLimited());
}

} // namespace server
