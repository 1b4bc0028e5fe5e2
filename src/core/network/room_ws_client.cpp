#include "core/network/room_ws_client.h"

#include "core/detached_task.h"
#include "wire/json/json_write.h"
#include "core/uncaught_error.h"

#include <QDateTime>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace {

// Reconnections scheduled after a loss before the client gives up.
constexpr int kMaxReconnectAttempts = 4;
// Longest reconnection delay, in multiples of the first one.
constexpr int kMaxDelayFactor = 8;
// How long disconnect() waits for the server to answer the close before aborting.
constexpr auto kCloseGrace = std::chrono::seconds(2);

// Awaits the outcome of a socket, listening from construction on so that a
// signal emitted synchronously by open() or close() is not missed. Resumes the
// awaiting coroutine from inside the signal, so that frames processed right
// after the handshake find the channel's listeners in place.
class SocketWait
{
public:
    enum class Until {
        handshakeEnds, // true once connected; false on an error, an end or destruction
        closed,        // the connection has ended or the socket is destroyed
    };

    SocketWait(QWebSocket *socket, Until until)
    {
        if (until == Until::closed && socket->state() == QAbstractSocket::UnconnectedState) {
            m_settled = true;
            return;
        }
        const auto fail = [this] { settle(false); };
        m_connections.push_back(QObject::connect(socket, &QWebSocket::disconnected, socket, fail));
        m_connections.push_back(QObject::connect(socket, &QObject::destroyed, socket, fail));
        if (until == Until::handshakeEnds) {
            m_connections.push_back(
                QObject::connect(socket, &QWebSocket::connected, socket, [this] { settle(true); }));
            m_connections.push_back(QObject::connect(
                socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, fail));
        }
    }
    ~SocketWait() { stopListening(); }
    SocketWait(const SocketWait &) = delete;
    SocketWait &operator=(const SocketWait &) = delete;

    struct Awaiter
    {
        SocketWait *wait;
        bool await_ready() const noexcept { return wait->m_settled; }
        void await_suspend(std::coroutine_handle<> awaiter) noexcept { wait->m_awaiter = awaiter; }
        bool await_resume() const noexcept { return wait->m_connected; }
    };
    Awaiter operator co_await() & noexcept { return Awaiter{this}; }

private:
    void settle(bool connected)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_connected = connected;
        stopListening();
        // Last: the coroutine may finish and free this object.
        if (const auto awaiter = std::exchange(m_awaiter, {}))
            awaiter.resume();
    }

    void stopListening()
    {
        for (const auto &connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
    }

    std::vector<QMetaObject::Connection> m_connections;
    std::coroutine_handle<> m_awaiter;
    bool m_settled = false;
    bool m_connected = false;
};

} // namespace

RoomWsClient::RoomWsClient(QString clientId, WhiteboardRole role, QString wsUrl, QObject *parent)
    : RoomWsClient(std::move(clientId), role, std::move(wsUrl), Timing(), parent)
{
}

RoomWsClient::RoomWsClient(QString clientId, WhiteboardRole role, QString wsUrl, Timing timing,
                           QObject *parent)
    : QObject(parent),
      m_clientId(std::move(clientId)),
      m_role(role),
      m_wsUrl(std::move(wsUrl)),
      m_timing(timing)
{
    m_heartbeatTimer.setInterval(m_timing.heartbeatInterval);
    QObject::connect(&m_heartbeatTimer, &QTimer::timeout, this,
                     [this] { send(QStringLiteral("heartbeat"), json::Value()); });
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this,
                     [this] { startDetached(connectInternal()); });
}

QCoro::Task<> RoomWsClient::connect()
{
    if (m_channel || m_pendingChannel)
        co_return;
    co_await connectInternal();
}

void RoomWsClient::send(const QString &type, const json::Value &payload)
{
    if (!m_channel)
        return;
    const QByteArray text = WsEnvelope(type, payload).toJson(QDateTime::currentMSecsSinceEpoch());
    m_channel->sendTextMessage(QString::fromUtf8(text));
}

void RoomWsClient::sendPayloadText(const QString &type, const QByteArray &payloadJson)
{
    if (!m_channel)
        return;
    const QByteArray text = WsEnvelope::toJson(
        type, json::bytesView(payloadJson),
        QDateTime::currentMSecsSinceEpoch());
    m_channel->sendTextMessage(QString::fromUtf8(text));
}

