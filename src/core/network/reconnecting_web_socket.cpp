#include "core/network/reconnecting_web_socket.h"

#include "core/detached_task.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWebSocket>

#include <algorithm>
#include <coroutine>
#include <utility>
#include <vector>

namespace {

// Reconnections scheduled after a loss before giving up.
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
        closed, // the connection has ended or the socket is destroyed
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
            m_connections.push_back(QObject::connect(socket, &QWebSocket::connected, socket, [this] { settle(true); }));
            m_connections.push_back(
                QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, fail));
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
    Awaiter operator co_await() &noexcept { return Awaiter{this}; }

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

// Whether the server refused the handshake with 503 Service Unavailable. Qt
// 6.4's QWebSocket shows the status only in its error text ("Unhandled http
// status code: 503 (Service Unavailable)", the number untranslated), once
// the handshake has ended.
bool refusedWith503(const QWebSocket &socket)
{
    static const QRegularExpression status(QStringLiteral("\\b503\\b"));
    return status.match(socket.errorString()).hasMatch();
}

} // namespace

ReconnectingWebSocket::ReconnectingWebSocket(QUrl url, Timing timing, quint64 maxMessageBytes, QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_timing(timing)
    , m_maxMessageBytes(maxMessageBytes)
{
    m_heartbeatTimer.setInterval(m_timing.heartbeatInterval);
    QObject::connect(&m_heartbeatTimer, &QTimer::timeout, this, &ReconnectingWebSocket::heartbeatDue);
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this,
                     [this] { startDetached(connectInternal(WsConnectionState::reconnecting)); });
}

QCoro::Task<> ReconnectingWebSocket::connect()
{
    if (m_channel || m_pendingChannel)
        co_return;
    co_await connectInternal(m_reconnectAttempts == 0 ? WsConnectionState::connecting
                                                      : WsConnectionState::reconnecting);
}

QCoro::Task<> ReconnectingWebSocket::retry()
{
    const bool waiting = m_state == WsConnectionState::failed || m_reconnectTimer.isActive();
    if (m_channel || m_pendingChannel || !waiting)
        co_return;
    m_reconnectAttempts = 0;
    m_askedToWaitSince.reset();
    co_await connectInternal(WsConnectionState::reconnecting);
}

void ReconnectingWebSocket::sendText(const QString &text)
{
    if (!m_channel)
        return;
    m_channel->sendTextMessage(text);
    // Into the kernel now, as far as it takes it: the socket otherwise writes one
    // block each time the event loop finds it writable, and a page of a megabyte
    // then waits behind every frame the loop reads meanwhile.
    m_channel->flush();
}

QCoro::Task<> ReconnectingWebSocket::disconnect()
{
    m_reconnectTimer.stop();
    m_heartbeatTimer.stop();
    // A later connect() starts a fresh back-off.
    m_reconnectAttempts = 0;
    m_askedToWaitSince.reset();
    abandonPendingAttempt();
    if (const QPointer<QWebSocket> channel = std::exchange(m_channel, nullptr)) {
        QObject::disconnect(channel, nullptr, this, nullptr);
        const QPointer<ReconnectingWebSocket> self(this);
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

void ReconnectingWebSocket::dispose()
{
    startDetached(disconnect());
    m_connectionState.close();
}

QCoro::Task<> ReconnectingWebSocket::connectInternal(WsConnectionState announced)
{
    m_reconnectTimer.stop();
    setState(announced);
    QWebSocket *const socket = createSocket();
    m_pendingChannel = socket;
    const QPointer<ReconnectingWebSocket> self(this);
    SocketWait handshake(socket, SocketWait::Until::handshakeEnds);
    socket->open(m_url);
    const bool succeeded = co_await handshake;
    // Gone, or abandoned by disconnect(), which has already aborted the socket.
    if (!self || m_pendingChannel != socket)
        co_return;
    m_pendingChannel = nullptr;
    if (!succeeded) {
        const bool askedToWait = refusedWith503(*socket);
        socket->deleteLater();
        handleDisconnect(askedToWait);
        co_return;
    }
    m_channel = socket;
    m_reconnectAttempts = 0;
    m_askedToWaitSince.reset();
    setState(WsConnectionState::connected);
    m_heartbeatTimer.start();
    listenTo(socket);
    // Still inside the handshake's signal: no frame of this connection has been read yet.
    emit opened();
}

QWebSocket *ReconnectingWebSocket::createSocket()
{
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(m_maxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(m_maxMessageBytes);
    return socket;
}

void ReconnectingWebSocket::listenTo(QWebSocket *channel)
{
    QObject::connect(channel, &QWebSocket::textMessageReceived, this, &ReconnectingWebSocket::textMessageReceived);
    QObject::connect(channel, &QWebSocket::binaryMessageReceived, this, &ReconnectingWebSocket::binaryMessageReceived);
    QObject::connect(channel, &QWebSocket::disconnected, this, [this, channel] { onChannelLost(channel); });
    QObject::connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, channel] { onChannelLost(channel); });
}

void ReconnectingWebSocket::onChannelLost(QWebSocket *channel)
{
    if (channel != m_channel)
        return;
    QObject::disconnect(channel, nullptr, this, nullptr);
    m_channel = nullptr;
    channel->deleteLater();
    handleDisconnect();
}

void ReconnectingWebSocket::handleDisconnect(bool askedToWait)
{
    m_heartbeatTimer.stop();
    const auto now = std::chrono::steady_clock::now();
    if (askedToWait && !m_askedToWaitSince)
        m_askedToWaitSince = now;
    const bool patient = askedToWait && now - *m_askedToWaitSince < m_timing.tryAgainPatience;
    if (m_reconnectAttempts >= kMaxReconnectAttempts && !patient) {
        setState(WsConnectionState::failed);
        return;
    }
    // A handshake refused with 503 (Retry-After: 1) is the server asking to be
    // asked again shortly, not a failure to back off from.
    const int step = askedToWait ? 0 : std::min(m_reconnectAttempts, kMaxReconnectAttempts - 1);
    const auto delay = m_timing.firstReconnectDelay * std::min(1 << step, kMaxDelayFactor);
    m_reconnectAttempts = std::min(m_reconnectAttempts + 1, kMaxReconnectAttempts);
    setState(WsConnectionState::reconnecting);
    m_reconnectTimer.start(delay);
}

void ReconnectingWebSocket::abandonPendingAttempt()
{
    // Cleared first: aborting resumes the attempt, which must find itself abandoned.
    if (QWebSocket *const pending = std::exchange(m_pendingChannel, nullptr)) {
        pending->abort();
        pending->deleteLater();
    }
}

void ReconnectingWebSocket::setState(WsConnectionState state)
{
    m_state = state;
    m_connectionState.add(state);
}
