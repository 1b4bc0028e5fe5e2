#pragma once

#include "core/models/json_read.h"
#include "http/rate_limiter.h"
#include "options/server_options.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace server {

class ApiRouter;
class RoomPresence;
class RoomService;

// The room operations under /api/v0: health, create, join and snapshot.
// "member_count" is the number of members with an open room channel; a join
// answers it with the joining student counted, who is about to connect.
class RestApi
{
public:
    RestApi(RoomService &rooms, const RoomPresence &presence, const ServerOptions &options,
            Clock clock = systemClock());
    RestApi(const RestApi &) = delete;
    RestApi &operator=(const RestApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    QHttpServerResponse health() const;
    QHttpServerResponse createRoom(const QHttpServerRequest &request);
    QHttpServerResponse joinRoom(const QString &code, const QHttpServerRequest &request);
    QHttpServerResponse roomSnapshot(const QString &roomId);

    // The body as a JSON object; an empty body counts as {}. Throws json::FormatError.
    simdjson::dom::object bodyObject(const QHttpServerRequest &request);
    static void checkRate(RateLimiter &limiter, const QHttpServerRequest &request);

    RoomService &m_rooms;
    const RoomPresence &m_presence;
    int m_protocolVersion;
    WhiteboardProvider m_whiteboardProvider;
    RateLimiter m_createLimiter;
    RateLimiter m_joinLimiter;
    json::DocumentParser m_parser;
};

} // namespace server
