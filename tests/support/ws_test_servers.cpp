/*
 * Two loopback servers for WebSocket client tests. The first completes real handshakes, then logs
 * texts, request addresses and the last close; the second speaks raw TCP and gives each opening
 * request the one scripted answer chosen at construction. Both accept from the event loop and keep
 * guarded pointers to their peers, which turn null once a closed socket is deleted, so loops over
 * the peers test for null.
 */
#include "ws_test_servers.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <utility>

LoopbackWsServer::LoopbackWsServer(QObject *parent)
    : QObject(parent)
    , m_server(QStringLiteral("loopback"), QWebSocketServer::NonSecureMode)
{
    // Port 0 asks the system for a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QWebSocketServer::newConnection, this, &LoopbackWsServer::accept);
}

LoopbackWsServer::~LoopbackWsServer()
{
    // The listening server goes before the peers and may end a peer's socket
    // while doing so: that end must not reach members already destroyed.
    for (const auto &peer : std::as_const(m_peers)) {
        if (peer)
            QObject::disconnect(peer, nullptr, this, nullptr);
    }
}

QString LoopbackWsServer::url(const QString &pathAndQuery) const
{
    // The path is inserted last, so an escape such as %20 in it is not taken for a place marker.
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery);
}

void LoopbackWsServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QWebSocket *peer = m_server.nextPendingConnection()) {
        // Taking ownership keeps the socket from being destroyed along with m_server.
        peer->setParent(this);
        m_peers.append(peer);
        // Addresses are never removed, so connectionCount() includes connections that have ended.
        m_requestUrls.append(peer->requestUrl());
        connect(peer, &QWebSocket::textMessageReceived, this, [this](const QString &text) { m_received.append(text); });
        connect(peer, &QWebSocket::disconnected, this, [this, peer] {
            m_lastCloseCode = peer->closeCode();
            m_lastCloseReason = peer->closeReason();
            // Deletion is deferred because the socket is still emitting this signal, possibly from
            // within the loop in dropAll().
            peer->deleteLater();
        });
        if (!m_greeting.isEmpty())
            peer->sendTextMessage(m_greeting);
    }
}

void LoopbackWsServer::sendText(const QString &text)
{
    for (const auto &peer : std::as_const(m_peers)) {
        if (peer)
            peer->sendTextMessage(text);
    }
}

void LoopbackWsServer::sendBinary(const QByteArray &data)
{
    for (const auto &peer : std::as_const(m_peers)) {
        if (peer)
            peer->sendBinaryMessage(data);
    }
}

void LoopbackWsServer::dropAll()
{
    for (const auto &peer : std::as_const(m_peers)) {
        if (peer)
            peer->abort();
    }
}

int LoopbackWsServer::openConnections() const
{
    int open = 0;
    // A deleted peer adds 0, as does one that is still closing.
    for (const auto &peer : m_peers)
        open += peer && peer->state() == QAbstractSocket::ConnectedState;
    return open;
}

ScriptedHandshakeServer::ScriptedHandshakeServer(Answer answer, QObject *parent)
    : QObject(parent)
    , m_answer(answer)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHandshakeServer::accept);
}

QString ScriptedHandshakeServer::url(const QString &pathAndQuery) const
{
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery);
}

void ScriptedHandshakeServer::accept()
{
    while (QTcpSocket *peer = m_server.nextPendingConnection()) {
        peer->setParent(this);
        m_peers.append(peer);
        connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        // The mutable lambda gives each connection its own buffer, since a request may arrive in
        // pieces. The blank line marks the end of its headers.
        connect(peer, &QTcpSocket::readyRead, this, [this, peer, request = QByteArray()]() mutable {
            request += peer->readAll();
            if (!request.contains("\r\n\r\n"))
                return;
            // Emptied so that later bytes do not count the same request again.
            request.clear();
            ++m_requests;
            if (m_answer == Answer::refuse) {
                peer->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                // Pending bytes are still written before the socket closes; abort() would discard
                // them. With stall neither branch runs, and the connection stays open unanswered.
                peer->disconnectFromHost();
            } else if (m_answer == Answer::tryAgainLater) {
                peer->write("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\n"
                            "Connection: close\r\n\r\n");
                peer->disconnectFromHost();
            }
        });
    }
}

int ScriptedHandshakeServer::openConnections() const
{
    int open = 0;
    for (const auto &peer : m_peers)
        open += peer && peer->state() == QAbstractSocket::ConnectedState;
    return open;
}
