/*
 * Answers a member's GET for a whiteboard token with JSON. The request is parsed and checked
 * first, so bad query values fail before the token service looks at the room. The service then
 * decides on access and issues the token, and its refusal becomes an HTTP error here.
 */
#include "whiteboard_tokens/whiteboard_token_api.h"

#include "http/api_error.h"
#include "http/api_router.h"
#include "whiteboard_tokens/whiteboard_token_service.h"
#include "wire/json/json_write.h"
#include "wire/records/agora_room_options.h"

#include <QUrlQuery>

namespace server {
namespace {

// The region of every board of this server.
constexpr std::string_view kRegion = "cn-hz";

// The request's board and student, checked before the room is looked at.
WhiteboardTokenRequest parseRequest(const QString &roomId, const QHttpServerRequest &request)
{
    const QUrlQuery query(request.url());
    const std::optional<AgoraWhiteboardScope> scope = agoraWhiteboardScopeFromWireText(
        query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded));
    if (!scope)
        throw HttpError(ApiError::badRequest(QStringLiteral("白板范围不正确")));
    WhiteboardTokenRequest parsed;
    parsed.roomId = roomId;
    // A missing header gives an empty client id. It is not rejected here; the service's membership
    // check has to deal with it.
    parsed.clientId = QString::fromUtf8(request.value(QByteArrayLiteral("x-client-id")));
    parsed.scope = *scope;
    // The student id is read only for an answer board. With the shared scope it stays empty, even
    // when the query carries one.
    if (parsed.scope == AgoraWhiteboardScope::studentAnswer) {
        parsed.studentClientId = query.queryItemValue(QStringLiteral("student_client_id"), QUrl::FullyDecoded);
        if (parsed.studentClientId.isEmpty())
            throw HttpError(ApiError::badRequest(QStringLiteral("缺少学生标识")));
    }
    return parsed;
}

} // namespace

WhiteboardTokenApi::WhiteboardTokenApi(WhiteboardTokenService &tokens)
    : m_tokens(tokens)
{
}

void WhiteboardTokenApi::registerRoutes(ApiRouter &router)
{
    if (!m_tokens.isOffered())
        return;
    // The handler captures this object, and the braces in the path supply arguments.at(0), the
    // room id.
    router.add(QHttpServerRequest::Method::Get, QStringLiteral("/api/v0/rooms/{}/agora/whiteboard/token"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   return token(arguments.at(0), request);
               });
}

QHttpServerResponse WhiteboardTokenApi::token(const QString &roomId, const QHttpServerRequest &request)
{
    const WhiteboardTokenRequest parsed = parseRequest(roomId, request);
    IssuedWhiteboardToken issued;
    // Only the unknown-student refusal becomes a 404 here. A RoomRefusal from issue() passes
    // through to whoever called the handler.
    try {
        issued = m_tokens.issue(parsed);
    } catch (const WhiteboardTokenRefusal &) {
        throw HttpError(ApiError::notFound());
    }
    json::Writer writer;
    // clang-format off
    writer.beginObject()
        .key("app_identifier").value(issued.appIdentifier)
        .key("uuid").value(issued.boardUuid)
        .key("room_token").value(issued.roomToken)
        .key("uid").value(issued.uid)
        .key("region").value(kRegion)
        .key("writable").value(issued.writable)
        .endObject();
    // clang-format on
    return jsonResponse(writer.toByteArray());
}

} // namespace server
