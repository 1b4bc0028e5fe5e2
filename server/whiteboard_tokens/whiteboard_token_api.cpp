/*
 * Serves the HTTP request that hands a classroom member a token for one whiteboard. Registration
 * binds the path to a handler, which turns the path segment, query and client header into a
 * request, has the token service decide access and issue the token, and returns the result as
 * JSON. Malformed input ends as a bad request before the service is called, so it stores no token.
 */
#include "whiteboard_tokens/whiteboard_token_api.h"

#include "http/api_error.h"
#include "http/api_router.h"
#include "whiteboard_tokens/whiteboard_token_service.h"
#include "wire/records/agora_room_options.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/room_keys.h"

#include <QUrlQuery>

namespace server {
namespace {

// The request's board and student, checked before the room is looked at.
WhiteboardTokenRequest parseRequest(const QString &roomId, const QHttpServerRequest &request)
{
    const QUrlQuery query(request.url());
    const std::optional<AgoraWhiteboardScope> scope = agoraWhiteboardScopeFromWireText(
        query.queryItemValue(QLatin1String(room_key::scope), QUrl::FullyDecoded));
    if (!scope)
        throw HttpError(ApiError::badRequest(QStringLiteral("白板范围不正确")));
    WhiteboardTokenRequest parsed;
    parsed.roomId = roomId;
    // A missing header yields an empty id and is not rejected here; whether the caller belongs to
    // the room is decided in issue().
    parsed.clientId = QString::fromUtf8(request.value(QByteArrayLiteral("x-client-id")));
    parsed.scope = *scope;
    // With the shared scope a student id in the query is ignored, and studentClientId stays empty.
    if (parsed.scope == AgoraWhiteboardScope::studentAnswer) {
        parsed.studentClientId = query.queryItemValue(QLatin1String(room_key::studentClientId), QUrl::FullyDecoded);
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
    router.add(QHttpServerRequest::Method::Get, QStringLiteral("/api/v0/rooms/{}/agora/whiteboard/token"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   // The single {} of the path arrives as argument 0, the room id.
                   return token(arguments.at(0), request);
               });
}

QHttpServerResponse WhiteboardTokenApi::token(const QString &roomId, const QHttpServerRequest &request)
{
    const WhiteboardTokenRequest parsed = parseRequest(roomId, request);
    IssuedWhiteboardToken issued;
    try {
        // Only the unknown-student refusal is translated here; a RoomRefusal from issue() passes
        // through to the caller of this handler.
        issued = m_tokens.issue(parsed);
    } catch (const WhiteboardTokenRefusal &) {
        throw HttpError(ApiError::notFound());
    }
    // Every board of this server is in one region.
    const AgoraWhiteboardToken token{issued.appIdentifier, issued.boardUuid,           issued.roomToken,
                                     issued.uid,           wireText(FastRegion::cnHz), issued.writable};
    return jsonResponse(token.toJson());
}

} // namespace server
