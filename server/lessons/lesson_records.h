#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace server {

// The question shown to the whole room. Closing it keeps it, hidden.
struct RoomQuestion
{
    QString itemId;
    // The item's snapshot as a JSON object text, taken when it was displayed.
    QByteArray snapshotJson;
    bool isVisible = true;
};

// The question assigned to one student; a later assignment replaces it.
struct StudentQuestion
{
    QString studentClientId;
    QString itemId;
    QByteArray snapshotJson;
};

// One score, kept per (student, item); a new score replaces the old one.
struct ScoreRecord
{
    QString studentClientId;
    QString itemId;
    int score = 0;
    std::optional<QString> comment;
    std::optional<QString> stemPreview;
    // Milliseconds since the Unix epoch (UTC).
    qint64 scoredAt = 0;
};

// The lesson data of one room, as stored.
struct LessonState
{
    std::optional<RoomQuestion> currentQuestion;
    QList<StudentQuestion> studentQuestions;
    // In scoring order.
    QList<ScoreRecord> scores;
};

} // namespace server
