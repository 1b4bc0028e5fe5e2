#include "tcp_relay.h"

namespace {

// While paused, at most this much waits in the relay; the kernel buffers then fill up and stop the server's writes.
constexpr qint64 kPausedReadBuffer = 4096;

} // namespace

TcpRelay::TcpRelay(const QString &targetHost, quint16 targetPort)
    : m_targetHost(targetHost)
    , m_targetPort(targetPort)
{
    m_listener.listen(QHostAddress::LocalHost);
    connect(&m_listener, &QTcpServer::newConnection, this, &TcpRelay::acceptClient);
    connect(&m_upstream, &QTcpSocket::readyRead, this, &TcpRelay::forwardToClient);
}

QString TcpRelay::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_listener.serverPort());
}

void TcpRelay::pause()
{
    m_paused = true;
    m_upstream.setReadBufferSize(kPausedReadBuffer);
}

void TcpRelay::resume()
{
    m_paused = false;
    m_upstream.setReadBufferSize(0);
    forwardToClient();
}

void TcpRelay::cut()
{
    m_listener.close();
    m_upstream.abort();
    if (m_client)
        m_client->abort();
}

void TcpRelay::acceptClient()
{
    if (m_client)
        return;
    m_client.reset(m_listener.nextPendingConnection());
    connect(m_client.get(), &QTcpSocket::disconnected, &m_upstream, &QTcpSocket::disconnectFromHost);
    connect(&m_upstream, &QTcpSocket::disconnected, m_client.get(), &QTcpSocket::disconnectFromHost);
    // The client's bytes go on once the server side is connected (and right away after).
    const auto forwardToServer = [this] { m_upstream.write(m_client->readAll()); };
    connect(&m_upstream, &QTcpSocket::connected, this, [this, forwardToServer] {
        connect(m_client.get(), &QTcpSocket::readyRead, this, forwardToServer);
        forwardToServer();
    });
    m_upstream.connectToHost(m_targetHost, m_targetPort);
}

void TcpRelay::forwardToClient()
{
    if (!m_paused && m_client)
        m_client->write(m_upstream.readAll());
}
