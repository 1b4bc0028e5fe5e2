#pragma once

#include "channel/channel_frame_decoder.h"
#include "net/member_link.h"
#include "rooms/room_service.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QThread;
class QWebSocket;

namespace server {

// The open room channel of one admitted member, in the server's thread. Its
// socket runs, and decodes the member's frames, in a thread of the socket
// threads (see MemberSocket and ChannelFrameDecoder).
class ChannelConnection : public QObject
{
    Q_OBJECT

public:
    // Takes over an open socket without a parent (its size cap already set) and moves it to `socketThread`.
    ChannelConnection(std::unique_ptr<QWebSocket> socket, QThread *socketThread, ChannelMember member,
                      MemberSocketLimits limits, QObject *parent = nullptr);

    const ChannelMember &member() const { return m_member; }

    // Queues the frame (sharing its bytes with other receivers) for the member.
    void sendFrame(const QByteArray &frame, const QString &replaceKey = QString());
    // Sends every frame queued so far, then closes the socket; later frames are dropped.
    void closeWith(int closeCode, const QString &reason);
    // Frees the socket's idle frame buffers in its thread, then calls `then` there.
    void releaseIdleMemory(std::function<void()> then);

signals:
    void messageReceived(const ChannelMessage &message);
    // The socket is gone; emitted once.
    void closed();

private:
    MemberLink m_link;
    ChannelFrameDecoder *m_decoder; // a child of the socket, in its thread
    ChannelMember m_member;
};

} // namespace server
