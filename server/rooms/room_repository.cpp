/*
 * Keeps rooms and their members in SQL tables and turns rows back into records. The pattern is to
 * prepare a statement, bind its values in placeholder order, run it through Database::exec and
 * then read rows or the affected-row count. Rules that must hold against concurrent writers sit in
 * the WHERE clauses of the updates, so the row count tells the caller whether its change won. No
 * method opens a transaction itself; a caller that needs several steps to hold together wraps them
 * in transaction(). Times are compared as plain millisecond integers supplied by the caller.
 */
#include "rooms/room_repository.h"

#include "storage/database.h"
#include "storage/sql_values.h"

#include <QSqlQuery>
#include <QVariant>

namespace server {
namespace {

// The order is a contract: roomFromQuery reads these columns by position and the room insert binds
// its values in the same order. A new column belongs at the end, together with one more
// placeholder, bind and read.
const QString kRoomColumns = QStringLiteral(
    "id, code, status, teacher_key_hash, teacher_client_id_hash, shared_board_uuid, collaboration_enabled, "
    "current_page_index, focused_student_client_id, created_at, last_active_at, ended_at, teacher_display_name, "
    "creator_address_hash");
// Shared in the same way by memberFromQuery and insertMember: eight columns, eight placeholders,
// one order.
const QString kMemberColumns = QStringLiteral(
    "client_id, room_id, role, display_name, key_hash, answer_board_uuid, joined_at, connected_at");

// Needs a query already positioned on a row that was selected with kRoomColumns.
RoomRecord roomFromQuery(const QSqlQuery &query)
{
    RoomRecord room;
    room.id = query.value(0).toString();
    room.code = query.value(1).toString();
    // An unknown status can only come from a newer server; treat such a room as ended.
    room.status = roomStatusFromText(query.value(2).toString()).value_or(RoomStatus::ended);
    room.teacherKeyHash = query.value(3).toString();
    room.teacherClientIdHash = optionalText(query.value(4));
    room.sharedBoardUuid = query.value(5).toString();
    // Stored as an integer, 1 or 0; any other non-zero value also reads as true.
    room.collaborationEnabled = query.value(6).toInt() != 0;
    room.currentPageIndex = query.value(7).toInt();
    room.focusedStudentClientId = optionalText(query.value(8));
    room.createdAt = query.value(9).toLongLong();
    room.lastActiveAt = query.value(10).toLongLong();
    room.endedAt = optionalInteger(query.value(11));
    room.teacherDisplayName = optionalText(query.value(12));
    room.creatorAddressHash = optionalText(query.value(13));
    return room;
}

// Expects a current row selected with kMemberColumns, since the indices follow that list.
MemberRecord memberFromQuery(const QSqlQuery &query)
{
    MemberRecord member;
    member.clientId = query.value(0).toString();
    member.roomId = query.value(1).toString();
    // Only students are stored as members; an unknown role can only come from a newer server.
    member.role = whiteboardRoleFromWire(query.value(2).toString()).value_or(WhiteboardRole::student);
    member.displayName = query.value(3).toString();
    member.keyHash = query.value(4).toString();
    member.answerBoardUuid = query.value(5).toString();
    member.joinedAt = query.value(6).toLongLong();
    member.connectedAt = optionalInteger(query.value(7));
    return member;
}

// Runs a query whose values are already bound and maps its first row; further rows are ignored, so
// the WHERE clause has to single out the room.
std::optional<RoomRecord> firstRoom(QSqlQuery &query)
{
    Database::exec(query, "reading a room");
    if (!query.next())
        return std::nullopt;
    return roomFromQuery(query);
}

// Meant for COUNT queries, which yield one row even when nothing matches; the 0 covers a result
// without any row.
int firstInteger(QSqlQuery &query, const char *purpose)
{
    Database::exec(query, purpose);
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace

RoomRepository::RoomRepository(Database &database)
    : m_database(database)
{
}

void RoomRepository::transaction(const std::function<void()> &work)
{
    m_database.transaction(work);
}

std::optional<RoomRecord> RoomRepository::findRoom(const QString &roomId) const
{
    // The query is a reference obtained from this object, so the object has to stay in scope until
    // the row has been copied into a record.
    StatementCache::Use reading = m_database.prepareReused(
        QStringLiteral("SELECT %1 FROM rooms WHERE id = ?").arg(kRoomColumns));
    QSqlQuery &query = reading.query();
    query.addBindValue(roomId);
    return firstRoom(query);
}

// Appends the dialect's row lock clause to the select. A row lock lasts until the transaction
// ends, so call this inside transaction() together with the writes that depend on the room staying
// open.
std::optional<RoomRecord> RoomRepository::lockOpenRoomByCode(const QString &code)
{
    QSqlQuery query = m_database.prepare(QStringLiteral("SELECT %1 FROM rooms WHERE code = ? AND status = 'open'%2")
                                             .arg(kRoomColumns, m_database.dialect().rowLock()));
    query.addBindValue(code);
    return firstRoom(query);
}

// The literal 'open' here and in the other statements must equal what roomStatusText writes.
int RoomRepository::countOpenRooms() const
{
    QSqlQuery query = m_database.prepare(QStringLiteral("SELECT COUNT(*) FROM rooms WHERE status = 'open'"));
    return firstInteger(query, "counting open rooms");
}

int RoomRepository::countOpenRoomsFrom(const QString &creatorAddressHash) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT COUNT(*) FROM rooms WHERE status = 'open' AND creator_address_hash = ?"));
    query.addBindValue(creatorAddressHash);
    return firstInteger(query, "counting an address's open rooms");
}

// Both comparisons are strict: with an idle cut-off of 5000, a room last active at 5000 stays and
// one at 4999 is listed. UNION drops duplicates, so a room that is both idle and unclaimed appears
// once.
QStringList RoomRepository::findExpiredRooms(qint64 idleCutoff, qint64 unclaimedCutoff) const
{
    QSqlQuery query = m_database.prepare(QStringLiteral(
        "SELECT id FROM rooms WHERE status = 'open' AND last_active_at < ? "
        "UNION SELECT id FROM rooms WHERE status = 'open' AND teacher_client_id_hash IS NULL AND created_at < ?"));
    query.addBindValue(idleCutoff);
    query.addBindValue(unclaimedCutoff);
    Database::exec(query, "finding expired rooms");
    QStringList roomIds;
    while (query.next())
        roomIds.append(query.value(0).toString());
    return roomIds;
}

// Filters by room as well as by hash, so a key issued for one room finds nobody in another.
std::optional<MemberRecord> RoomRepository::findMemberByKey(const QString &roomId, const QString &keyHash) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT %1 FROM members WHERE room_id = ? AND key_hash = ?").arg(kMemberColumns));
    query.addBindValue(roomId);
    query.addBindValue(keyHash);
    Database::exec(query, "reading a member");
    if (!query.next())
        return std::nullopt;
    return memberFromQuery(query);
}

// The client id breaks ties between students who joined in the same millisecond, which keeps the
// order the same from one read to the next.
QList<MemberRecord> RoomRepository::listStudents(const QString &roomId) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT %1 FROM members WHERE room_id = ? AND role = 'student' ORDER BY joined_at, client_id")
            .arg(kMemberColumns));
    query.addBindValue(roomId);
    Database::exec(query, "listing students");
    QList<MemberRecord> students;
    while (query.next())
        students.append(memberFromQuery(query));
    return students;
}

