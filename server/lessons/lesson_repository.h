#pragma once

#include "lessons/lesson_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace server {

class Database;

// The lesson data in storage: the question shown to each room, the questions
// assigned to students and the scores. Every statement is parameterised;
// callers group the writes of one accepted request with the room repository's
// transaction() (the same connection).
class LessonRepository
{
public:
    explicit LessonRepository(Database &database);

    std::optional<RoomQuestion> roomQuestion(const QString &roomId) const;
    void storeRoomQuestion(const QString &roomId, const RoomQuestion &question, qint64 now);
    // Hides the room's question, if it has one.
    void hideRoomQuestion(const QString &roomId);

    // In the order they were assigned.
    QList<StudentQuestion> studentQuestions(const QString &roomId) const;
    void storeStudentQuestion(const QString &roomId, const StudentQuestion &question, qint64 now);

    // In scoring order: a replaced score counts as scored when it was replaced.
    QList<ScoreRecord> scores(const QString &roomId) const;
    // Replaces the student's score for the same item.
    void storeScore(const QString &roomId, const ScoreRecord &score);

private:
    Database &m_database;
};

} // namespace server
