#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A loopback TCP relay in front of a server for one client connection, whose
// server-to-client direction can be paused: while paused it reads nothing more
// from the server than a small buffer, so the server's socket backs up exactly
// as for a client that stops reading. The other direction always flows. The
// connection can also be cut.
class TcpRelay : public QObject
{
    Q_OBJECT

public:
    // Listens on a free loopback port and relays the first connection to the target.
    TcpRelay(const QString &targetHost, quint16 targetPort);

    // The relay's own origin "http://127.0.0.1:<port>" for the client to connect to.
    QString origin() const;

    void pause();
    void resume();
    // Drops the relayed connection and refuses new ones, as a network that
    // cuts the client off would.
    void cut();

private:
    void acceptClient();
    void forwardToClient();

    QString m_targetHost;
    quint16 m_targetPort;
    QTcpServer m_listener;
    std::unique_ptr<QTcpSocket> m_client;
    QTcpSocket m_upstream;
    bool m_paused = false;
};
