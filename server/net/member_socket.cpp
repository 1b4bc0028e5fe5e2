#include "net/member_socket.h"

#include "net/text_frame_header.h"

#include <QAbstractSocket>
#include <QTimer>
#include <QWebSocket>

namespace server {
namespace {

// Frames go to the transport only while it holds fewer unsent bytes than
// this; the kernel's buffers keep a reading member's link busy meanwhile.
constexpr qint64 kSocketUnsentBytes = 128 * 1024;

} // namespace

void closeSocket(QWebSocket &socket, int closeCode, const QString &reason, std::chrono::milliseconds timeout)
{
    // Application codes 4000-4999 have no enumerator; Qt carries them in the enum all the same.
    socket.close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
    QTimer::singleShot(timeout, &socket, &QWebSocket::abort);
}

MemberSocket::MemberSocket(std::unique_ptr<QWebSocket> socket, MemberSocketLimits limits)
    : m_socket(socket.release())
    , m_transport(m_socket->findChild<QAbstractSocket *>(QString(), Qt::FindDirectChildrenOnly))
    , m_limits(limits)
    , m_directWrites(std::make_shared<DirectWriteGate>(m_transport ? m_transport->socketDescriptor() : -1))
{
    m_socket->setParent(this);
    // Before the transport closes its descriptor, which the gate writes to.
    connect(m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state != QAbstractSocket::ConnectedState)
            m_directWrites->shut();
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &MemberSocket::textReceived);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &MemberSocket::binaryReceived);
    connect(m_socket, &QWebSocket::disconnected, this, &MemberSocket::closed, Qt::SingleShotConnection);
    if (!m_transport) {
        // Only a socket whose transport it holds can take frames written once for all.
        qWarning("member socket without its transport");
        closeWith(QWebSocketProtocol::CloseCodeBadOperation, QStringLiteral("internal error"));
        return;
    }
    connect(m_transport, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state != QAbstractSocket::ConnectedState)
            m_directWrites->shut();
    });
    connect(m_transport, &QAbstractSocket::bytesWritten, this, [this] { sendPending(); });
}

MemberSocket::~MemberSocket()
{
    m_directWrites->shut();
}

void MemberSocket::send(const QByteArray &frame, const QString &replaceKey)
{
    if (m_closing)
        return;
    if (!replaceKey.isEmpty()) {
        const auto superseded = m_pendingByKey.constFind(replaceKey);
        if (superseded != m_pendingByKey.cend())
            dropPending(*superseded);
    }
    m_pending.push_back(Pending{frame, replaceKey, {}});
    m_pendingBytes += frame.size();
    if (!replaceKey.isEmpty())
        m_pendingByKey.insert(replaceKey, std::prev(m_pending.end()));
    sendPending();
    if (isOverBacklog()) {
        // The member cannot keep up; what it missed is in the state it receives on rejoining.
        stopSending();
        closeSocket(*m_socket, m_limits.tooSlowCloseCode,
                    QStringLiteral("too far behind; rejoin for the current state"), m_limits.closingTimeout);
    }
}

void MemberSocket::sendParts(FrameParts parts)
{
    if (m_closing)
        return;
    QByteArray first = parts();
    if (first.isEmpty())
        return;
    m_pendingBytes += first.size();
    m_pending.push_back(Pending{std::move(first), QString(), std::move(parts)});
    sendPending();
}

void MemberSocket::closeWith(int closeCode, const QString &reason)
{
    if (m_closing)
        return;
    sendPending(true);
    m_closing = true;
    m_directWrites->shut();
    closeSocket(*m_socket, closeCode, reason, m_limits.closingTimeout);
}

void MemberSocket::cutOff()
{
    if (m_closing)
        return;
    stopSending();
    m_socket->abort();
}

void MemberSocket::stopSending()
{
    m_pending.clear();
    m_pendingByKey.clear();
    m_pendingBytes = 0;
    m_closing = true;
    m_directWrites->shut();
}

bool MemberSocket::isOverBacklog() const
{
    return m_pendingBytes + m_transport->bytesToWrite() > m_limits.maxBacklogBytes;
}

void MemberSocket::sendPending(bool all)
{
    do {
        while (!m_pending.empty() && (all || m_transport->bytesToWrite() < kSocketUnsentBytes))
            writeNext();
        // Into the kernel now, as far as it takes them: a socket writes only one
        // block each time the event loop finds it writable, and the loop has the
        // other members' sockets to serve in between.
        m_transport->flush();
        // Called from bytesWritten, the flush emits no bytesWritten of its own:
        // had it emptied the socket, waiting frames would wait for good.
    } while (!m_pending.empty() && m_transport->bytesToWrite() < kSocketUnsentBytes);
    m_directWrites->reopen(!m_closing && m_pending.empty() && m_transport->bytesToWrite() == 0
                           && m_socket->state() == QAbstractSocket::ConnectedState);
}

void MemberSocket::writeNext()
{
    Pending &next = m_pending.front();
    const QByteArray frame = next.frame;
    if (next.parts) {
        m_pendingBytes -= frame.size();
        next.frame = next.parts();
        m_pendingBytes += next.frame.size();
        if (next.frame.isEmpty())
            dropPending(m_pending.begin());
    } else {
        dropPending(m_pending.begin());
    }
    writeTextFrame(frame);
}

void MemberSocket::dropPending(std::list<Pending>::iterator entry)
{
    m_pendingBytes -= entry->frame.size();
    if (!entry->replaceKey.isEmpty())
        m_pendingByKey.remove(entry->replaceKey);
    m_pending.erase(entry);
}

void MemberSocket::writeTextFrame(const QByteArray &utf8)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Whole frames only, like the WebSocket's own (close, pong), so that the two never interleave.
    const TextFrameHeader header(utf8.size());
    m_transport->write(header.data(), header.size());
    m_transport->write(utf8);
}

} // namespace server