QCoro::Task<> RoomWsClient::disconnect()
{
    m_reconnectTimer.stop();
    m_heartbeatTimer.stop();
    abandonPendingAttempt();
    if (const QPointer<QWebSocket> channel = std::exchange(m_channel, nullptr)) {
        QObject::disconnect(channel, nullptr, this, nullptr);
        const QPointer<RoomWsClient> self(this);
        SocketWait closed(channel, SocketWait::Until::closed);
        channel->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("client closed"));
        QTimer::singleShot(kCloseGrace, channel, [socket = channel.data()] { socket->abort(); });
        co_await closed;
        if (channel) {
            channel->abort();
            channel->deleteLater();
        }
        if (!self)
            co_return;
    }
    setState(WsConnectionState::disconnected);
}

void RoomWsClient::dispose()
{
    startDetached(disconnect());
    m_messages.close();
    m_connectionState.close();
}

QCoro::Task<> RoomWsClient::connectInternal()
{
    m_reconnectTimer.stop();
    setState(m_reconnectAttempts == 0 ? WsConnectionState::connecting
                                      : WsConnectionState::reconnecting);
    QWebSocket *const socket = createSocket();
    m_pendingChannel = socket;
    const QPointer<RoomWsClient> self(this);
    SocketWait handshake(socket, SocketWait::Until::handshakeEnds);
    socket->open(connectionUrl());
    const bool opened = co_await handshake;
    // Gone, or abandoned by disconnect(), which has already aborted the socket.
    if (!self || m_pendingChannel != socket)
        co_return;
    m_pendingChannel = nullptr;
    if (!opened) {
        socket->deleteLater();
        handleDisconnect();
        co_return;
    }
    m_channel = socket;
    m_reconnectAttempts = 0;
    setState(WsConnectionState::connected);
    m_heartbeatTimer.start();
    listenTo(socket);
}

QUrl RoomWsClient::connectionUrl() const
{
    // The query is replaced by exactly these two parameters, in this order; the
    // client id is fully percent-encoded so that it cannot add parameters.
    QUrl url(m_wsUrl);
    url.setQuery(QStringLiteral("client_id=")
                 + QString::fromLatin1(QUrl::toPercentEncoding(m_clientId))
                 + QStringLiteral("&role=") + whiteboardRoleToWire(m_role));
    return url;
}

QWebSocket *RoomWsClient::createSocket()
{
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(json::kMaxDocumentBytes);
    socket->setMaxAllowedIncomingFrameSize(json::kMaxDocumentBytes);
    return socket;
}

void RoomWsClient::listenTo(QWebSocket *channel)
{
    // Binary frames are not listened to: they are dropped.
    QObject::connect(channel, &QWebSocket::textMessageReceived, this,
                     &RoomWsClient::onTextMessage);
    QObject::connect(channel, &QWebSocket::disconnected, this,
                     [this, channel] { onChannelLost(channel); });
    QObject::connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, channel] { onChannelLost(channel); });
}

void RoomWsClient::onChannelLost(QWebSocket *channel)
{
    if (channel != m_channel)
        return;
    QObject::disconnect(channel, nullptr, this, nullptr);
    m_channel = nullptr;
    channel->deleteLater();
    handleDisconnect();
}

void RoomWsClient::handleDisconnect()
{
    m_heartbeatTimer.stop();
    if (m_reconnectAttempts >= kMaxReconnectAttempts) {
        setState(WsConnectionState::failed);
        return;
    }
    const auto delay = m_timing.firstReconnectDelay
        * std::min(1 << m_reconnectAttempts, kMaxDelayFactor);
    ++m_reconnectAttempts;
    setState(WsConnectionState::reconnecting);
    m_reconnectTimer.start(delay);
}

void RoomWsClient::abandonPendingAttempt()
{
    // Cleared first: aborting resumes the attempt, which must find itself abandoned.
    if (QWebSocket *const pending = std::exchange(m_pendingChannel, nullptr)) {
        pending->abort();
        pending->deleteLater();
    }
}

void RoomWsClient::onTextMessage(const QString &text)
{
    try {
        m_messages.add(m_frameReader.read(text.toUtf8()));
    } catch (const json::FormatError &) {
        // Malformed frames are dropped one by one; the connection stays up.
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

void RoomWsClient::setState(WsConnectionState state)
{
    m_state = state;
    m_connectionState.add(state);
}
