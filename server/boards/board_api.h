#pragma once

#include "options/server_options.h"
#include "wire/json/json_read.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace server {

class ApiRouter;
class BoardBroadcasts;
class BoardRoomService;
class BoardService;
class RoomService;
class WhiteboardTokenService;

// The teacher's whiteboard commands under /api/v0/rooms/{id}: a student's
// answer pages, which that student may read too, their clear, which also
// empties the student's interactive answer board, and collaboration on the
// lecture board.
class BoardApi
{
public:
    BoardApi(RoomService &rooms, BoardService &boards, WhiteboardTokenService &whiteboardTokens,
             BoardRoomService &boardRooms, const BoardBroadcasts &broadcasts, const ServerOptions &options);
    BoardApi(const BoardApi &) = delete;
    BoardApi &operator=(const BoardApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    QHttpServerResponse studentWhiteboardPage(const QString &roomId, const QString &studentClientId,
                                              const QHttpServerRequest &request);
    QHttpServerResponse clearStudentWhiteboard(const QString &roomId, const QString &studentClientId,
                                               const QHttpServerRequest &request);
    QHttpServerResponse setCollaboration(const QString &roomId, const QHttpServerRequest &request);

    // requestBodyObject with this API's parser.
    simdjson::dom::object bodyObject(const QHttpServerRequest &request);

    RoomService &m_rooms;
    BoardService &m_boards;
    WhiteboardTokenService &m_whiteboardTokens;
    BoardRoomService &m_boardRooms;
    const BoardBroadcasts &m_broadcasts;
    json::DocumentParser m_parser;
};

} // namespace server
