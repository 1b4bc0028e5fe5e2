#include "channel/channel_connection.h"

#include <QTimer>
#include <QWebSocket>

#include <chrono>

namespace server {
namespace {

constexpr std::chrono::seconds kClosingHandshakeTimeout{5};

} // namespace

void closeSocket(QWebSocket &socket, int closeCode, const QString &reason)
{
    // Application codes 4000-4999 have no enumerator; Qt carries them in the enum all the same.
    socket.close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
    QTimer::singleShot(kClosingHandshakeTimeout, &socket, &QWebSocket::abort);
}

ChannelConnection::ChannelConnection(std::unique_ptr<QWebSocket> socket, ChannelMember member, QObject *parent)
    : QObject(parent)
    , m_socket(std::move(socket))
    , m_member(std::move(member))
{
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &ChannelConnection::decodeFrame);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &ChannelConnection::closed,
            Qt::SingleShotConnection);
}

ChannelConnection::~ChannelConnection() = default;

void ChannelConnection::sendFrame(const QString &frame)
{
    m_socket->sendTextMessage(frame);
}

void ChannelConnection::closeWith(int closeCode, const QString &reason)
{
    closeSocket(*m_socket, closeCode, reason);
}

void ChannelConnection::decodeFrame(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::optional<WsEnvelope> envelope;
    try {
        // Parsed once; the payload stays in the parsed frame for the handlers.
        envelope = m_reader.read(utf8);
    } catch (const json::FormatError &) {
        return; // a malformed frame is dropped; the connection stays up
    }
    emit messageReceived(*envelope, utf8.size());
}

} // namespace server
