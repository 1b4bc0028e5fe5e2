#pragma once

#include "boards/prepared_strokes.h"
#include "wire/records/ws_envelope.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <list>
#include <memory>
#include <optional>

class QWebSocket;

namespace server {

// Closes the socket with the code and reason, and aborts it when the peer
// does not finish the closing handshake within the time-out.
void closeSocket(QWebSocket &socket, int closeCode, const QString &reason, std::chrono::milliseconds timeout);

// What a member's connection may hold back, and how long its closing may take.
struct ConnectionLimits
{
    qint64 maxBacklogBytes;
    std::chrono::milliseconds closingTimeout;
};

// A member's message as its socket thread decoded it.
struct ChannelMessage
{
    WsEnvelope envelope;
    qsizetype frameBytes; // the size of the frame's UTF-8 text
    // A stroke page's strokes, ready to store: for "student_wb_snapshot" and "wb_snapshot".
    std::optional<AnswerStrokes> answerStrokes;
    std::optional<LectureStrokes> lectureStrokes;
};

// A member's WebSocket and the frames waiting for it, in the thread the
// socket runs in: its functions are called in that thread, and its signals
// reach other threads queued.
//
// Decodes the member's text frames into envelopes, and prepares stroke pages'
// strokes (see prepared_strokes.h). Frames that are not JSON
// objects of the envelope's form (WsEnvelope) and binary frames
// are dropped; the socket's size cap closes the connection on an oversized
// message.
//
// Outgoing frames wait in the socket's own backlog and go to the socket
// only while the socket holds few unsent bytes, so a member that reads slowly
// holds at most one copy of each frame still waiting. A frame with a replace
// key supersedes the waiting frame with the same key (latest wins): that one is
// dropped and the new one joins the end, so what the member receives is always
// the server's events in their order, less the superseded ones. A member whose
// backlog (waiting and unsent bytes) still passes the limit is closed with
// close_codes::tooSlow: it rejoins and gets the current state in "room_joined".
class ChannelSocket : public QObject
{
    Q_OBJECT

public:
    // Takes over an open socket (without a parent) as its child; the member has that client id.
    ChannelSocket(std::unique_ptr<QWebSocket> socket, QString clientId, ConnectionLimits limits);
    ~ChannelSocket() override;

    // Queues the frame (sharing its text with other receivers) and sends what the socket takes.
    void sendFrame(const QString &frame, const QString &replaceKey);
    // Hands every waiting frame to the socket, then closes it; later frames are dropped.
    void closeWith(int closeCode, const QString &reason);
    // Frees the frame reader's idle parsers and buffer (see WsFrameReader),
    // and the buffers that found the last stroke page's records.
    void releaseIdleMemory()
    {
        m_reader.releaseIdleMemory();
        m_strokeTexts.releaseIdleMemory();
    }

signals:
    void messageReceived(const ChannelMessage &message);
    // The socket is gone; emitted once.
    void closed();

private:
    struct Pending
    {
        QString frame;
        QString replaceKey;
    };

    void decodeFrame(const QString &text);
    // Hands waiting frames to the socket while its unsent bytes stay under the threshold (all when `all`).
    void sendPending(bool all = false);
    void dropPending(std::list<Pending>::iterator entry);

    QWebSocket *m_socket;
    QString m_clientId;
    WsFrameReader m_reader;
    SentStrokeTexts m_strokeTexts;
    ConnectionLimits m_limits;
    std::list<Pending> m_pending;
    QHash<QString, std::list<Pending>::iterator> m_pendingByKey;
    qint64 m_pendingBytes = 0; // UTF-16 code units of the waiting frames: their UTF-8 size for ASCII JSON
    bool m_closing = false;
};

} // namespace server
