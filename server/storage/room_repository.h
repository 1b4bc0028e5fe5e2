#pragma once

#include "rooms/room_records.h"

#include <QList>
#include <QString>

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
    void touchRoom(const QString &roomId, qint64 now);
    // Ends the room if it is open; returns whether it was.
    bool endRoom(const QString &roomId, qint64 now);
    // Ends every open room whose last activity is before the cut-off; returns how many.
    int endRoomsIdleSince(qint64 cutoff, qint64 now);
    // Deletes ended rooms (with their members) that ended before the cut-off; returns how many.
    int deleteRoomsEndedBefore(qint64 cutoff);
    // Deletes the room with this code (the open one, else the one created last)
    // and everything it holds; returns whether there was one.
    bool deleteRoomByCode(const QString &code);

private:
    Database &m_database;
};

} // namespace server
