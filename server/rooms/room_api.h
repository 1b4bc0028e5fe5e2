#pragma once

#include "http/client_address.h"
#include "http/rate_limiter.h"
#include "options/server_options.h"
#include "rooms/board_page.h"
#include "wire/json/json_read.h"
#include "wire/records/question_snapshot.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

#include <functional>
#include <optional>

namespace server {

class ApiRouter;
class RoomPresence;
class RoomService;

// What a room's snapshot shows of the features built on the rooms.
struct RoomSnapshotParts
{
    // The lecture board's pages with every author aliased: a snapshot names no caller.
    std::function<QList<BoardPage>(const QString &roomId)> lecturePages;
    std::function<std::optional<RoomQuestion>(const QString &roomId)> currentQuestion;
};

// The room operations under /api/v0: health, create, join and snapshot. Rate
// limits and the per-address cap on open rooms count IPv6 clients per /64.
// The member count is the number of members with an open room channel; a join
// answers it with the joining student counted, who is about to connect.
// Clients are counted by ClientAddresses (behind a trusted proxy, by the address it forwards).
class RoomApi
{
public:
    RoomApi(RoomService &rooms, RoomSnapshotParts snapshotParts, const RoomPresence &presence,
            const ServerOptions &options, Clock clock = systemClock());
    RoomApi(const RoomApi &) = delete;
    RoomApi &operator=(const RoomApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    QHttpServerResponse health() const;
    QHttpServerResponse createRoom(const QHttpServerRequest &request);
    QHttpServerResponse joinRoom(const QString &code, const QHttpServerRequest &request);
    QHttpServerResponse roomSnapshot(const QString &roomId);

    // requestBodyObject with this API's parser.
    simdjson::dom::object bodyObject(const QHttpServerRequest &request);
    void checkRate(RateLimiter &limiter, const QHttpServerRequest &request) const;

    RoomService &m_rooms;
    RoomSnapshotParts m_snapshotParts;
    const RoomPresence &m_presence;
    int m_protocolVersion;
    WhiteboardProvider m_whiteboardProvider;
    RateLimiter m_createLimiter;
    RateLimiter m_joinLimiter;
    ClientAddresses m_clientAddresses;
    json::DocumentParser m_parser;
};

} // namespace server
