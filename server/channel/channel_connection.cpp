#include "channel/channel_connection.h"

#include <QThread>
#include <QWebSocket>

namespace server {

ChannelConnection::ChannelConnection(std::unique_ptr<QWebSocket> socket, QThread *socketThread, ChannelMember member,
                                     ConnectionLimits limits, QObject *parent)
    : QObject(parent)
    , m_socket(new ChannelSocket(std::move(socket), member.clientId, limits))
    , m_member(std::move(member))
{
    // Queued both ways: the socket's frames and its end arrive in this thread.
    connect(m_socket, &ChannelSocket::messageReceived, this, &ChannelConnection::messageReceived);
    connect(m_socket, &ChannelSocket::closed, this, &ChannelConnection::closed);
    // On the next turn of this thread's loop: calls Qt's WebSocket server
    // queued for the socket before the handshake finished run here first.
    // Calls queued for the socket meanwhile move with it.
    QMetaObject::invokeMethod(
        this, [socket = m_socket, socketThread] { socket->moveToThread(socketThread); }, Qt::QueuedConnection);
}

ChannelConnection::~ChannelConnection()
{
    m_socket->deleteLater();
}

void ChannelConnection::sendFrame(const QString &frame, const QString &replaceKey)
{
    if (m_closing)
        return;
    QMetaObject::invokeMethod(m_socket,
                              [socket = m_socket, frame, replaceKey] { socket->sendFrame(frame, replaceKey); });
}

void ChannelConnection::closeWith(int closeCode, const QString &reason)
{
    if (m_closing)
        return;
    m_closing = true;
    QMetaObject::invokeMethod(m_socket,
                              [socket = m_socket, closeCode, reason] { socket->closeWith(closeCode, reason); });
}

void ChannelConnection::releaseIdleMemory(std::function<void()> then)
{
    QMetaObject::invokeMethod(m_socket, [socket = m_socket, then = std::move(then)] {
        socket->releaseIdleMemory();
        then();
    });
}

} // namespace server
