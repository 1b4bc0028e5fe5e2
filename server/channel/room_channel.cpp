/*
 * Admits members' WebSockets to their rooms and runs each connection from its first event to its
 * removal. The dispatcher passes a socket to accept, admit checks the claim in its URL and gathers
 * the state to send, and the new connection is attached to the broadcaster before it gets
 * "room_joined". Messages then go to the board handler, with heartbeats answered here. A
 * connection leaves when its socket closes, when its room ends or when the room's lease is lost.
 * The broadcaster decides which connection is current, and this object owns them all as children.
 */
#include "channel/room_channel.h"

#include "boards/board_service.h"
#include "channel/channel_connection.h"
#include "channel/close_codes.h"
#include "http/websocket_dispatcher.h"
#include "lessons/lesson_service.h"
#include "rooms/room_lease_answers.h"
#include "rooms/room_leases.h"
#include "rooms/room_move_close_codes.h"
#include "rooms/room_service.h"
#include "storage/database.h"
#include "wire/records/room_keys.h"
#include "wire/records/wire_types.h"

#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <memory>

namespace server {
namespace {

// "/api/v0/rooms/<room id>/ws/<secret>" split at its slashes: "", "api", "v0", "rooms", room id, "ws", secret.
bool isMemberPath(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    // The leading slash gives the empty first segment, so "/api/v0/rooms/r1/ws/s1" has seven. A
    // trailing slash would add an eighth and the path would not match.
    return segments.size() == 7 && segments.at(0).isEmpty() && segments.at(1) == QLatin1String("api")
        && segments.at(2) == QLatin1String("v0") && segments.at(3) == QLatin1String("rooms")
        && !segments.at(4).isEmpty() && segments.at(5) == QLatin1String("ws") && !segments.at(6).isEmpty();
}

// What a connection claims: the room and secret of its path and the query's identity.
struct ChannelRequest
{
    QString roomId;
    QString pathSecret;
    QString clientId;
    // Without a value when the query's role is not recognised; admit then refuses the connection.
    std::optional<WhiteboardRole> role;
};

ChannelRequest channelRequest(const QUrl &url)
{
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    const QUrlQuery query(url);
    ChannelRequest request;
    // A path of another length leaves the room id and secret empty instead of reading past the
    // list. For "/api/v0/rooms/r1/ws/s1" they are "r1" and "s1".
    if (segments.size() == 7) {
        request.roomId = segments.at(4);
        request.pathSecret = segments.at(6);
    }
    request.clientId = query.queryItemValue(QLatin1String(room_key::clientId), QUrl::FullyDecoded);
    request.role = whiteboardRoleFromWire(query.queryItemValue(QLatin1String(room_key::role), QUrl::FullyDecoded));
    return request;
}

const QString kRoomMovingReason = QStringLiteral("课堂正在切换服务器，请稍候");
const QString kStorageUnavailableReason = QStringLiteral("服务器存储暂时不可用，请稍后再试");

// Closes a connection that was not admitted; the socket deletes itself once closed.
void refuse(std::unique_ptr<QWebSocket> socket, QObject *owner, int closeCode, const QString &reason,
            std::chrono::milliseconds closingTimeout)
{
    QWebSocket *refused = socket.release();
    // The owner deletes the socket if it goes first itself. The deletion is connected before the
    // closing starts, so no disconnect can come too early for it.
    refused->setParent(owner);
    QObject::connect(refused, &QWebSocket::disconnected, refused, &QObject::deleteLater);
    closeSocket(*refused, closeCode, reason, closingTimeout);
}

} // namespace

RoomChannel::RoomChannel(RoomService &rooms, RoomLeases &leases, BoardService &boards, const LessonService &lessons,
                         const ServerOptions &options, SocketThreads &socketThreads, Clock clock, QObject *parent)
    : QObject(parent)
    , m_rooms(rooms)
    , m_leases(leases)
    , m_boards(boards)
    , m_lessons(lessons)
    , m_level{options.protocolVersion, options.whiteboardProvider}
    , m_maxMessageBytes(options.maxBodyBytes)
    , m_connectionLimits{options.maxMemberBacklogBytes, options.closingHandshakeTimeout, close_codes::tooSlow}
    , m_socketThreads(socketThreads)
    , m_broadcaster(clock)
    , m_boardMessages(boards, m_broadcaster,
                      BoardMessages::Limits{options.maxPageBytes, options.memberWriteBytesPerSecond}, std::move(clock))
{
    // Both listeners capture this, so their handles are kept for the destructor to remove them.
    m_roomEndedListener = m_rooms.addRoomEndedListener([this](const QString &roomId) { endRoomChannels(roomId); });
    m_roomLostListener = m_leases.addRoomLostListener([this](const QString &roomId) { closeLostRoom(roomId); });
}

RoomChannel::~RoomChannel()
{
    // The listeners go first, so that neither can call into a channel being torn down. The
    // connections are deleted here rather than by QObject's destructor, which runs only after the
    // broadcaster and the other members are gone.
    m_leases.removeRoomLostListener(m_roomLostListener);
    m_rooms.removeRoomEndedListener(m_roomEndedListener);
    // Their sockets go in the socket threads.
    qDeleteAll(findChildren<ChannelConnection *>(Qt::FindDirectChildrenOnly));
}

void RoomChannel::registerOn(WebSocketDispatcher &dispatcher)
{
    // A room served elsewhere is refused before the handshake, so that its members' clients never see it open.
    const auto roomOf = [](const QString &path) { return std::optional<QString>(path.split(QLatin1Char('/')).at(4)); };
    // roomOf takes the fifth segment without checking the length, so it relies on a path that
    // isMemberPath has matched.
    dispatcher.addPath(
        isMemberPath, [this](std::unique_ptr<QWebSocket> socket) { accept(std::move(socket)); },
        roomLeaseGate(m_leases, roomOf));
}

void RoomChannel::accept(std::unique_ptr<QWebSocket> socket)
{
    // Nothing a member may send is larger than a full page: a larger message closes the
    // connection before its payload is read, so it costs the server next to nothing.
    const auto maxMessageBytes = quint64(std::min(m_maxMessageBytes, m_boardMessages.maxFrameBytes()));
    // Both limits are needed: one message may arrive in several frames, each within the frame
    // limit while their sum is not. The smaller of the configured size and the board's largest
    // frame applies.
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    // Decided before a ChannelConnection exists, so a refused socket never enters the broadcaster
    // and does not change the member count.
    std::variant<Admission, Refusal> outcome = admit(socket->requestUrl());
    if (const Refusal *refusal = std::get_if<Refusal>(&outcome)) {
        refuse(std::move(socket), this, refusal->closeCode, refusal->reason, m_connectionLimits.closingTimeout);
        return;
    }
    // References into outcome, which lives to the end of the function; the view is needed again
    // for the announcement below.
    const Admission &admission = std::get<Admission>(outcome);
    const ChannelMember &member = admission.member;

    auto *connection = new ChannelConnection(std::move(socket), m_socketThreads.next(), member, m_connectionLimits,
                                             this);
    // Connected before the connection is attached, so its messages and its closing have a handler
    // from the start.
    connect(connection, &ChannelConnection::messageReceived, this,
            [this, connection](const ChannelMessage &message) { handleMessage(connection, message); });
    connect(connection, &ChannelConnection::closed, this, [this, connection] { handleClosed(connection); });

    // Attached before counting, so the count includes the newcomer: with the teacher and one
    // student online, a second student is told 3. "room_joined" is sent before the count is
    // announced, so the newcomer has the room's state before it gets an update to it.
    ChannelConnection *replaced = m_broadcaster.attach(connection);
    const int memberCount = m_broadcaster.onlineCount(member.roomId);
    m_broadcaster.sendTo(*connection,
                         ServerEvent{wire_types::roomJoined,
                                     roomJoinedPayload(admission.view, admission.boards, admission.lesson, member,
                                                       memberCount, m_level)});
    // A replacement leaves the number online unchanged, so nothing is announced. The old
    // connection is no longer current by now, and its closing passes through handleClosed without
    // an announcement either.
    if (replaced)
        replaced->closeWith(close_codes::replaced, QStringLiteral("replaced by a newer connection"));
    else
        announceMemberCount(admission.view);
}

std::variant<RoomChannel::Admission, RoomChannel::Refusal> RoomChannel::admit(const QUrl &url)
{
    const ChannelRequest request = channelRequest(url);
    // Checked before the lease is entered, so an incomplete request touches neither leases nor
    // storage.
    if (request.clientId.isEmpty() || !request.role)
        return Refusal{close_codes::badRequest, QStringLiteral("client_id and role required")};
    try {
        // Held until the function returns, so the membership check and all the reads after it
        // happen under one lease.
        const FenceScope lease = m_leases.enter(request.roomId);
        // Throws RoomRefusal for a claim that does not hold. The reads below use the ids of the
        // member it returns, not those of the request.
        ChannelMember member = m_rooms.admitToChannel(request.roomId, request.pathSecret, request.clientId,
                                                      *request.role);
        RoomView view = m_rooms.roomView(member.roomId);
        BoardsForMember boards{m_boards.lecturePagesFor(member.roomId, member.clientId), {}};
        // The teacher's list of own answer pages stays empty.
        if (member.role == WhiteboardRole::student)
            boards.ownAnswerPages = m_boards.answerPages(member.clientId);
        LessonState lesson = m_lessons.lessonState(member.roomId);
        return Admission{std::move(member), std::move(view), std::move(boards), std::move(lesson)};
    } catch (const RoomRefusal &refusal) {
        if (refusal.reason() == RoomRefusal::Reason::roomNotFound)
            return Refusal{close_codes::roomNotFound, QStringLiteral("room not found")};
        // Every refusal other than a missing room gets this one answer, which does not tell the
        // client which part of its claim failed.
        return Refusal{close_codes::notMember, QStringLiteral("not a member of this room")};
    } catch (const RoomMoving &) {
        // A moving room and unavailable storage share the close code and differ only in the reason
        // text. These handlers stand before the one for std::exception, which would otherwise take
        // any of them derived from it.
        return Refusal{room_move_close_codes::tryAgainLater, kRoomMovingReason};
    } catch (const StorageUnavailable &) {
        return Refusal{room_move_close_codes::tryAgainLater, kStorageUnavailableReason};
    } catch (const std::exception &error) {
        // The text names the failing step (storage, JSON) and never a request value.
        qWarning("room channel admission failed: %s", error.what());
        return Refusal{QWebSocketProtocol::CloseCodeBadOperation, QStringLiteral("internal error")};
    }
}

void RoomChannel::handleMessage(ChannelConnection *connection, const ChannelMessage &message)
{
    // Counted for every decoded message, whatever its type and whether or not it is handled below.
    m_freedMemory.frameArrived(message.frameBytes);
    const QString &roomId = connection->member().roomId;
    try {
        // The room's writes are made under its lease.
        const FenceScope lease = m_leases.enter(roomId);
        // Every message of a member, heartbeats included, keeps its room from going idle.
        try {
            m_rooms.recordChannelActivity(roomId);
        } catch (const std::exception &error) {
            // Only logged: failing to note the activity does not keep the message from being
            // handled.
            qWarning("recording room activity failed: %s", error.what());
        }
        // True means that the board handler took the message. Otherwise the lease is released at
        // the end of the block, and only a heartbeat still gets an answer.
        if (m_boardMessages.handle(*connection, message))
            return;
    } catch (const RoomMoving &) {
        connection->closeWith(room_move_close_codes::tryAgainLater, kRoomMovingReason);
        return;
    } catch (const StorageUnavailable &) {
        connection->closeWith(room_move_close_codes::tryAgainLater, kStorageUnavailableReason);
        return;
    }
    // Every other type is ignored here; the lesson handlers take theirs.
    if (message.envelope.type() == wire_types::heartbeat)
        m_broadcaster.sendTo(*connection, ServerEvent{wire_types::heartbeatAck});
}

void RoomChannel::handleClosed(ChannelConnection *connection)
{
    // Deletion waits for the event loop, so the connection and its member can still be read below.
    connection->deleteLater();
    if (!m_broadcaster.detach(connection))
        return; // replaced by a newer connection, or its room has ended
    try {
        // Comes after detach, so the count no longer includes the member that left. The view is
        // read afresh because the room may have changed since the member was admitted.
        announceMemberCount(m_rooms.roomView(connection->member().roomId));
    } catch (const RoomRefusal &) {
        // The room was deleted meanwhile; nobody is left to tell.
    } catch (const std::exception &error) {
        qWarning("announcing a member leaving failed: %s", error.what());
    }
}

void RoomChannel::endRoomChannels(const QString &roomId)
{
    // Has to come before detachRoom: send finds its receivers in the map that detachRoom empties
    // for this room.
    m_broadcaster.send(roomId, Audience::everyone(), ServerEvent{wire_types::roomEnded});
    // Once detached, the connections are no longer current, so handleClosed deletes each one
    // without announcing a falling count to a room that has ended.
    for (ChannelConnection *connection : m_broadcaster.detachRoom(roomId))
        connection->closeWith(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("room ended"));
}

void RoomChannel::closeLostRoom(const QString &roomId)
{
    // Another process serves the room now: its members reconnect there.
    for (ChannelConnection *connection : m_broadcaster.detachRoom(roomId))
        connection->closeWith(room_move_close_codes::serviceRestart, kRoomMovingReason);
}

void RoomChannel::returnFreedMemory()
{
    // Taken from the children rather than from the broadcaster, so replaced or detached
    // connections that are still closing are included.
    const QList<ChannelConnection *> connections = findChildren<ChannelConnection *>(Qt::FindDirectChildrenOnly);
    if (connections.isEmpty()) {
        FreedMemoryReturn::returnFreeHeapPages();
        return;
    }
    // Shared by the callbacks, which may run after this function has returned, and atomic so that
    // they may run in different threads. With three connections the third callback brings it to 0,
    // and the heap pages are returned once, after all have released their memory.
    auto left = std::make_shared<std::atomic<qsizetype>>(connections.size());
    for (ChannelConnection *connection : connections) {
        connection->releaseIdleMemory([left] {
            if (--*left == 0)
                FreedMemoryReturn::returnFreeHeapPages();
        });
    }
}

void RoomChannel::announceMemberCount(const RoomView &view)
{
    // Read once, so all receivers are told the same number.
    const int count = m_broadcaster.onlineCount(view.room.id);
    // The students' copy is the same for all; the teacher's names its own id.
    const QString type = wire_types::memberCountChanged;
    // Filled for the first student and copied for the others. The copies share one payload buffer,
    // which is how sendEach recognises them: for a teacher and 30 students it writes two frames,
    // not 31.
    std::optional<ServerEvent> forStudents;
    m_broadcaster.sendEach(view.room.id, Audience::everyone(), [&](const ChannelMember &receiver) {
        if (receiver.role == WhiteboardRole::teacher)
            return ServerEvent{type, memberCountChangedPayload(view, count, receiver)};
        if (!forStudents)
            forStudents = ServerEvent{type, memberCountChangedPayload(view, count, receiver)};
        return *forStudents;
    });
}

} // namespace server
