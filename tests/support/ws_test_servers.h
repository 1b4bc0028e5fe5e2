#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketProtocol>
#include <QWebSocketServer>

// A real WebSocket server on loopback that records what clients send.
class LoopbackWsServer : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackWsServer(QObject *parent = nullptr);
    ~LoopbackWsServer() override;

    QString url(const QString &pathAndQuery) const;
    // Text sent to every client right after its handshake.
    void setGreeting(const QString &text) { m_greeting = text; }

    void sendText(const QString &text);
    void sendBinary(const QByteArray &data);
    // Aborts every open connection, as a network loss would.
    void dropAll();
    // Refuses later connections (the port is released).
    void stopListening() { m_server.close(); }

    int connectionCount() const { return int(m_requestUrls.size()); }
    int openConnections() const;
    const QList<QUrl> &requestUrls() const { return m_requestUrls; }
    const QStringList &receivedTexts() const { return m_received; }
    // The close code of the last connection that ended.
    QWebSocketProtocol::CloseCode lastCloseCode() const { return m_lastCloseCode; }
    QString lastCloseReason() const { return m_lastCloseReason; }

private:
    void accept();

    QWebSocketServer m_server;
    QList<QPointer<QWebSocket>> m_peers;
    QList<QUrl> m_requestUrls;
    QStringList m_received;
    QString m_greeting;
    QWebSocketProtocol::CloseCode m_lastCloseCode = QWebSocketProtocol::CloseCodeNormal;
    QString m_lastCloseReason;
};

// A plain TCP server that reads each WebSocket opening request and then
// refuses it with "403 Forbidden", answers "503 Service Unavailable" with
// Retry-After (a server whose room is moving), or never answers it.
class ScriptedHandshakeServer : public QObject
{
    Q_OBJECT

public:
    enum class Answer { refuse, tryAgainLater, stall };

    explicit ScriptedHandshakeServer(Answer answer, QObject *parent = nullptr);

    QString url(const QString &pathAndQuery) const;
    int handshakeRequests() const { return m_requests; }
    int openConnections() const;

private:
    void accept();

    Answer m_answer;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_peers;
    int m_requests = 0;
};
