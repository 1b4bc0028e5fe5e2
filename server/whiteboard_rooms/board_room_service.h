#pragma once

#include "net/socket_threads.h"
#include "net/write_budget.h"
#include "time/clock.h"
#include "whiteboard_rooms/board_connection.h"
#include "whiteboard_rooms/board_scene.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <memory>

class QWebSocket;

namespace server {

class BoardImageRepository;
class BoardRoomRepository;
class RoomService;
class WebSocketDispatcher;
class WhiteboardTokenService;

struct BoardRoomSettings
{
    BoardConnectionSettings connection;
    // The log is folded into the snapshot when it passes maxLoggedOps, down to keptLoggedOps.
    int maxLoggedOps = 5000;
    int keptLoggedOps = 2500;
};

// The interactive-whiteboard room service at "/api/v0/whiteboard/ws": one
// board room per board uuid the token service issued, joined by connections
// that present a valid token in their first frame. A board is loaded from
// storage when its first member joins and dropped when its last one leaves.
// Each accepted operation is stored (one transaction) before it is
// acknowledged and sent to the other members, in the same event-loop turn.
// Live strokes and laser positions are relayed and never stored. The write
// right is learnt from the token at the join and held with the connection;
// the token service's word that collaboration was switched off takes it from
// the students of the lecture board at once, and a room's end closes its
// boards, so neither waits for storage at a write.
// The presenter's view is relayed and kept in memory with the loaded board,
// for later joins.
class BoardRoomService : public QObject
{
    Q_OBJECT

public:
    // The members' sockets run in `socketThreads`, which outlive this service.
    BoardRoomService(WhiteboardTokenService &tokens, RoomService &rooms, BoardRoomRepository &boards,
                     const BoardImageRepository &images, SocketThreads &socketThreads, BoardRoomSettings settings = {},
                     Clock clock = systemClock(), QObject *parent = nullptr);
    ~BoardRoomService() override;

    void registerOn(WebSocketDispatcher &dispatcher);

    // Empties a board (the service's reset operation) and tells its members;
    // a board never written is left alone.
    void resetBoard(const QString &roomId, const QString &boardUuid);

private:
    struct Room
    {
        QString roomId;
        BoardScene scene;
        QList<BoardConnection *> members;
        // The presenter's latest view as relayed, or empty.
        QByteArray view;
    };

    void accept(std::unique_ptr<QWebSocket> socket);
    void handleFrame(BoardConnection &connection, MemberFrame frame);
    void join(BoardConnection &connection, const board_frame::Join &frame);
    void handleOp(BoardConnection &connection, Room &room, board_frame::Op frame);
    void handleView(BoardConnection &connection, Room &room, board_frame::View frame);
    // Whether a refused live, laser or view frame is answered: a member
    // sending them many times a second hears of it at most once a second.
    bool answersRefusal(const BoardMember &member);
    // Relays a live chunk or laser position within the sender's budget.
    void relay(BoardConnection &connection, Room &room, WriteBudget &budget, const QByteArray &frame);
    void broadcast(const Room &room, const QByteArray &frame, const BoardConnection *except = nullptr) const;
    void foldIfLong(Room &room, const QString &boardUuid);
    Room &loadRoom(const QString &boardUuid, const QString &roomId);
    void handleClosed(BoardConnection *connection);
    void closeRooms(const QString &roomId);
    // The students of the board lost their write right.
    void revokeStudentWrites(const QString &boardUuid);

    WhiteboardTokenService &m_tokens;
    int m_writeRevokedListener = 0;
    RoomService &m_rooms;
    int m_roomEndedListener = 0;
    BoardRoomRepository &m_boards;
    const BoardImageRepository &m_images;
    SocketThreads &m_socketThreads;
    BoardRoomSettings m_settings;
    QHash<QString, std::shared_ptr<Room>> m_loaded;
    // Per member of a board: operations, live chunks, laser positions, views,
    // and answers to refused live, laser and view frames.
    WriteBudget m_opBudget;
    WriteBudget m_liveBudget;
    WriteBudget m_laserBudget;
    WriteBudget m_viewBudget;
    WriteBudget m_refusalNotices;
};

} // namespace server
