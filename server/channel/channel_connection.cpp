/*
 * Joins a member's socket link and frame decoder to an object in the server's thread, passing
 * outgoing frames down to the link and bringing messages and the socket's end back as signals.
 */
#include "channel/channel_connection.h"

#include <QThread>
#include <QWebSocket>

namespace server {

ChannelConnection::ChannelConnection(std::unique_ptr<QWebSocket> socket, QThread *socketThread, ChannelMember member,
                                     MemberSocketLimits limits, QObject *parent)
    : QObject(parent)
    , m_link(std::move(socket), socketThread, limits)
    , m_decoder(new ChannelFrameDecoder(*m_link.socket(), member.clientId))
    , m_member(std::move(member))
{
    // Queued: the socket's frames and its end arrive in this thread.
    connect(m_decoder, &ChannelFrameDecoder::messageReceived, this, &ChannelConnection::messageReceived);
    connect(m_link.socket(), &MemberSocket::closed, this, &ChannelConnection::closed);
}

void ChannelConnection::sendFrame(const QByteArray &frame, const QString &replaceKey)
{
    m_link.send(frame, replaceKey);
}

void ChannelConnection::closeWith(int closeCode, const QString &reason)
{
    m_link.closeWith(closeCode, reason);
}

void ChannelConnection::releaseIdleMemory(std::function<void()> then)
{
    // The task captures the decoder rather than this, because it runs outside this object's
    // thread.
    m_link.inSocketThread([decoder = m_decoder, then = std::move(then)] {
        decoder->releaseIdleMemory();
        then();
    });
}

} // namespace server