int RoomRepository::countStudents(const QString &roomId) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT COUNT(*) FROM members WHERE room_id = ? AND role = 'student'"));
    query.addBindValue(roomId);
    return firstInteger(query, "counting students");
}

// Returns false, with nothing stored, when another open room holds the code; the caller can then
// try a different one. Ended rooms fall outside the index condition, so their codes can be used
// again.
bool RoomRepository::insertRoomUnlessCodeOpen(const RoomRecord &room)
{
    // The partial unique index rooms_open_code decides, also against another process's insert.
    QSqlQuery query = m_database.prepare(
        QStringLiteral("INSERT INTO rooms (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (code) WHERE status = 'open' DO NOTHING")
            .arg(kRoomColumns));
    query.addBindValue(room.id);
    query.addBindValue(room.code);
    // From here the binds follow kRoomColumns exactly. A swapped pair of text values would be
    // stored without an error.
    query.addBindValue(roomStatusText(room.status));
    query.addBindValue(room.teacherKeyHash);
    query.addBindValue(nullableText(room.teacherClientIdHash));
    query.addBindValue(room.sharedBoardUuid);
    query.addBindValue(room.collaborationEnabled ? 1 : 0);
    query.addBindValue(room.currentPageIndex);
    query.addBindValue(nullableText(room.focusedStudentClientId));
    query.addBindValue(room.createdAt);
    query.addBindValue(room.lastActiveAt);
    query.addBindValue(nullableInteger(room.endedAt));
    query.addBindValue(nullableText(room.teacherDisplayName));
    query.addBindValue(nullableText(room.creatorAddressHash));
    Database::exec(query, "storing a room");
    // DO NOTHING turns a conflict into zero affected rows instead of a failed statement, so 1
    // means stored and 0 means the code was taken.
    return query.numRowsAffected() == 1;
}

// The room id has to be filled in by now; joinRoom sets it only after it has found the room.
void RoomRepository::insertMember(const MemberRecord &member)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("INSERT INTO members (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(kMemberColumns));
    query.addBindValue(member.clientId);
    query.addBindValue(member.roomId);
    query.addBindValue(whiteboardRoleToWire(member.role));
    query.addBindValue(member.displayName);
    query.addBindValue(member.keyHash);
    query.addBindValue(member.answerBoardUuid);
    query.addBindValue(member.joinedAt);
    query.addBindValue(nullableInteger(member.connectedAt));
    Database::exec(query, "storing a member");
}

