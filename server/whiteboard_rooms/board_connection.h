#pragma once

#include "net/member_link.h"
#include "wire/board/board_errors.h"
#include "wire/board/board_frame_reader.h"
#include "wire/records/board_limits.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class QWebSocket;

namespace server {

// Who a joined connection is in its board room, and what it may do there:
// learnt from its token at the join, and kept current by the board service
// (a collaboration switched off takes a student's right on the lecture
// board). Whether the member presents the board never changes.
struct BoardMember
{
    QString boardUuid;
    QString roomId;
    QString uid;
    bool writable = false;
    // The room's teacher, whose right no collaboration switch takes.
    bool teacher = false;
    bool presenter = false;
};

struct BoardConnectionSettings
{
    std::chrono::milliseconds joinTimeout;
    std::chrono::milliseconds idleTimeout;
    std::chrono::milliseconds closingTimeout;
    // Frames queued and unsent past which a member is closed to rejoin.
    qint64 maxBacklogBytes;
};

// One WebSocket of the board-room protocol, in the server's thread, its
// socket in a socket thread (see MemberSocket): decodes its text frames (a
// frame over the frame cap, a binary frame or one that is not a frame of the
// protocol is answered with an error and dropped; the socket closes a message
// over the hard cap with 1009), closes it when no valid join arrives in time
// (4408) or when it stays silent too long (1001), and sends it frames.
//
// A scene is queued as its elements and cut into frames under the frame cap
// only when its turn comes, so a large scene costs no copy per member. A
// member whose waiting frames and unsent bytes pass the limit is closed
// (board_close_codes::tooSlow) and rejoins.
class BoardConnection : public QObject
{
    Q_OBJECT

public:
    // Handles one decoded frame; may throw BoardRefusal to answer it, and
    // any other exception closes the connection (1011).
    using FrameHandler = std::function<void(BoardConnection &connection, MemberFrame frame)>;

    BoardConnection(std::unique_ptr<QWebSocket> socket, QThread *socketThread, BoardConnectionSettings settings,
                    FrameHandler onFrame, QObject *parent = nullptr);

    bool isJoined() const { return m_member.has_value(); }
    const BoardMember &member() const { return *m_member; }
    void setMember(BoardMember member);
    // Takes the write right for the rest of the connection.
    void revokeWriteRight() { m_member->writable = false; }

    // Queues the frame (sharing its bytes with other receivers).
    void send(const QByteArray &frame);
    // Queues the scene frames that hold these elements (elementJson() texts).
    void sendScene(std::vector<QByteArray> elements);
    // Answers one refused frame; closes the connection when the refusal says so.
    void refuse(const BoardRefusal &refusal);
    // Hands every waiting frame to the socket, then closes it; later frames are dropped.
    void closeWith(int closeCode, const QString &reason);

signals:
    // The socket is gone; emitted once.
    void closed();

private:
    void receiveText(const QString &text);
    void receiveBinary();

    MemberLink m_link;
    FrameHandler m_onFrame;
    BoardFrameReader m_reader{board_limits::kHardFrameBytes};
    std::optional<BoardMember> m_member;
    QTimer m_joinTimer;
    QTimer m_idleTimer;
};

} // namespace server
