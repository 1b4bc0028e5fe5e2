/*
 * Holds the rules for a room's life: creating, joining, admitting connections to its channel,
 * expiring and ending it. Secrets leave this code once, inside the returned WebSocket path, while
 * storage gets their hashes. Expiry happens both in bulk, on create, join and sweep, and for a
 * single room whenever it is opened or viewed, so a room past its limits is ended even between
 * sweeps. Listeners hear of an end after the transaction that ended the room has returned, and
 * only if that call changed the status.
 */
#include "rooms/room_service.h"

#include "rooms/display_name.h"
#include "rooms/room_repository.h"
#include "rooms/secrets.h"

#include <algorithm>

namespace server {
namespace {

// 256 random bits in every WebSocket path and in the key of address hashes.
constexpr int kPathSecretBytes = 32;
constexpr int kAddressKeyBytes = 32;
// Longer client ids are refused rather than hashed and compared.
constexpr qsizetype kMaxClientIdLength = 128;
// Bounds the search in unusedRoomCode. If half of all codes were open, 64 even, independent draws
// would all collide with a chance of 1 in 2^64.
constexpr int kCodeAttempts = 64;
// Reading a room records activity at most this often, so reads rarely write.
constexpr qint64 kActivityResolutionMs = 60 * 1000;

// The two-argument form of arg() fills both places in one pass, so a percent sign in the room id
// could not be taken for a placeholder.
QString wsPath(const QString &roomId, const QString &secret)
{
    return QStringLiteral("/api/v0/rooms/%1/ws/%2").arg(roomId, secret);
}

const char *refusalText(RoomRefusal::Reason reason)
{
    switch (reason) {
    case RoomRefusal::Reason::roomNotFound:
        return "room not found";
    case RoomRefusal::Reason::roomFull:
        return "room full";
    case RoomRefusal::Reason::tooManyOpenRooms:
        return "too many open rooms";
    case RoomRefusal::Reason::tooManyRoomsFromAddress:
        return "too many open rooms from one address";
    case RoomRefusal::Reason::notMember:
        return "not a member";
    }
    return "refused";
}

} // namespace

RoomRefusal::RoomRefusal(Reason reason)
    : std::runtime_error(refusalText(reason))
    , m_reason(reason)
{
}

// Without a code source, the random one is used. The address key is drawn anew for each service
// object, so address hashes can be compared only with those made by the same object.
RoomService::RoomService(RoomRepository &repository, RoomSettings settings, Clock clock, CodeSource codes)
    : m_repository(repository)
    , m_settings(settings)
    , m_clock(std::move(clock))
    , m_codes(codes ? std::move(codes) : CodeSource(&secrets::randomRoomCode))
    , m_addressKey(secrets::randomHex(kAddressKeyBytes).toLatin1())
{
}

// The returned path is the one place where the teacher's secret appears in clear; it cannot be
// rebuilt from the stored hash.
CreatedRoom RoomService::createRoom(const QString &creatorAddress)
{
    const qint64 now = m_clock();
    const QString secret = secrets::randomHex(kPathSecretBytes);
    RoomRecord room;
    room.id = secrets::randomUuid();
    room.teacherKeyHash = secrets::sha256Hex(secret);
    room.sharedBoardUuid = secrets::randomUuid();
    room.createdAt = now;
    room.lastActiveAt = now;
    // An empty address leaves the hash unset, which also skips the limit per address below.
    if (!creatorAddress.isEmpty())
        room.creatorAddressHash = secrets::keyedHashHex(m_addressKey, creatorAddress);

    // Runs before the counts, so rooms already past their time do not use up the limits. It has
    // its own transaction and calls listeners, hence its place outside the one below.
    expireRooms(now);
    // The counts, the choice of a code and the insert share one transaction. A refusal is thrown
    // before anything is written.
    m_repository.transaction([&] {
        if (m_repository.countOpenRooms() >= m_settings.maxOpenRooms)
            throw RoomRefusal(RoomRefusal::Reason::tooManyOpenRooms);
        if (room.creatorAddressHash
            && m_repository.countOpenRoomsFrom(*room.creatorAddressHash) >= m_settings.maxOpenRoomsPerAddress) {
            throw RoomRefusal(RoomRefusal::Reason::tooManyRoomsFromAddress);
        }
        room.code = unusedRoomCode();
        m_repository.insertRoom(room);
    });
    return CreatedRoom{room.id, room.code, wsPath(room.id, secret)};
}

// Creates the seat only; it stays unclaimed until admitStudent sees the first connection, and it
// is lost if that takes longer than seatClaimTimeout.
JoinedRoom RoomService::joinRoom(const QString &code, const QString &displayName)
{
    const qint64 now = m_clock();
    const QString secret = secrets::randomHex(kPathSecretBytes);
    MemberRecord member;
    member.clientId = secrets::randomUuid();
    member.role = WhiteboardRole::student;
    member.displayName = cleanDisplayName(displayName);
    member.keyHash = secrets::sha256Hex(secret);
    member.answerBoardUuid = secrets::randomUuid();
    member.joinedAt = now;

    JoinedRoom joined;
    expireRooms(now);
    m_repository.transaction([&] {
        const std::optional<RoomRecord> room = m_repository.findOpenRoomByCode(code);
        if (!room)
            throw RoomRefusal(RoomRefusal::Reason::roomNotFound);
        // Frees seats that were never claimed before counting, so abandoned joins do not keep the
        // room full.
        m_repository.releaseUnclaimedSeats(now - m_settings.seatClaimTimeout.count(), room->id);
        const int students = m_repository.countStudents(room->id);
        // With a capacity of 30, a count of 29 admits the thirtieth student and a count of 30
        // refuses.
        if (students >= m_settings.capacity)
            throw RoomRefusal(RoomRefusal::Reason::roomFull);
        member.roomId = room->id;
        m_repository.insertMember(member);
        m_repository.touchRoom(room->id, now);
        joined = JoinedRoom{room->id, room->code, member.clientId, wsPath(room->id, secret)};
    });
    return joined;
}

// Unlike openRoomView, this also answers for an ended room. An open room that turns out to be
// expired is ended here and shown with the ended status.
RoomView RoomService::roomView(const QString &roomId)
{
    const qint64 now = m_clock();
    std::optional<RoomRecord> room = m_repository.findRoom(roomId);
    if (!room)
        throw RoomRefusal(RoomRefusal::Reason::roomNotFound);
    if (room->status == RoomStatus::open)
        recordActivity(*room, now);
    return RoomView{*room, m_repository.listStudents(roomId)};
}

RoomView RoomService::openRoomView(const QString &roomId)
{
    const RoomRecord room = openRoom(roomId, m_clock());
    return RoomView{room, m_repository.listStudents(roomId)};
}

// Turns only refusals into an empty result; other exceptions pass through. The lookup is not a
// pure read: it may record activity or end an expired room.
std::optional<RoomRecord> RoomService::findOpenRoom(const QString &roomId)
{
    try {
        return openRoom(roomId, m_clock());
    } catch (const RoomRefusal &) {
        return std::nullopt;
    }
}

// The path secret tells teacher from student, and the claimed role must agree with it. The room is
// checked first, so a missing or ended room is reported as not found, while every later failure
// gives the same notMember refusal.
ChannelMember RoomService::admitToChannel(const QString &roomId, const QString &pathSecret, const QString &clientId,
                                          WhiteboardRole role)
{
    const RoomRecord room = openRoom(roomId, m_clock());
    if (clientId.isEmpty() || clientId.size() > kMaxClientIdLength)
        throw RoomRefusal(RoomRefusal::Reason::notMember);
    if (secrets::matchesHash(pathSecret, room.teacherKeyHash)) {
        // A teacher's secret with another role is refused here and does not fall through to the
        // student lookup.
        if (role != WhiteboardRole::teacher)
            throw RoomRefusal(RoomRefusal::Reason::notMember);
        return admitTeacher(room, clientId);
    }
    return admitStudent(room, pathSecret, clientId, role);
}

// The first client id to arrive with the teacher's secret becomes the teacher; after that, only
// the same id is admitted.
ChannelMember RoomService::admitTeacher(const RoomRecord &room, const QString &clientId)
{
    std::optional<QString> boundHash = room.teacherClientIdHash;
    if (!boundHash) {
        // Conditional: when another server process bound a teacher meanwhile, that one stays.
        m_repository.transaction([&] { m_repository.bindTeacher(room.id, secrets::sha256Hex(clientId)); });
        // Read again because the update may have lost to another process; the stored hash decides,
        // not the one just offered. If the room has been deleted meanwhile, the old record still
        // has no hash and the caller is refused.
        boundHash = m_repository.findRoom(room.id).value_or(room).teacherClientIdHash;
    }
    if (!boundHash || !secrets::matchesHash(clientId, *boundHash))
        throw RoomRefusal(RoomRefusal::Reason::notMember);
    return ChannelMember{room.id, clientId, WhiteboardRole::teacher};
}

ChannelMember RoomService::admitStudent(const RoomRecord &room, const QString &pathSecret, const QString &clientId,
                                        WhiteboardRole role)
{
    // Looked up by the secret's hash, so the lookup's timing says nothing about the secret.
    const std::optional<MemberRecord> member = m_repository.findMemberByKey(room.id, secrets::sha256Hex(pathSecret));
    if (!member || member->role != WhiteboardRole::student || role != WhiteboardRole::student
        || !secrets::equalInConstantTime(member->clientId, clientId)) {
        throw RoomRefusal(RoomRefusal::Reason::notMember);
    }
    // The time limit applies to the first connection only; a student who connected once can come
    // back however old the seat is.
    if (!member->connectedAt) {
        // A seat not claimed in time is released by the next join or sweep; it is not claimed now.
        const qint64 now = m_clock();
        // Same boundary as releaseUnclaimedSeats: with a timeout of 30000, a seat from 70000 can
        // be claimed at 100000 but not at 100001.
        if (now - member->joinedAt > m_settings.seatClaimTimeout.count())
            throw RoomRefusal(RoomRefusal::Reason::notMember);
        m_repository.transaction([&] { m_repository.markConnected(member->clientId, now); });
    }
    return ChannelMember{room.id, member->clientId, WhiteboardRole::student};
}

// Does not look at the status, so the teacher of an ended room passes while the room is still
// stored. It neither binds a teacher nor records activity; a room without a bound teacher refuses
// everyone.
void RoomService::checkTeacher(const QString &roomId, const QString &clientId) const
{
    const std::optional<RoomRecord> room = m_repository.findRoom(roomId);
    if (!room)
        throw RoomRefusal(RoomRefusal::Reason::roomNotFound);
    if (clientId.isEmpty() || clientId.size() > kMaxClientIdLength || !room->teacherClientIdHash
        || !secrets::matchesHash(clientId, *room->teacherClientIdHash)) {
        throw RoomRefusal(RoomRefusal::Reason::notMember);
    }
}

// Reads the room's whole student list and scans it, so the cost grows with the number of students.
bool RoomService::hasStudent(const QString &roomId, const QString &studentClientId) const
{
    const QList<MemberRecord> students = m_repository.listStudents(roomId);
    return std::any_of(students.cbegin(), students.cend(),
                       [&](const MemberRecord &student) { return student.clientId == studentClientId; });
}

// Safe to repeat: only the call that changed the status notifies, so an unknown or already ended
// room has no effect.
void RoomService::endRoom(const QString &roomId)
{
    const qint64 now = m_clock();
    bool ended = false;
    m_repository.transaction([&] { ended = m_repository.endRoom(roomId, now); });
    if (ended)
        notifyRoomEnded(roomId);
}

// The returned id is what removeRoomEndedListener needs; ids count upwards and are not reused.
int RoomService::addRoomEndedListener(RoomEndedListener listener)
{
    const int id = m_nextListenerId++;
    m_roomEndedListeners.emplace(id, std::move(listener));
    return id;
}

void RoomService::removeRoomEndedListener(int listenerId)
{
    m_roomEndedListeners.erase(listenerId);
}

// Remembers the last write in memory, so frequent channel traffic needs no database access in
// between. After a write at 0, a call at 59999 returns early and one at 60000 writes again.
void RoomService::recordChannelActivity(const QString &roomId)
{
    const qint64 now = m_clock();
    const auto stored = m_storedChannelActivity.constFind(roomId);
    if (stored != m_storedChannelActivity.cend() && now - *stored < kActivityResolutionMs)
        return;
    m_repository.transaction([&] { m_repository.touchRoom(roomId, now); });
    // Set after the write, so a write that throws leaves no mark and the next call tries again.
    m_storedChannelActivity.insert(roomId, now);
}

// Rooms expire first, which means the seat release covers only those still open. Rooms ended in
// this pass carry the current time and so remain until endedRoomRetention has gone by.
void RoomService::sweep()
{
    const qint64 now = m_clock();
    expireRooms(now);
    m_repository.transaction([&] {
        m_repository.releaseUnclaimedSeats(now - m_settings.seatClaimTimeout.count());
        m_repository.deleteRoomsEndedBefore(now - m_settings.endedRoomRetention.count());
    });
    // Marks older than the resolution no longer hold back a write.
    m_storedChannelActivity.removeIf(
        [now](const auto &stored) { return now - stored.value() >= kActivityResolutionMs; });
}

void RoomService::expireRooms(qint64 now)
{
    QStringList ended;
    m_repository.transaction([&] {
        const QStringList expired = m_repository.findExpiredRooms(now - m_settings.idleTimeout.count(),
                                                                  now - m_settings.unclaimedRoomTimeout.count());
        for (const QString &roomId : expired) {
            // False means the room was ended by someone else since the query, so it is not
            // announced here.
            if (m_repository.endRoom(roomId, now))
                ended.append(roomId);
        }
    });
    for (const QString &roomId : ended)
        notifyRoomEnded(roomId);
}

// Must agree with findExpiredRooms. With an idle timeout of 1000 and activity at 5000, both keep
// the room at 6000 and expire it at 6001.
bool RoomService::hasExpired(const RoomRecord &room, qint64 now) const
{
    const bool idle = now - room.lastActiveAt > m_settings.idleTimeout.count();
    const bool unclaimed = !room.teacherClientIdHash && now - room.createdAt > m_settings.unclaimedRoomTimeout.count();
    return idle || unclaimed;
}

// The status is tested again after recordActivity, because that call may just have ended the room
// through this same record.
RoomRecord RoomService::openRoom(const QString &roomId, qint64 now)
{
    std::optional<RoomRecord> room = m_repository.findRoom(roomId);
    if (room && room->status == RoomStatus::open)
        recordActivity(*room, now);
    if (!room || room->status != RoomStatus::open)
        throw RoomRefusal(RoomRefusal::Reason::roomNotFound);
    return *room;
}

// Changes the caller's copy along with storage, so the caller sees the new status or time without
// a second read.
void RoomService::recordActivity(RoomRecord &room, qint64 now)
{
    if (hasExpired(room, now)) {
        endRoom(room.id);
        room.status = RoomStatus::ended;
    } else if (now - room.lastActiveAt >= kActivityResolutionMs) {
        m_repository.transaction([&] { m_repository.touchRoom(room.id, now); });
        room.lastActiveAt = now;
    }
}

// Dropping the activity mark first keeps the map from holding on to ended rooms. Listeners run in
// the order they were added, and one removed during the loop is still called from the copy.
void RoomService::notifyRoomEnded(const QString &roomId)
{
    m_storedChannelActivity.remove(roomId);
    // A copy, so that a listener may remove itself.
    const std::map<int, RoomEndedListener> listeners = m_roomEndedListeners;
    for (const auto &[id, listener] : listeners)
        listener(roomId);
}

// Called inside createRoom's transaction, just before the insert that uses the code.
QString RoomService::unusedRoomCode() const
{
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        QString code = m_codes();
        if (!m_repository.isCodeOpen(code))
            return code;
    }
    // Only reachable when nearly every code is taken.
    throw RoomRefusal(RoomRefusal::Reason::tooManyOpenRooms);
}

} // namespace server
