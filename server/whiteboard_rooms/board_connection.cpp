/*
 * Runs one member's connection from its socket's signals and two timers. Incoming text is
 * measured, decoded and passed to the frame handler, whose exceptions become either an answer or a
 * close. Outgoing frames and closes go through the link, so a refusal is queued ahead of the close
 * that may follow it.
 */
#include "whiteboard_rooms/board_connection.h"

#include "wire/board/board_frame_writer.h"

#include <QWebSocket>

namespace server {
namespace {

// Sets the caps before the link takes the socket over, so they hold from the first message it
// handles.
std::unique_ptr<QWebSocket> withSizeCaps(std::unique_ptr<QWebSocket> socket)
{
    socket->setMaxAllowedIncomingMessageSize(quint64(board_limits::kHardFrameBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(board_limits::kHardFrameBytes));
    return socket;
}

} // namespace

BoardConnection::BoardConnection(std::unique_ptr<QWebSocket> socket, QThread *socketThread,
                                 BoardConnectionSettings settings, FrameHandler onFrame, QObject *parent)
    : QObject(parent)
    , m_link(withSizeCaps(std::move(socket)), socketThread,
             MemberSocketLimits{settings.maxBacklogBytes, settings.closingTimeout, board_close_codes::tooSlow})
    , m_onFrame(std::move(onFrame))
{
    // Queued: the socket's frames and its end arrive in this thread.
    connect(m_link.socket(), &MemberSocket::textReceived, this, &BoardConnection::receiveText);
    connect(m_link.socket(), &MemberSocket::binaryReceived, this, &BoardConnection::receiveBinary);
    connect(m_link.socket(), &MemberSocket::closed, this, &BoardConnection::closed);

    m_joinTimer.setSingleShot(true);
    m_joinTimer.setInterval(settings.joinTimeout);
    connect(&m_joinTimer, &QTimer::timeout, this, [this] {
        // A join may have been handled while this timeout was already on its way.
        if (!isJoined())
            refuse(BoardRefusal(BoardError::notJoined));
    });
    m_joinTimer.start();
    // Restarted by each incoming frame, even a refused one, but not by sending: a member that only
    // listens still times out.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(settings.idleTimeout);
    connect(&m_idleTimer, &QTimer::timeout, this,
            [this] { closeWith(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("idle")); });
    m_idleTimer.start();
}

void BoardConnection::setMember(BoardMember member)
{
    m_member = std::move(member);
    m_joinTimer.stop();
}

void BoardConnection::send(const QByteArray &frame)
{
    m_link.send(frame);
}

void BoardConnection::sendScene(std::vector<QByteArray> elements)
{
    if (elements.empty())
        return;
    // Every element is far under the frame cap (a stroke of the most points
    // takes about half of it), so each frame takes at least one.
    m_link.sendParts([elements = std::move(elements), next = std::size_t(0)]() mutable {
        return next < elements.size() ? sceneFrameJson(elements, next, board_limits::kFrameCapBytes) : QByteArray();
    });
}

// The answer goes first because frames sent after closeWith() are dropped. A close code of zero
// leaves the connection open.
void BoardConnection::refuse(const BoardRefusal &refusal)
{
    send(refusalFrameJson(refusal));
    if (const int closeCode = boardErrorCloseCode(refusal.error()))
        closeWith(closeCode, boardErrorCode(refusal.error()));
}

void BoardConnection::closeWith(int closeCode, const QString &reason)
{
    // Neither timer may start a second close while this one is under way.
    m_joinTimer.stop();
    m_idleTimer.stop();
    m_link.closeWith(closeCode, reason);
}

void BoardConnection::receiveText(const QString &text)
{
    if (m_link.isClosing())
        return;
    m_idleTimer.start();
    // The cap counts UTF-8 bytes, not QString's 16-bit units: a text of 1000 "é" has size 1000 but
    // takes 2000 bytes.
    const QByteArray utf8 = text.toUtf8();
    try {
        if (utf8.size() > board_limits::kFrameCapBytes)
            throw BoardRefusal(BoardError::frameTooLarge);
        // Before the join there is no uid, so the reader gets an empty one.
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
    if (m_link.isClosing())
        return;
    m_idleTimer.start();
    refuse(BoardRefusal(BoardError::badFrame));
}

} // namespace server
