#pragma once

#include "http/client_address.h"
#include "http/rate_limiter.h"
#include "options/server_options.h"
#include "wire/json/json_read.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace server {

class ApiRouter;
class BoardMessages;
class BoardRoomService;
class BoardService;
class LessonService;
class RoomPresence;
class RoomService;
class WhiteboardTokenService;

// The room operations under /api/v0: health, create, join, snapshot, and the
// teacher's whiteboard commands (a student's answer pages, which that student
// may read too, their clear, which also empties the student's interactive
// answer board, and collaboration on the lecture board). Rate
// limits and the per-address cap on open rooms count IPv6 clients per /64.
// The member count is the number of members with an open room channel; a join
// answers it with the joining student counted, who is about to connect.
// Clients are counted by ClientAddresses (behind a trusted proxy, by the address it forwards).
class RestApi
{
public:
    RestApi(RoomService &rooms, BoardService &boards, const LessonService &lessons,
            WhiteboardTokenService &whiteboardTokens, BoardRoomService &boardRooms, const BoardMessages &boardMessages,
            const RoomPresence &presence, const ServerOptions &options, Clock clock = systemClock());
    RestApi(const RestApi &) = delete;
    RestApi &operator=(const RestApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    QHttpServerResponse health() const;
    QHttpServerResponse createRoom(const QHttpServerRequest &request);
    QHttpServerResponse joinRoom(const QString &code, const QHttpServerRequest &request);
    QHttpServerResponse roomSnapshot(const QString &roomId);
    QHttpServerResponse studentWhiteboardPage(const QString &roomId, const QString &studentClientId,
                                              const QHttpServerRequest &request);
    QHttpServerResponse clearStudentWhiteboard(const QString &roomId, const QString &studentClientId,
                                               const QHttpServerRequest &request);
    QHttpServerResponse setCollaboration(const QString &roomId, const QHttpServerRequest &request);

    // requestBodyObject with this API's parser.
    simdjson::dom::object bodyObject(const QHttpServerRequest &request);
    void checkRate(RateLimiter &limiter, const QHttpServerRequest &request) const;

    RoomService &m_rooms;
    BoardService &m_boards;
    WhiteboardTokenService &m_whiteboardTokens;
    BoardRoomService &m_boardRooms;
    const LessonService &m_lessons;
    const BoardMessages &m_boardMessages;
    const RoomPresence &m_presence;
    int m_protocolVersion;
    WhiteboardProvider m_whiteboardProvider;
    RateLimiter m_createLimiter;
    RateLimiter m_joinLimiter;
    ClientAddresses m_clientAddresses;
    json::DocumentParser m_parser;
};

} // namespace server
