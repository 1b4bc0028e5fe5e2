/*
 * Keeps the room's question, the students' questions and the scores as rows of three tables.
 * Storing is a delete followed by an insert, so the new row takes the place of the old one.
 * Nothing here opens a transaction: both statements belong inside the caller's, or a failed insert
 * could leave the old row gone with nothing in its place. Snapshots are UTF-8 bytes in the records
 * and text in the tables, converted on the way in and out.
 */
#include "lessons/lesson_repository.h"

#include "storage/database.h"
#include "storage/sql_values.h"

#include <QSqlQuery>
#include <QVariant>

namespace server {

LessonRepository::LessonRepository(Database &database)
    : m_database(database)
{
}

// A hidden question is returned too, with isVisible false; no value means that the room has no row
// at all.
std::optional<RoomQuestion> LessonRepository::roomQuestion(const QString &roomId) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT item_id, snapshot, is_visible FROM room_questions WHERE room_id = ?"));
    query.addBindValue(roomId);
    Database::exec(query, "reading the room's question");
    if (!query.next())
        return std::nullopt;
    return RoomQuestion{query.value(0).toString(), query.value(1).toString().toUtf8(), query.value(2).toInt() != 0};
}

// The old row goes first, whatever its item, which leaves one row for the room. roomQuestion()
// relies on that, as it reads only the first row.
void LessonRepository::storeRoomQuestion(const QString &roomId, const RoomQuestion &question, qint64 now)
{
    QSqlQuery remove = m_database.prepare(QStringLiteral("DELETE FROM room_questions WHERE room_id = ?"));
    remove.addBindValue(roomId);
    Database::exec(remove, "replacing the room's question");
    QSqlQuery insert = m_database.prepare(QStringLiteral(
        "INSERT INTO room_questions (room_id, item_id, snapshot, is_visible, displayed_at) VALUES (?, ?, ?, ?, ?)"));
    insert.addBindValue(roomId);
    insert.addBindValue(question.itemId);
    insert.addBindValue(QString::fromUtf8(question.snapshotJson));
    insert.addBindValue(question.isVisible ? 1 : 0);
    insert.addBindValue(now);
    Database::exec(insert, "storing the room's question");
}

// Only the flag changes, so item and snapshot stay readable through roomQuestion(). Without a row
// for the room the update matches nothing.
void LessonRepository::hideRoomQuestion(const QString &roomId)
{
    QSqlQuery query = m_database.prepare(QStringLiteral("UPDATE room_questions SET is_visible = 0 WHERE room_id = ?"));
    query.addBindValue(roomId);
    Database::exec(query, "closing the room's question");
}

QList<StudentQuestion> LessonRepository::studentQuestions(const QString &roomId) const
{
    // Questions assigned in one batch share the same assigned_at, so insertion order is what keeps
    // them in batch order. The dialect's ordering term goes in as SQL text because a bound value
    // could not name a sort column.
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT student_client_id, item_id, snapshot FROM student_questions WHERE room_id = ? "
                       "ORDER BY assigned_at, %1")
            .arg(m_database.dialect().insertionOrder()));
    query.addBindValue(roomId);
    Database::exec(query, "listing assigned questions");
    QList<StudentQuestion> questions;
    while (query.next()) {
        questions.append(
            StudentQuestion{query.value(0).toString(), query.value(1).toString(), query.value(2).toString().toUtf8()});
    }
    return questions;
}

void LessonRepository::storeStudentQuestion(const QString &roomId, const StudentQuestion &question, qint64 now)
{
    // Matches the student alone, not the room, so a student holds at most one assigned question:
    // storing item B removes item A.
    QSqlQuery remove = m_database.prepare(QStringLiteral("DELETE FROM student_questions WHERE student_client_id = ?"));
    remove.addBindValue(question.studentClientId);
    Database::exec(remove, "replacing an assigned question");
    QSqlQuery insert = m_database.prepare(
        QStringLiteral("INSERT INTO student_questions (student_client_id, room_id, item_id, snapshot, assigned_at) "
                       "VALUES (?, ?, ?, ?, ?)"));
    insert.addBindValue(question.studentClientId);
    insert.addBindValue(roomId);
    insert.addBindValue(question.itemId);
    insert.addBindValue(QString::fromUtf8(question.snapshotJson));
    insert.addBindValue(now);
    Database::exec(insert, "storing an assigned question");
}

QList<ScoreRecord> LessonRepository::scores(const QString &roomId) const
{
    // Insertion order breaks ties within one millisecond: a replaced score is inserted anew.
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT student_client_id, item_id, score, comment, stem_preview, scored_at FROM scores "
                       "WHERE room_id = ? ORDER BY scored_at, %1")
            .arg(m_database.dialect().insertionOrder()));
    query.addBindValue(roomId);
    Database::exec(query, "listing scores");
    QList<ScoreRecord> scores;
    while (query.next()) {
        scores.append(ScoreRecord{query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                                  optionalText(query.value(3)), optionalText(query.value(4)),
                                  query.value(5).toLongLong()});
    }
    return scores;
}

void LessonRepository::storeScore(const QString &roomId, const ScoreRecord &score)
{
    // The key is student and item, without the room. With 60 stored for item A and 80 for item B,
    // a new 90 for A removes the 60 and leaves the 80.
    QSqlQuery remove = m_database.prepare(
        QStringLiteral("DELETE FROM scores WHERE student_client_id = ? AND item_id = ?"));
    remove.addBindValue(score.studentClientId);
    remove.addBindValue(score.itemId);
    Database::exec(remove, "replacing a score");
    QSqlQuery insert = m_database.prepare(QStringLiteral(
        "INSERT INTO scores (room_id, student_client_id, item_id, score, comment, stem_preview, scored_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(roomId);
    insert.addBindValue(score.studentClientId);
    insert.addBindValue(score.itemId);
    insert.addBindValue(score.score);
    insert.addBindValue(nullableText(score.comment));
    insert.addBindValue(nullableText(score.stemPreview));
    insert.addBindValue(score.scoredAt);
    Database::exec(insert, "storing a score");
}

} // namespace server
