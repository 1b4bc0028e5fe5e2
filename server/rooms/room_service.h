#pragma once

#include "rooms/board_page.h"
#include "rooms/room_records.h"
#include "time/clock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace server {

class RoomRepository;

struct RoomSettings
{
    // Students that may hold a seat in one room.
    int capacity = 60;
    // A joined student that has not opened its room channel within this time loses its seat.
    std::chrono::milliseconds seatClaimTimeout = std::chrono::seconds(60);
    std::chrono::milliseconds idleTimeout = std::chrono::hours(12);
    // An open room that its teacher has never connected to expires this long after its creation.
    std::chrono::milliseconds unclaimedRoomTimeout = std::chrono::minutes(10);
    std::chrono::milliseconds endedRoomRetention = std::chrono::hours(7 * 24);
    int maxOpenRooms = 1000;
    // Rooms open at once that were created from one client address.
    int maxOpenRoomsPerAddress = 20;
};

// A request the room rules refuse.
class RoomRefusal : public std::runtime_error
{
public:
    // tooManyOpenRooms: the cap on open rooms in total; tooManyRoomsFromAddress:
    // the cap on open rooms created from one address. notMember: the caller's
    // identity does not match a member of the room.
    enum class Reason { roomNotFound, roomFull, tooManyOpenRooms, tooManyRoomsFromAddress, notMember };

    explicit RoomRefusal(Reason reason);
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

struct CreatedRoom
{
    QString roomId;
    QString code;
    // The teacher's own WebSocket path; its secret part is not stored.
    QString wsPath;
};

struct JoinedRoom
{
    QString roomId;
    QString code;
    QString clientId;
    // The student's own WebSocket path; its secret part is not stored.
    QString wsPath;
};

// A room as its members see it: the stored room and its students.
struct RoomView
{
    RoomRecord room;
    // Every student holding a seat, in the order they joined.
    QList<MemberRecord> students;
};

// A member admitted to its room channel.
struct ChannelMember
{
    QString roomId;
    QString clientId;
    WhiteboardRole role = WhiteboardRole::student;
};

// The rules of rooms: codes, seats, identities, expiry. No HTTP and no SQL
// here; storage goes through the repository, one transaction per accepted change.
class RoomService
{
public:
    // Proposes a six-digit room code; by default a secure random one.
    using CodeSource = std::function<QString()>;
    // Told, after the change is stored, that an open room has ended.
    using RoomEndedListener = std::function<void(const QString &roomId)>;

    RoomService(RoomRepository &repository, RoomSettings settings, Clock clock = systemClock(), CodeSource codes = {});

    // creatorAddress: what the creator is counted by (its network address), or
    // empty when unknown; only a keyed hash of it is stored, under a key this
    // object holds in memory. Throws RoomRefusal(tooManyOpenRooms) when the cap
    // on open rooms in total is reached, RoomRefusal(tooManyRoomsFromAddress)
    // when that of the address is.
    CreatedRoom createRoom(const QString &creatorAddress = QString());
    // Seats a new student in the open room with this code. Throws
    // RoomRefusal(roomNotFound) for an unknown, ended or expired code and
    // RoomRefusal(roomFull) when every seat is taken. Seats whose channel was
    // not opened in time are released first.
    JoinedRoom joinRoom(const QString &code, const QString &displayName);
    // The room with its students; reading it ends it when it has expired.
    // Throws RoomRefusal(roomNotFound) for an unknown room id.
    RoomView roomView(const QString &roomId);
    // The same for a room that is still open; an ended or expired one is
    // refused with RoomRefusal(roomNotFound).
    RoomView openRoomView(const QString &roomId);
    // The room alone, without its students, while it is open; nothing for an
    // unknown, ended or expired one (reading it ends it when it has expired).
    std::optional<RoomRecord> findOpenRoom(const QString &roomId);
    // Checks the identity a room channel connection claims: the secret part of
    // its path, its client id and its role. The first teacher connection on
    // the teacher's path binds its client id to the room for good, a student's
    // first connection claims its seat for good. Throws
    // RoomRefusal(roomNotFound) for an unknown, ended or expired room and
    // RoomRefusal(notMember) for any mismatch.
    ChannelMember admitToChannel(const QString &roomId, const QString &pathSecret, const QString &clientId,
                                 WhiteboardRole role);
    // Checks that the client id is the one bound by the room's teacher (none is
    // before the teacher's first connection). Throws RoomRefusal(roomNotFound)
    // for an unknown room and RoomRefusal(notMember) for any other id.
    void checkTeacher(const QString &roomId, const QString &clientId) const;
    bool hasStudent(const QString &roomId, const QString &studentClientId) const;
    // Ends the room if it is open and tells the listeners.
    void endRoom(const QString &roomId);
    // Adds a listener, told in the order added; the id removes it again.
    int addRoomEndedListener(RoomEndedListener listener);
    void removeRoomEndedListener(int listenerId);
    // Records activity on the room's channel: stored at most once a minute per
    // room, otherwise only noted in memory.
    void recordChannelActivity(const QString &roomId);
    // Ends expired rooms, releases seats not claimed in time and deletes rooms
    // ended longer ago than the retention.
    void sweep();

private:
    // Ends the open rooms that have expired (idle, or never connected to by
    // their teacher) and tells the listeners of each.
    void expireRooms(qint64 now);
    bool hasExpired(const RoomRecord &room, qint64 now) const;
    // The open room, its activity recorded. Throws RoomRefusal(roomNotFound)
    // when it is unknown, ended or has just expired.
    RoomRecord openRoom(const QString &roomId, qint64 now);
    // Ends the open room when it has expired, else records its activity (at
    // most once a minute, so that reads rarely write).
    void recordActivity(RoomRecord &room, qint64 now);
    ChannelMember admitTeacher(const RoomRecord &room, const QString &clientId);
    ChannelMember admitStudent(const RoomRecord &room, const QString &pathSecret, const QString &clientId,
                               WhiteboardRole role);
    QString unusedRoomCode() const;
    void notifyRoomEnded(const QString &roomId);

    RoomRepository &m_repository;
    RoomSettings m_settings;
    Clock m_clock;
    CodeSource m_codes;
    std::map<int, RoomEndedListener> m_roomEndedListeners;
    int m_nextListenerId = 0;
    // Key of the creators' address hashes; never stored.
    QByteArray m_addressKey;
    // When channel activity of each room was last stored.
    QHash<QString, qint64> m_storedChannelActivity;
};

} // namespace server
