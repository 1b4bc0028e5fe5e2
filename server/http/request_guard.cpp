#include "http/request_guard.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

namespace server {

using Phase = RequestFraming::Phase;

namespace {
// How much of what a refused peer goes on sending is read at a time, to be dropped.
constexpr qint64 kDrainChunkBytes = 64 * 1024;
} // namespace

void RequestGuard::watch(QTcpSocket *socket, const GuardSettings &settings, Admit admit)
{
    new RequestGuard(socket, settings, std::move(admit));
}

RequestGuard::RequestGuard(QTcpSocket *socket, const GuardSettings &settings, Admit admit)
    : QObject(socket)
    , m_socket(socket)
    , m_framing(settings.maxBodyBytes)
    , m_admit(std::move(admit))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(settings.requestTimeout);
    connect(&m_deadline, &QTimer::timeout, this, &RequestGuard::expire);
    m_deadline.start();
    // Connected before the HTTP server is, so every emission reaches this guard first.
    m_examining = connect(socket, &QIODevice::readyRead, this, &RequestGuard::examineNewBytes);
    m_deleteUnadmitted = connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes may have been decrypted before the socket was handed over.
    QMetaObject::invokeMethod(this, &RequestGuard::examineNewBytes, Qt::QueuedConnection);
}

void RequestGuard::examineNewBytes()
{
    const qint64 available = m_socket->bytesAvailable();
    if (available <= m_examinedUnread)
        return;
    const QByteArray unread = m_socket->peek(available);
    const Phase phaseBefore = m_framing.phase();
    const qint64 headsBefore = m_framing.passedHeads();
    m_framing.follow(QByteArrayView(unread).sliced(m_examinedUnread));
    m_examinedBytes += unread.size() - m_examinedUnread;
    m_examinedUnread = unread.size();

    const Phase phase = m_framing.phase();
    // A head gets one period from its start, however it trickles in; a body
    // gets a new one whenever some of it arrives; a refusal one to close.
    if (phaseBefore == Phase::body || phase == Phase::body || phase == Phase::refused
        || m_framing.passedHeads() != headsBefore)
        m_deadline.start();
    if (!m_admitted && m_framing.passedHeads() > 0)
        admit();
    if (phase == Phase::upgraded)
        letGo();
    else if (phase == Phase::refused)
        refuseWhenReached();
}

void RequestGuard::noteUnreadBytes()
{
    const qint64 left = m_socket->bytesAvailable();
    const bool progressed = left < m_examinedUnread;
    m_examinedUnread = left;
    if (m_framing.phase() == Phase::refused && readPosition() >= m_framing.requestStart())
        return refuse();
    // The HTTP server reads one request per readyRead: when it stopped with
    // the next one already here, it is asked again.
    if (progressed && left > 0)
        QMetaObject::invokeMethod(m_socket, &QIODevice::readyRead, Qt::QueuedConnection);
}

void RequestGuard::admit()
{
    m_admitted = true;
    disconnect(m_deleteUnadmitted);
    m_admit(m_socket);
    // Connected after the HTTP server: runs once it has read what it wants.
    connect(m_socket, &QIODevice::readyRead, this, &RequestGuard::noteUnreadBytes);
    // The HTTP server reads only on readyRead; what arrived so far is waiting for it.
    QMetaObject::invokeMethod(m_socket, &QIODevice::readyRead, Qt::QueuedConnection);
}

void RequestGuard::letGo()
{
    disconnect(m_socket, nullptr, this, nullptr);
    m_deadline.stop();
    deleteLater();
}

void RequestGuard::refuseWhenReached()
{
    // Earlier requests of the same bytes are the HTTP server's to answer first;
    // noteUnreadBytes() refuses once it has read them.
    if (readPosition() >= m_framing.requestStart())
        refuse();
}

void RequestGuard::refuse()
{
    // Nobody reads this connection any more: the HTTP server's slot, still to
    // come in this emission, is skipped, so the refused bytes never reach it.
    disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    // Answered after this emission: closing the socket inside it would let the
    // HTTP server delete its request while that request is still in use.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_socket->write(closingErrorMessage(*m_framing.refusal()));
            lingerAfterAnswer();
        },
        Qt::QueuedConnection);
}

void RequestGuard::lingerAfterAnswer()
{
    // Closing while the peer is still sending would reset the connection, and
    // a reset can take the answer with it before the peer reads it. So the
    // answer is followed by a half-close, and what the peer goes on sending is
    // read and dropped until it closes too, or the deadline runs out.
    m_socket->setReadBufferSize(kDrainChunkBytes);
    connect(m_socket, &QIODevice::readyRead, this, [this] { m_socket->skip(m_socket->bytesAvailable()); });
    // Queued: a TLS socket tells of bytes written once they are encrypted, before
    // it hands them on to the network.
    connect(m_socket, &QIODevice::bytesWritten, this, &RequestGuard::halfCloseOnceSent, Qt::QueuedConnection);
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &RequestGuard::halfCloseOnceSent, Qt::QueuedConnection);
    halfCloseOnceSent();
}

void RequestGuard::halfCloseOnceSent()
{
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    if (m_halfClosed || m_socket->bytesToWrite() > 0 || (tls && tls->encryptedBytesToWrite() > 0))
        return;
    m_halfClosed = true;
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
}

void RequestGuard::expire()
{
    // The HTTP server drops every connection of the socket, this guard's too,
    // when it hands the socket to its WebSocket server: the guard has no say then.
    if (m_framing.phase() != Phase::refused && !m_examining)
        return;
    m_socket->abort();
}

} // namespace server