// Passing no student clears the focus by storing NULL. The statement itself does not compare the
// id with the room's members.
void RoomRepository::setFocusedStudent(const QString &roomId, const std::optional<QString> &studentClientId)
{
    QSqlQuery query = m_database.prepare(QStringLiteral("UPDATE rooms SET focused_student_client_id = ? WHERE id = ?"));
    query.addBindValue(nullableText(studentClientId));
    query.addBindValue(roomId);
    Database::exec(query, "storing the focus");
}

void RoomRepository::setTeacherDisplayName(const QString &roomId, const QString &displayName)
{
    QSqlQuery query = m_database.prepare(QStringLiteral("UPDATE rooms SET teacher_display_name = ? WHERE id = ?"));
    query.addBindValue(displayName);
    query.addBindValue(roomId);
    Database::exec(query, "renaming the teacher");
}

// The room id and role in the condition keep a student of another room from being renamed; zero
// matching rows is reported as false.
bool RoomRepository::setStudentDisplayName(const QString &roomId, const QString &studentClientId,
                                           const QString &displayName)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("UPDATE members SET display_name = ? WHERE room_id = ? AND client_id = ? AND role = 'student'"));
    query.addBindValue(displayName);
    query.addBindValue(roomId);
    query.addBindValue(studentClientId);
    Database::exec(query, "renaming a student");
    return query.numRowsAffected() > 0;
}

// The IS NULL condition makes the first binding win. If two processes bind at once, one update
// changes the row and returns true; the other matches nothing, returns false and leaves the stored
// hash alone.
bool RoomRepository::bindTeacher(const QString &roomId, const QString &clientIdHash)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("UPDATE rooms SET teacher_client_id_hash = ? WHERE id = ? AND teacher_client_id_hash IS NULL"));
    query.addBindValue(clientIdHash);
    query.addBindValue(roomId);
    Database::exec(query, "binding the teacher");
    return query.numRowsAffected() > 0;
}

// Later calls match no row, so connected_at keeps the time of the first connection and a
// reconnecting student causes no change.
void RoomRepository::markConnected(const QString &studentClientId, qint64 now)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("UPDATE members SET connected_at = ? WHERE client_id = ? AND connected_at IS NULL"));
    query.addBindValue(now);
    query.addBindValue(studentClientId);
    Database::exec(query, "recording a first connection");
}

// Students who connected once are never touched, however long ago they joined. With a cut-off of
// 70000, an unconnected seat from 69999 is deleted and one from 70000 stays.
int RoomRepository::releaseUnclaimedSeats(qint64 joinedBefore, const std::optional<QString> &roomId)
{
    // Only the first form contains a placeholder, so the second bind below must depend on the same
    // test of roomId.
    const QString inRooms = roomId ? QStringLiteral("room_id = ?")
                                   : QStringLiteral("room_id IN (SELECT id FROM rooms WHERE status = 'open')");
    QSqlQuery query = m_database.prepare(
        QStringLiteral("DELETE FROM members WHERE connected_at IS NULL AND joined_at < ? AND role = 'student' AND %1")
            .arg(inRooms));
    query.addBindValue(joinedBefore);
    if (roomId)
        query.addBindValue(*roomId);
    Database::exec(query, "releasing unclaimed seats");
    return query.numRowsAffected();
}

// Overwrites the time without comparing it or looking at the status; limiting how often this runs
// is left to the caller.
void RoomRepository::touchRoom(const QString &roomId, qint64 now)
{
    StatementCache::Use touching = m_database.prepareReused(
        QStringLiteral("UPDATE rooms SET last_active_at = ? WHERE id = ?"));
    QSqlQuery &query = touching.query();
    query.addBindValue(now);
    query.addBindValue(roomId);
    Database::exec(query, "recording room activity");
}

// Only the call that finds the room open changes it. A second call returns false and keeps the
// first ended_at, which lets a caller announce the end once.
bool RoomRepository::endRoom(const QString &roomId, qint64 now)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("UPDATE rooms SET status = 'ended', ended_at = ?, creator_address_hash = NULL WHERE id = ? AND "
                       "status = 'open'"));
    query.addBindValue(now);
    query.addBindValue(roomId);
    Database::exec(query, "ending a room");
    return query.numRowsAffected() > 0;
}

// A row whose ended_at is NULL is kept, because comparing NULL with the cut-off is not true.
int RoomRepository::deleteRoomsEndedBefore(qint64 cutoff)
{
    QSqlQuery query = m_database.prepare(QStringLiteral("DELETE FROM rooms WHERE status = 'ended' AND ended_at < ?"));
    query.addBindValue(cutoff);
    Database::exec(query, "deleting old rooms");
    return query.numRowsAffected();
}

// A code can belong to several ended rooms and one open room, so the subquery picks a single id.
// The comparison sorts true before false under DESC: with ended rooms created at 100 and 300 and
// an open one at 200, the open one is deleted; without it, the room from 300 goes.
bool RoomRepository::deleteRoomByCode(const QString &code)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("DELETE FROM rooms WHERE id = (SELECT id FROM rooms WHERE code = ? "
                       "ORDER BY status = 'open' DESC, created_at DESC LIMIT 1)"));
    query.addBindValue(code);
    Database::exec(query, "deleting a room");
    return query.numRowsAffected() > 0;
}

} // namespace server
