/*
 * Takes whiteboard sockets from the dispatcher, wraps each in a connection and runs the frames it
 * reads against the board that connection joined. handleFrame demands a join first, which checks
 * the token, enters the room's lease, loads the scene and lists the connection as a member. A
 * drawing operation is then prepared on the scene, stored, applied, acknowledged and broadcast, in
 * that order; strokes in progress, laser positions and views skip storage. The methods share
 * m_loaded: once a board is taken out of it, later frames of its former members are ignored.
 * Listeners for ended rooms, lost leases and revoked write rights work on the same map.
 */
#include "whiteboard_rooms/board_room_service.h"

#include "http/websocket_dispatcher.h"
#include "rooms/room_lease_answers.h"
#include "rooms/room_leases.h"
#include "rooms/room_move_close_codes.h"
#include "rooms/room_service.h"
#include "rooms/secrets.h"
#include "storage/database.h"
#include "whiteboard_rooms/board_image_repository.h"
#include "whiteboard_rooms/board_room_repository.h"
#include "whiteboard_tokens/whiteboard_token_service.h"
#include "wire/board/board_frame_writer.h"

#include <QScopeGuard>
#include <QWebSocket>

#include <algorithm>

namespace server {
namespace {

const QString kPath = QStringLiteral("/api/v0/whiteboard/ws");

// The classroom room of "/api/v0/rooms/<room id>/whiteboard/ws", split at its
// slashes: "", "api", "v0", "rooms", room id, "whiteboard", "ws".
std::optional<QString> roomOfPath(const QString &path)
{
    // The leading slash gives an empty first segment, so "/api/v0/rooms/r1/whiteboard/ws" splits
    // into seven parts with "r1" at index 4. The path without a room, kPath, splits into five and
    // gives nullopt.
    const QStringList segments = path.split(QLatin1Char('/'));
    if (segments.size() == 7 && segments.at(0).isEmpty() && segments.at(1) == QLatin1String("api")
        && segments.at(2) == QLatin1String("v0") && segments.at(3) == QLatin1String("rooms")
        && !segments.at(4).isEmpty() && segments.at(5) == QLatin1String("whiteboard")
        && segments.at(6) == QLatin1String("ws")) {
        return segments.at(4);
    }
    return std::nullopt;
}

// Operations a member may have accepted per second, and in a burst.
constexpr qint64 kOpsPerSecond = 60;
constexpr qint64 kOpBurst = 120;
constexpr qint64 kLiveChunksPerSecond = 40;
constexpr qint64 kLaserPositionsPerSecond = 30;
constexpr qint64 kViewsPerSecond = 10;

// The key of one member of one board in the budgets.
QString memberKey(const BoardMember &member)
{
    // Two connections of one uid on the same board have the same key and so share one budget; the
    // same uid on another board has its own.
    return member.boardUuid + QLatin1Char('/') + member.uid;
}

// Throws BoardRefusal unless the member may write. A board whose room has
// ended is no longer loaded, so no frame of its members gets this far.
void checkWriteRight(const BoardMember &member)
{
    if (!member.writable)
        throw BoardRefusal(BoardError::readOnly);
}

// Tries of a write that other processes sharing the database keep beating to the board.
constexpr int kStoreAttempts = 8;

// Runs `store`, which prepares on the room's scene and stores. When another
// process sharing the database wrote to the board first, `reload` brings the
// scene to what storage holds and `store` runs again.
template<typename Store, typename Reload>
auto storedOnCurrentScene(Store store, Reload reload)
{
    // A scene at seq 10 prepares operation 11; if another process stored its own 11 first, the
    // reload brings the scene to 11 and the next try prepares 12. The eighth StaleWrite goes to
    // the caller, so there are at most seven reloads. Since `store` may run several times, it must
    // not consume what it captures nor change the scene before its write has succeeded.
    for (int attempt = 1;; ++attempt) {
        try {
            return store();
        } catch (const StaleWrite &) {
            if (attempt == kStoreAttempts)
                throw;
            reload();
        }
    }
}

} // namespace

// Operations have a burst of their own, while live chunks, laser positions and views pass their
// rate as the burst too, which is one second's worth. m_refusalNotices allows one answer a second
// for each member of a board.
BoardRoomService::BoardRoomService(WhiteboardTokenService &tokens, RoomService &rooms, RoomLeases &leases,
                                   BoardRoomRepository &boards, const BoardImageRepository &images,
                                   SocketThreads &socketThreads, BoardRoomSettings settings, Clock clock,
                                   QObject *parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_rooms(rooms)
    , m_leases(leases)
    , m_boards(boards)
    , m_images(images)
    , m_socketThreads(socketThreads)
    , m_settings(settings)
    , m_opBudget(kOpsPerSecond, kOpBurst, clock)
    , m_liveBudget(kLiveChunksPerSecond, kLiveChunksPerSecond, clock)
    , m_laserBudget(kLaserPositionsPerSecond, kLaserPositionsPerSecond, clock)
    , m_viewBudget(kViewsPerSecond, kViewsPerSecond, clock)
    , m_refusalNotices(1, 1, clock)
{
    // The three callbacks capture `this`, so the ids returned here are kept for the destructor to
    // take them off again.
    m_roomEndedListener = m_rooms.addRoomEndedListener([this](const QString &roomId) { closeRooms(roomId); });
    m_roomLostListener = m_leases.addRoomLostListener([this](const QString &roomId) { closeLostRoom(roomId); });
    m_writeRevokedListener = m_tokens.addWriteRightRevokedListener(
        [this](const QString &boardUuid) { revokeStudentWrites(boardUuid); });
}

BoardRoomService::~BoardRoomService()
{
    // The token service, the leases and the room service are only referenced here and may outlive
    // this object; a listener left behind would call into a destroyed service.
    m_tokens.removeWriteRightRevokedListener(m_writeRevokedListener);
    m_leases.removeRoomLostListener(m_roomLostListener);
    m_rooms.removeRoomEndedListener(m_roomEndedListener);
}

void BoardRoomService::registerOn(WebSocketDispatcher &dispatcher)
{
    // Both forms of the path are served. The room is read again from the socket's own decoded URL,
    // because the handler is given the socket and not the path that matched; for kPath it is
    // nullopt, and the token alone decides the room.
    dispatcher.addPath([](const QString &path) { return path == kPath || roomOfPath(path); },
                       [this](std::unique_ptr<QWebSocket> socket) {
                           const std::optional<QString> pathRoom = roomOfPath(
                               socket->requestUrl().path(QUrl::FullyDecoded));
                           accept(std::move(socket), pathRoom);
                       },
                       roomLeaseGate(m_leases, roomOfPath));
}

void BoardRoomService::accept(std::unique_ptr<QWebSocket> socket, const std::optional<QString> &pathRoom)
{
    // The connection is a child of this service and is deleted in handleClosed, or with the
    // service if it is still open then. The path's room is captured by value because the frames
    // arrive long after this call has returned. No board is touched here: the connection becomes a
    // member only in join.
    auto *connection = new BoardConnection(
        std::move(socket), m_socketThreads.next(), m_settings.connection,
        [this, pathRoom](BoardConnection &sender, MemberFrame frame) {
            handleFrame(sender, pathRoom, std::move(frame));
        },
        this);
    connect(connection, &BoardConnection::closed, this, [this, connection] { handleClosed(connection); });
}

void BoardRoomService::handleFrame(BoardConnection &connection, const std::optional<QString> &pathRoom,
                                   MemberFrame frame)
{
    // A join is accepted once per connection. A second one would list the connection twice among
    // the members, and handleClosed takes out a single entry.
    if (const auto *joinFrame = std::get_if<board_frame::Join>(&frame)) {
        if (connection.isJoined())
            throw BoardRefusal(BoardError::badFrame);
        join(connection, pathRoom, *joinFrame);
        return;
    }
    if (!connection.isJoined())
        throw BoardRefusal(BoardError::notJoined);
    // A ping is answered before the board is looked up, so it needs a join but no loaded board and
    // takes nothing from the budgets.
    if (std::holds_alternative<board_frame::Ping>(frame)) {
        connection.send(frameJson(board_frame::Pong{}));
        return;
    }
    const BoardMember &member = connection.member();
    const auto loaded = m_loaded.constFind(member.boardUuid);
    if (loaded == m_loaded.cend())
        return; // the board was closed meanwhile; the connection is closing
    // The Room lives behind a shared pointer, so this reference does not depend on where the hash
    // keeps its entries.
    Room &room = **loaded;
    // A stroke in progress has the id its finished stroke will have: the sender's.
    const auto checkLiveId = [&](const QString &el) {
        if (!el.startsWith(member.uid + QLatin1Char(':')))
            throw BoardRefusal(BoardError::badFrame);
    };
    if (auto *op = std::get_if<board_frame::Op>(&frame)) {
        handleOp(connection, room, std::move(*op));
    } else if (auto *live = std::get_if<board_frame::Live>(&frame)) {
        // The id is checked before relay moves on to budgets, so a stroke under another member's
        // prefix is refused as a bad frame whatever the sender's rate. Chunks and the end of a
        // stroke draw on the same budget.
        checkLiveId(live->el);
        relay(connection, room, m_liveBudget,
              frameJson(board_frame::Relayed<board_frame::Live>{member.uid, std::move(*live)}));
    } else if (auto *end = std::get_if<board_frame::LiveEnd>(&frame)) {
        checkLiveId(end->el);
        relay(connection, room, m_liveBudget,
              frameJson(board_frame::Relayed<board_frame::LiveEnd>{member.uid, std::move(*end)}));
    } else if (auto *laser = std::get_if<board_frame::Laser>(&frame)) {
        relay(connection, room, m_laserBudget,
              frameJson(board_frame::Relayed<board_frame::Laser>{member.uid, std::move(*laser)}));
    } else if (auto *view = std::get_if<board_frame::View>(&frame)) {
        handleView(connection, room, std::move(*view));
    }
}

void BoardRoomService::join(BoardConnection &connection, const std::optional<QString> &pathRoom,
                            const board_frame::Join &frame)
{
    // The version is compared before the token is looked at, so a client with another protocol
    // version hears badVersion even if its token is no longer valid.
    if (frame.version != board_frame::kProtocolVersion)
        throw BoardRefusal(BoardError::badVersion);
    const WhiteboardTokenCheck checked = m_tokens.check(frame.room, frame.uid, frame.token);
    if (checked.status == WhiteboardTokenCheck::Status::roomClosed)
        throw BoardRefusal(BoardError::roomClosed);
    // A token that is valid for one room does not open a socket whose path names another: the two
    // room ids must be equal when the path has one.
    if (checked.status != WhiteboardTokenCheck::Status::valid || (pathRoom && *pathRoom != checked.grant.roomId))
        throw BoardRefusal(BoardError::tokenInvalid);
    // The old path reaches any process: it does not pull the room over.
    const FenceScope lease = enterRoom(checked.grant.roomId,
                                       pathRoom ? RoomLeases::Handover::ask : RoomLeases::Handover::dontAsk);

    // The scene is loaded before the connection gets its member. If loading throws, the connection
    // still counts as not joined, and handleClosed has nothing to take out of a board.
    Room &room = loadRoom(frame.room, checked.grant.roomId);
    connection.setMember(BoardMember{frame.room, checked.grant.roomId, frame.uid, checked.grant.writable,
                                     checked.grant.teacher, checked.grant.presenter});
    room.members.append(&connection);

    const BoardScene &scene = room.scene;
    // A rejoining member that names the last seq it saw gets only the later operations, provided
    // the scene's log still holds them: with since 40 and the scene at 45 it is sent the frames 41
    // to 45. Otherwise it gets the whole scene, and the fifth value of Joined tells it which of
    // the two follows.
    const bool delta = frame.since && scene.holdsAfter(*frame.since);
    connection.send(frameJson(board_frame::Joined{scene.seq(), checked.grant.writable, scene.pages(),
                                                  scene.currentPage(), !delta, checked.grant.presenter}));
    if (delta) {
        for (const QByteArray &opFrame : scene.framesAfter(*frame.since))
            connection.send(opFrame);
    } else {
        connection.sendScene(scene.elements());
    }
    if (!room.view.isEmpty())
        connection.send(room.view);
    // Nothing in this method changes the scene, so Synced carries the same seq as Joined and marks
    // the end of the catch-up.
    connection.send(frameJson(board_frame::Synced{scene.seq()}));
}

void BoardRoomService::handleOp(BoardConnection &connection, Room &room, board_frame::Op frame)
{
    // The checks run from cheap to costly: id, write right, duplicate, rate, image, lease, and
    // only then the write. For uid "u7" the id "u7:1" passes, while "u7:" is refused because
    // nothing follows the colon.
    const BoardMember &member = connection.member();
    // An id is its author's: nobody can occupy another member's ids.
    if (!frame.id.startsWith(member.uid + QLatin1Char(':')) || frame.id.size() == member.uid.size() + 1)
        throw BoardRefusal(BoardError::badFrame, frame.id);
    try {
        checkWriteRight(member);
    } catch (BoardRefusal &refusal) {
        // checkWriteRight knows only the member, so the operation's id is added here for the
        // sender to tell which operation was refused.
        refusal.setOperationId(frame.id);
        throw;
    }

    // A client that missed its acknowledgement sends the operation again. It is found by id, first
    // in the log in memory and then among the folded ids in storage, and is acknowledged with its
    // first seq instead of being drawn twice. This comes before the budget, so a resend costs
    // nothing; storage is asked only if the scene has folded operations.
    std::optional<qint64> appliedSeq = room.scene.loggedSeq(frame.id);
    if (!appliedSeq && room.scene.hasFoldedOps())
        appliedSeq = m_boards.foldedSeq(member.boardUuid, frame.id);
    if (appliedSeq) {
        connection.send(frameJson(board_frame::Ack{frame.id, *appliedSeq, true}));
        return;
    }
    if (!m_opBudget.take(memberKey(member), 1))
        throw BoardRefusal(BoardError::tooFast, frame.id);
    if (const auto *add = std::get_if<AddOp>(&frame.op)) {
        const auto *image = std::get_if<ImageShape>(&add->element->shape);
        // An image can be placed only on the board it belongs to; knowing the id of another
        // board's image is not enough.
        if (image && !m_images.belongsTo(image->imageId, member.boardUuid))
            throw BoardRefusal(BoardError::badFrame, frame.id);
    }

    // The lease is held in a local until the method returns, so it covers the write, the broadcast
    // and the fold below.
    const FenceScope lease = enterRoom(room.roomId, RoomLeases::Handover::ask);
    const auto store = [&] {
        // frame.op is copied, not moved, since `store` may run again after a reload. Preparing
        // again also repeats the scene's checks, so an operation that was fine before the reload
        // can be refused after it, for instance because the page has filled up.
        PreparedOp prepared = room.scene.prepare(frame.id, member.uid, frame.op);
        // Nothing a member receives may pass the frame cap.
        if (prepared.frame.size() > board_limits::kFrameCapBytes)
            throw BoardRefusal(BoardError::frameTooLarge, frame.id);
        m_boards.storeOp(room.roomId, member.boardUuid, prepared);
        return prepared;
    };
    const PreparedOp prepared = [&] {
        try {
            return storedOnCurrentScene(store, [&] { room.scene = BoardScene(m_boards.load(member.boardUuid)); });
        } catch (const RoomMoving &) {
            // Fenced off: another process took the room meanwhile. The refusal
            // names no operation, which the engine would drop: it keeps it
            // pending and sends it again after it rejoins.
            throw BoardRefusal(BoardError::roomMoving);
        } catch (const StorageUnavailable &) {
            throw BoardRefusal(BoardError::roomMoving);
        }
    }();
    // prepare leaves the scene untouched, so any failure up to here leaves memory as it was. The
    // scene changes only after the write, and nobody is told of an operation that storage does not
    // hold.
    room.scene.apply(prepared);
    connection.send(frameJson(board_frame::Ack{frame.id, prepared.op.seq, false}));
    broadcast(room, prepared.frame, &connection);

    foldIfLong(room, member.boardUuid);
    // Drawing keeps the classroom room from going idle.
    try {
        // The operation is already stored and acknowledged here, so a failure is only logged;
        // letting it out would report an accepted operation as refused.
        m_rooms.recordChannelActivity(room.roomId);
    } catch (const std::exception &error) {
        qWarning("recording room activity failed: %s", error.what());
    }
}

void BoardRoomService::relay(BoardConnection &connection, Room &room, WriteBudget &budget, const QByteArray &frame)
{
    const BoardMember &member = connection.member();
    // The budget is taken before the write right is checked, so a member without the right uses up
    // its rate as well and is dropped in silence beyond it.
    if (!budget.take(memberKey(member), 1))
        return; // over the rate: dropped without an answer
    try {
        checkWriteRight(member);
    } catch (const BoardRefusal &refusal) {
        // A read-only member's frames are dropped either way; m_refusalNotices only decides
        // whether this one is also answered. At 40 live chunks a second, about one is answered and
        // the others vanish.
        if (refusal.error() == BoardError::readOnly && !answersRefusal(member))
            return;
        throw;
    }
    if (frame.size() > board_limits::kFrameCapBytes)
        throw BoardRefusal(BoardError::frameTooLarge);
    broadcast(room, frame, &connection);
}

void BoardRoomService::handleView(BoardConnection &connection, Room &room, board_frame::View frame)
{
    // The role is the one the join found: no token lookup for a frame sent several times a second.
    const BoardMember &member = connection.member();
    if (!member.presenter) {
        if (!answersRefusal(member))
            return;
        throw BoardRefusal(BoardError::notPresenter);
    }
    if (!m_viewBudget.take(memberKey(member), 1))
        return; // over the rate: dropped without an answer
    // The frame is kept exactly as it was relayed, with the presenter's uid in it, and join sends
    // the same bytes to later members. Each view replaces the one before.
    room.view = frameJson(board_frame::Relayed<board_frame::View>{member.uid, std::move(frame)});
    broadcast(room, room.view, &connection);
}

bool BoardRoomService::answersRefusal(const BoardMember &member)
{
    return m_refusalNotices.take(memberKey(member), 1);
}

void BoardRoomService::broadcast(const Room &room, const QByteArray &frame, const BoardConnection *except) const
{
    for (BoardConnection *member : room.members) {
        if (member != except)
            member->send(frame);
    }
}

void BoardRoomService::foldIfLong(Room &room, const QString &boardUuid)
{
    // Both limits come from the settings: with 5000 and 2500, the operation that makes the log
    // 5001 long folds the oldest 2501.
    const std::optional<FoldPlan> plan = room.scene.foldPlan(m_settings.maxLoggedOps, m_settings.keptLoggedOps);
    if (!plan)
        return;
    try {
        // Storage comes first: if it throws, applyFold is skipped and the scene still matches what
        // is stored. The operation that led here has already been acknowledged, so the error stays
        // inside this method.
        m_boards.storeFold(room.roomId, boardUuid, *plan);
        room.scene.applyFold(*plan);
    } catch (const std::exception &error) {
        // The log stays as it is; the next operation tries again.
        qWarning("folding a whiteboard log failed: %s", error.what());
    }
}

BoardRoomService::Room &BoardRoomService::loadRoom(const QString &boardUuid, const QString &roomId)
{
    auto loaded = m_loaded.find(boardUuid);
    // The scene is loaded before anything is inserted, so a load that throws leaves no empty board
    // in m_loaded.
    if (loaded == m_loaded.end())
        loaded = m_loaded.insert(boardUuid,
                                 std::make_shared<Room>(Room{roomId, BoardScene(m_boards.load(boardUuid)), {}, {}}));
    return **loaded;
}

void BoardRoomService::resetBoard(const QString &roomId, const QString &boardUuid)
{
    // A board nobody has joined is loaded for the reset only.
    const bool wasLoaded = m_loaded.contains(boardUuid);
    // The guard is set before the board is loaded and also runs when the reset throws. Without it,
    // a board with no members would stay in m_loaded, as handleClosed drops a board only when a
    // member leaves.
    const auto unload = qScopeGuard([&] {
        if (!wasLoaded)
            m_loaded.remove(boardUuid);
    });
    Room &room = loadRoom(boardUuid, roomId);
    const auto reset = [&] {
        // Seq 0 means that no operation was ever stored, so there is nothing to empty. The test is
        // inside the lambda because a reload can change the seq.
        if (room.scene.seq() == 0)
            return;
        const PreparedOp prepared = room.scene.prepareReset(QStringLiteral("service:") + secrets::randomUuid());
        // The ids are collected before applyReset, which clears the log they are read from. The
        // broadcast leaves nobody out, since no member sent this operation.
        m_boards.storeReset(roomId, boardUuid, prepared.op.seq, room.scene.resetFoldedIds(prepared));
        room.scene.applyReset(prepared);
        broadcast(room, prepared.frame);
    };
    storedOnCurrentScene(reset, [&] { room.scene = BoardScene(m_boards.load(boardUuid)); });
}

void BoardRoomService::handleClosed(BoardConnection *connection)
{
    // The connection is still emitting its closed signal, so it is deleted later from the event
    // loop; that also keeps the boardUuid reference below valid.
    connection->deleteLater();
    if (!connection->isJoined())
        return;
    const QString &boardUuid = connection->member().boardUuid;
    const auto loaded = m_loaded.find(boardUuid);
    // The board is already gone if unloadRoom took it out before its members were closed.
    if (loaded == m_loaded.end())
        return;
    (*loaded)->members.removeOne(connection);
    if ((*loaded)->members.isEmpty())
        m_loaded.erase(loaded);
}

bool BoardRoomService::hasMembers(const QString &roomId) const
{
    // m_loaded is keyed by board, so finding a room means going through the boards. A board loaded
    // only for a reset has no members and does not count.
    return std::any_of(m_loaded.cbegin(), m_loaded.cend(), [&](const std::shared_ptr<Room> &room) {
        return room->roomId == roomId && !room->members.isEmpty();
    });
}

FenceScope BoardRoomService::enterRoom(const QString &roomId, RoomLeases::Handover handover)
{
    // Both failures become roomMoving without an operation id, so handleOp and join give a client
    // the same answer whether the room is moving or storage cannot be reached.
    try {
        return m_leases.enter(roomId, handover);
    } catch (const RoomMoving &) {
        throw BoardRefusal(BoardError::roomMoving);
    } catch (const StorageUnavailable &) {
        throw BoardRefusal(BoardError::roomMoving);
    }
}

QList<BoardConnection *> BoardRoomService::unloadRoom(const QString &roomId)
{
    // The boards leave m_loaded before the callers close anyone, and the members are returned in a
    // list of their own. Closing a connection can therefore run handleClosed without disturbing
    // the loop over them.
    QList<BoardConnection *> members;
    for (auto loaded = m_loaded.begin(); loaded != m_loaded.end();) {
        if ((*loaded)->roomId == roomId) {
            members += (*loaded)->members;
            loaded = m_loaded.erase(loaded);
        } else {
            ++loaded;
        }
    }
    return members;
}

void BoardRoomService::closeRooms(const QString &roomId)
{
    for (BoardConnection *member : unloadRoom(roomId))
        member->refuse(BoardRefusal(BoardError::roomClosed));
}

void BoardRoomService::closeLostRoom(const QString &roomId)
{
    // Another process serves the room now: its members rejoin there, where the scenes are loaded anew.
    for (BoardConnection *member : unloadRoom(roomId))
        member->closeWith(room_move_close_codes::serviceRestart, boardErrorCode(BoardError::roomMoving));
}

void BoardRoomService::revokeStudentWrites(const QString &boardUuid)
{
    const auto loaded = m_loaded.constFind(boardUuid);
    if (loaded == m_loaded.cend())
        return;
    // Only the right held with the connection changes: students stay joined and go on receiving,
    // and their next operation fails in checkWriteRight. Teachers are passed over.
    for (BoardConnection *member : (*loaded)->members) {
        if (!member->member().teacher)
            member->revokeWriteRight();
    }
}

} // namespace server
