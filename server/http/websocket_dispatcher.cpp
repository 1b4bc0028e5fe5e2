#include "http/websocket_dispatcher.h"

#include "http/api_error.h"

#include <QHttpServer>
#include <QHttpServerRouterRule>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

namespace server {
namespace {

// A request without the header yields an empty value and does not count as an upgrade. Case is
// ignored, so "WebSocket" matches too.
bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    return request.value(QByteArrayLiteral("upgrade")).compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive)
        == 0;
}

// Takes the requests whose path a registration matches. Its handler lets an
// upgrade through by writing nothing: the socket then arrives through
// QHttpServer::newWebSocketConnection.
class WebSocketPathRule : public QHttpServerRouterRule
{
public:
    // The "/" only satisfies the base class; matches() is overridden and decides by the
    // registrations instead.
    WebSocketPathRule(const WebSocketDispatcher *dispatcher, RouterHandler handler)
        : QHttpServerRouterRule(QStringLiteral("/"), std::move(handler))
        , m_dispatcher(dispatcher)
    {
    }

protected:
    bool matches(const QHttpServerRequest &request, QRegularExpressionMatch *) const override
    {
        return m_dispatcher->isWebSocketPath(request.url().path(QUrl::FullyDecoded));
    }

private:
    // Not owned. The server keeps the rule, so the dispatcher has to stay alive while requests are
    // being routed.
    const WebSocketDispatcher *m_dispatcher;
};

// Qt's HTTP server leaves the TCP socket of an upgraded connection a child of
// the listening server, out of the WebSocket's reach. Made the WebSocket's
// child, it goes wherever the WebSocket goes: with it to another thread, and
// with it when it is deleted. Its frames go out as they are written, not held
// back until the peer acknowledges the previous ones (Nagle's algorithm), as
// a client's WebSocket does.
void adoptTransport(QWebSocket &socket, const QList<QTcpServer *> &listeners)
{
    for (QTcpServer *listener : listeners) {
        for (QTcpSocket *transport : listener->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) {
            if (transport->peerPort() == socket.peerPort() && transport->localPort() == socket.localPort()
                && transport->peerAddress() == socket.peerAddress()) {
                transport->setParent(&socket);
                transport->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                return;
            }
        }
    }
}

} // namespace

WebSocketDispatcher::WebSocketDispatcher(QHttpServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    server.route<WebSocketPathRule>(this, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        if (!isWebSocketUpgrade(request)) {
            errorResponse(ApiError::badRequest(QStringLiteral("该地址只接受 WebSocket 连接")))
                .write(std::move(responder));
        } else if (const std::optional<ApiError> refused = gateRefusal(request.url().path(QUrl::FullyDecoded))) {
            errorResponse(*refused).write(std::move(responder));
        }
    });
    connect(&server, &QHttpServer::newWebSocketConnection, this, &WebSocketDispatcher::dispatchPending);
}

WebSocketDispatcher::~WebSocketDispatcher() = default;

void WebSocketDispatcher::addPath(PathMatcher matches, Handler handler, Gate gate)
{
    m_registrations.push_back(Registration{std::move(matches), std::move(handler), std::move(gate)});
}

std::optional<ApiError> WebSocketDispatcher::gateRefusal(const QString &path) const
{
    const Registration *registration = find(path);
    return registration && registration->gate ? registration->gate(path) : std::nullopt;
}

// The pointer refers into the vector, so it holds only until the next addPath, which may move the
// elements.
const WebSocketDispatcher::Registration *WebSocketDispatcher::find(const QString &path) const
{
    for (const Registration &registration : m_registrations) {
        if (registration.matches(path))
            return &registration;
    }
    return nullptr;
}

void WebSocketDispatcher::dispatchPending()
{
    while (m_server.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_server.nextPendingWebSocketConnection();
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        adoptTransport(*socket, m_server.servers());
        // Only upgrades on matched paths get through the route, so every socket finds its registration.
        const Registration *registration = find(socket->requestUrl().path(QUrl::FullyDecoded));
        if (!registration) {
            socket->abort();
            continue;
        }
        try {
            registration->handler(std::move(socket));
        } catch (const std::exception &error) {
            qWarning("WebSocket connection failed: %s", error.what());
        }
    }
}

} // namespace server
