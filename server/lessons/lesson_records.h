#pragma once

#include "wire/records/question_snapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace server {

// The questions as kept and sent: records of the wire layer.
using ::RoomQuestion;
using ::StudentQuestion;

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
