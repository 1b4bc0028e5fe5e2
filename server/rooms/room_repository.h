#pragma once

#include "rooms/room_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace server {

class Database;

// Rooms and members in storage. Every statement is parameterised; callers group
// the writes of one accepted request with transaction().
class RoomRepository
{
public:
    explicit RoomRepository(Database &database);

    void transaction(const std::function<void()> &work);

    std::optional<RoomRecord> findRoom(const QString &roomId) const;
    std::optional<RoomRecord> findOpenRoomByCode(const QString &code) const;
    bool isCodeOpen(const QString &code) const;
    int countOpenRooms() const;
    // Open rooms created from the address with this keyed hash.
    int countOpenRoomsFrom(const QString &creatorAddressHash) const;
    // Open rooms idle since the idle cut-off, or created before the unclaimed
    // cut-off and never connected to by their teacher.
    QStringList findExpiredRooms(qint64 idleCutoff, qint64 unclaimedCutoff) const;
    int countStudents(const QString &roomId) const;
    // The member of the room whose WebSocket path secret has this hash.
    std::optional<MemberRecord> findMemberByKey(const QString &roomId, const QString &keyHash) const;
    // The room's students in the order they joined.
    QList<MemberRecord> listStudents(const QString &roomId) const;

    void insertRoom(const RoomRecord &room);
    void insertMember(const MemberRecord &member);
    void setFocusedStudent(const QString &roomId, const std::optional<QString> &studentClientId);
    void setTeacherDisplayName(const QString &roomId, const QString &displayName);
    // Returns whether the room has that student.
    bool setStudentDisplayName(const QString &roomId, const QString &studentClientId, const QString &displayName);
    // Stores the teacher's client id hash unless one is bound already; returns whether it was stored.
    bool bindTeacher(const QString &roomId, const QString &clientIdHash);
    // Records that the student opened its room channel, unless it did before.
    void markConnected(const QString &studentClientId, qint64 now);
    // Deletes the students (with what they hold) that joined before the cut-off
    // and never opened their channel: in the given room, or in every open room.
    int releaseUnclaimedSeats(qint64 joinedBefore, const std::optional<QString> &roomId = std::nullopt);
    void touchRoom(const QString &roomId, qint64 now);
    // Ends the room if it is open and forgets its creator's address; returns whether it was open.
    bool endRoom(const QString &roomId, qint64 now);
    // Deletes ended rooms (with their members) that ended before the cut-off; returns how many.
    int deleteRoomsEndedBefore(qint64 cutoff);
    // Deletes the room with this code (the open one, else the one created last)
    // and everything it holds; returns whether there was one.
    bool deleteRoomByCode(const QString &code);

private:
    Database &m_database;
};

} // namespace server
