#include "channel/channel_socket.h"

#include "channel/close_codes.h"
#include "wire/records/wire_types.h"

#include <QTimer>
#include <QWebSocket>

namespace server {
namespace {

// Frames go to the socket only while it holds fewer unsent bytes than this;
// the kernel's buffers keep a reading member's link busy meanwhile.
constexpr qint64 kSocketUnsentBytes = 128 * 1024;

} // namespace

void closeSocket(QWebSocket &socket, int closeCode, const QString &reason, std::chrono::milliseconds timeout)
{
    // Application codes 4000-4999 have no enumerator; Qt carries them in the enum all the same.
    socket.close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
    QTimer::singleShot(timeout, &socket, &QWebSocket::abort);
}

ChannelSocket::ChannelSocket(std::unique_ptr<QWebSocket> socket, QString clientId, ConnectionLimits limits)
    : m_socket(socket.release())
    , m_clientId(std::move(clientId))
    , m_limits(limits)
{
    m_socket->setParent(this);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &ChannelSocket::decodeFrame);
    connect(m_socket, &QWebSocket::bytesWritten, this, [this] { sendPending(); });
    connect(m_socket, &QWebSocket::disconnected, this, &ChannelSocket::closed, Qt::SingleShotConnection);
}

ChannelSocket::~ChannelSocket() = default;

void ChannelSocket::sendFrame(const QString &frame, const QString &replaceKey)
{
    if (m_closing)
        return;
    if (!replaceKey.isEmpty()) {
        const auto superseded = m_pendingByKey.constFind(replaceKey);
        if (superseded != m_pendingByKey.cend())
            dropPending(*superseded);
    }
    m_pending.push_back(Pending{frame, replaceKey});
    m_pendingBytes += frame.size();
    if (!replaceKey.isEmpty())
        m_pendingByKey.insert(replaceKey, std::prev(m_pending.end()));
    sendPending();
    if (m_pendingBytes + m_socket->bytesToWrite() > m_limits.maxBacklogBytes) {
        // The member cannot keep up; what it missed is in the state it receives on rejoining.
        m_pending.clear();
        m_pendingByKey.clear();
        m_pendingBytes = 0;
        m_closing = true;
        closeSocket(*m_socket, close_codes::tooSlow, QStringLiteral("too far behind; rejoin for the current state"),
                    m_limits.closingTimeout);
    }
}

void ChannelSocket::closeWith(int closeCode, const QString &reason)
{
    if (m_closing)
        return;
    sendPending(true);
    m_closing = true;
    closeSocket(*m_socket, closeCode, reason, m_limits.closingTimeout);
}

void ChannelSocket::sendPending(bool all)
{
    do {
        while (!m_pending.empty() && (all || m_socket->bytesToWrite() < kSocketUnsentBytes)) {
            const Pending next = m_pending.front();
            dropPending(m_pending.begin());
            m_socket->sendTextMessage(next.frame);
        }
        // Into the kernel now, as far as it takes them: a socket writes only one
        // block each time the event loop finds it writable, and the loop has the
        // other members' sockets to serve in between.
        m_socket->flush();
        // Called from bytesWritten, the flush emits no bytesWritten of its own:
        // had it emptied the socket, waiting frames would wait for good.
    } while (!m_pending.empty() && m_socket->bytesToWrite() < kSocketUnsentBytes);
}

void ChannelSocket::dropPending(std::list<Pending>::iterator entry)
{
    m_pendingBytes -= entry->frame.size();
    if (!entry->replaceKey.isEmpty())
        m_pendingByKey.remove(entry->replaceKey);
    m_pending.erase(entry);
}

void ChannelSocket::decodeFrame(const QString &text)
{
    std::optional<WsEnvelope> envelope;
    try {
        // Parsed once; the payload stays in the parsed frame for the handlers.
        envelope = m_reader.read(text);
    } catch (const json::FormatError &) {
        return; // a malformed frame is dropped; the connection stays up
    }
    ChannelMessage message{std::move(*envelope), m_reader.lastFrameBytes(), {}, {}};
    const QString &type = message.envelope.type();
    if (type == wire_types::studentWbSnapshot)
        message.answerStrokes = AnswerStrokes::prepare(message.envelope.payloadObject(),
                                                       m_strokeTexts.find(m_reader.lastFrame()));
    else if (type == wire_types::wbSnapshot)
        message.lectureStrokes = LectureStrokes::prepare(message.envelope.payloadObject(),
                                                         m_strokeTexts.find(m_reader.lastFrame()), m_clientId);
    emit messageReceived(message);
}

} // namespace server
