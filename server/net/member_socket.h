#pragma once

#include "net/direct_write_gate.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <memory>

class QAbstractSocket;
class QWebSocket;

namespace server {

// Closes the socket with the code and reason, and aborts it when the peer
// does not finish the closing handshake within the time-out.
void closeSocket(QWebSocket &socket, int closeCode, const QString &reason, std::chrono::milliseconds timeout);

// What a member's socket may hold back, and how it ends.
struct MemberSocketLimits
{
    // Waiting and unsent bytes past which the member is closed to rejoin.
    qint64 maxBacklogBytes;
    std::chrono::milliseconds closingTimeout;
    // The close code that tells a member it fell too far behind.
    int tooSlowCloseCode;
};

// The frames of one long message, made only as their turn comes (a board's
// scene cut under the frame cap): each call gives the next frame's UTF-8
// text, an empty one when none is left.
using FrameParts = std::function<QByteArray()>;

// A member's WebSocket and the frames waiting for it, in the thread the
// socket runs in (see SocketThreads): its functions are called in that
// thread, and its signals reach other threads queued.
//
// Frames arrive already in UTF-8, written once for all their receivers, and
// go out as WebSocket text frames of those very bytes: QWebSocket 6.4 can send
// text only from a QString, which it encodes again for every receiver, so the
// frames are written to the socket's transport (the TCP socket the WebSocket
// server made its child, see WebSocketDispatcher) between the WebSocket's own
// whole frames.
//
// Outgoing frames wait in the socket's own backlog and go to the transport
// only while it holds few unsent bytes, so a member that reads slowly holds
// at most one copy of each frame still waiting. A frame with a replace key
// supersedes the waiting frame with the same key (latest wins): that one is
// dropped and the new one joins the end. A member whose backlog (waiting and
// unsent bytes) still passes the limit is closed with the limits' code: it
// rejoins and gets the current state.
//
// While nothing waits here and the transport holds no unsent byte, the
// socket opens its DirectWriteGate, through which the server's thread writes
// small frames into the kernel itself; it shuts the gate for good before it
// closes.
class MemberSocket : public QObject
{
    Q_OBJECT

public:
    // Takes over an open socket (without a parent, its size caps set) as its child.
    MemberSocket(std::unique_ptr<QWebSocket> socket, MemberSocketLimits limits);
    ~MemberSocket() override;

    // Queues the frame (sharing its bytes with other receivers) and sends what the transport takes.
    void send(const QByteArray &frame, const QString &replaceKey = QString());
    // Queues the frames of one long message; they are made one by one as the transport takes them.
    void sendParts(FrameParts parts);
    // Hands every waiting frame to the transport, then closes the socket; later frames are dropped.
    void closeWith(int closeCode, const QString &reason);
    // Cuts the connection at once, dropping what waits: a frame written
    // through the gate was cut short, so nothing more may follow it.
    void cutOff();

    // The gate of the socket's direct writes, for the server's thread.
    const std::shared_ptr<DirectWriteGate> &directWrites() const { return m_directWrites; }

signals:
    void textReceived(const QString &text);
    void binaryReceived();
    // The socket is gone; emitted once.
    void closed();

private:
    struct Pending
    {
        QByteArray frame;
        QString replaceKey;
        FrameParts parts; // set for a long message, whose frame is its next part
    };

    // Hands waiting frames to the transport while its unsent bytes stay under the threshold (all when `all`).
    void sendPending(bool all = false);
    // Writes the next waiting frame (or part) to the transport.
    void writeNext();
    void dropPending(std::list<Pending>::iterator entry);
    void writeTextFrame(const QByteArray &utf8);
    bool isOverBacklog() const;
    // Nothing more is sent: the gate is shut and the waiting frames dropped.
    void stopSending();

    QWebSocket *m_socket;
    QAbstractSocket *m_transport;
    MemberSocketLimits m_limits;
    std::list<Pending> m_pending;
    QHash<QString, std::list<Pending>::iterator> m_pendingByKey;
    qint64 m_pendingBytes = 0; // UTF-8 bytes of the waiting frames
    bool m_closing = false;
    std::shared_ptr<DirectWriteGate> m_directWrites;
};

} // namespace server
