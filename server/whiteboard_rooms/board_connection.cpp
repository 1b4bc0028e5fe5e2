#include "whiteboard_rooms/board_connection.h"

#include "channel/channel_socket.h"
#include "wire/board/board_frame_writer.h"

#include <QWebSocket>

namespace server {
namespace {

// Frames go to the socket only while it holds fewer unsent bytes than this.
constexpr qint64 kSocketUnsentBytes = 128 * 1024;

} // namespace

BoardConnection::BoardConnection(std::unique_ptr<QWebSocket> socket, BoardConnectionSettings settings,
                                 FrameHandler onFrame, QObject *parent)
    : QObject(parent)
    , m_socket(std::move(socket))
    , m_settings(settings)
    , m_onFrame(std::move(onFrame))
{
    m_socket->setMaxAllowedIncomingMessageSize(quint64(board_limits::kHardFrameBytes));
    m_socket->setMaxAllowedIncomingFrameSize(quint64(board_limits::kHardFrameBytes));
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &BoardConnection::receiveText);
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, &BoardConnection::receiveBinary);
    connect(m_socket.get(), &QWebSocket::bytesWritten, this, [this] { sendPending(); });
    connect(m_socket.get(), &QWebSocket::disconnected, this, &BoardConnection::closed, Qt::SingleShotConnection);

    m_joinTimer.setSingleShot(true);
    m_joinTimer.setInterval(m_settings.joinTimeout);
    connect(&m_joinTimer, &QTimer::timeout, this, [this] {
        if (!isJoined())
            refuse(BoardRefusal(BoardError::notJoined));
    });
    m_joinTimer.start();
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_settings.idleTimeout);
    connect(&m_idleTimer, &QTimer::timeout, this,
            [this] { closeWith(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("idle")); });
    m_idleTimer.start();
}

BoardConnection::~BoardConnection() = default;

void BoardConnection::setMember(BoardMember member)
{
    m_member = std::move(member);
    m_joinTimer.stop();
}

void BoardConnection::send(const QString &frame)
{
    if (m_closing)
        return;
    m_pending.push_back(Outgoing{frame, {}, 0, false});
    m_pendingBytes += frame.size();
    sendPending();
    if (m_pendingBytes + m_socket->bytesToWrite() > m_settings.maxBacklogBytes) {
        // The member cannot keep up; it rejoins and gets the scene as it is then.
        m_pending.clear();
        m_pendingBytes = 0;
        m_closing = true;
        closeSocket(*m_socket, board_close_codes::tooSlow, QStringLiteral("too far behind; rejoin"),
                    m_settings.closingTimeout);
    }
}

void BoardConnection::sendScene(std::vector<QByteArray> elements)
{
    if (m_closing || elements.empty())
        return;
    m_pending.push_back(Outgoing{QString(), std::move(elements), 0, true});
    sendPending();
}

void BoardConnection::refuse(const BoardRefusal &refusal)
{
    send(QString::fromUtf8(refusalFrameJson(refusal)));
    if (const int closeCode = boardErrorCloseCode(refusal.error()))
        closeWith(closeCode, boardErrorCode(refusal.error()));
}

void BoardConnection::closeWith(int closeCode, const QString &reason)
{
    if (m_closing)
        return;
    sendPending(true);
    m_closing = true;
    m_joinTimer.stop();
    m_idleTimer.stop();
    closeSocket(*m_socket, closeCode, reason, m_settings.closingTimeout);
}

void BoardConnection::receiveText(const QString &text)
{
    if (m_closing)
        return;
    m_idleTimer.start();
    const QByteArray utf8 = text.toUtf8();
    try {
        if (utf8.size() > board_limits::kFrameCapBytes)
            throw BoardRefusal(BoardError::frameTooLarge);
        m_onFrame(*this, m_reader.readMemberFrame(utf8, m_member ? m_member->uid : QString()));
    } catch (const BoardRefusal &refusal) {
        refuse(refusal);
    } catch (const std::exception &error) {
        // Storage failed: nothing was acknowledged, so the engine sends it again after rejoining.
        qWarning("whiteboard frame failed: %s", error.what());
        closeWith(QWebSocketProtocol::CloseCodeBadOperation, QStringLiteral("internal error"));
    }
}

void BoardConnection::receiveBinary()
{
    if (m_closing)
        return;
    m_idleTimer.start();
    refuse(BoardRefusal(BoardError::badFrame));
}

void BoardConnection::sendPending(bool all)
{
    while (!m_pending.empty() && (all || m_socket->bytesToWrite() < kSocketUnsentBytes)) {
        Outgoing &next = m_pending.front();
        if (next.isScene) {
            m_socket->sendTextMessage(nextSceneFrame(next));
            if (next.nextElement < next.sceneElements.size())
                continue;
        } else {
            m_pendingBytes -= next.frame.size();
            m_socket->sendTextMessage(next.frame);
        }
        m_pending.pop_front();
    }
}

QString BoardConnection::nextSceneFrame(Outgoing &scene)
{
    // Every element is far under the frame cap (a stroke of the most points
    // takes about half of it), so each frame takes at least one.
    return QString::fromUtf8(sceneFrameJson(scene.sceneElements, scene.nextElement, board_limits::kFrameCapBytes));
}

} // namespace server
