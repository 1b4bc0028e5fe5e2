#pragma once

#include "lessons/lesson_records.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace json {
class Writer;
}

namespace server {

// UTC ISO 8601 with milliseconds and "Z", e.g. "2024-05-06T14:03:05.120Z".
QString isoUtcTime(qint64 msecsSinceEpoch);

// {"student_client_id","item_id","score","comment"?,"scored_at","stem_preview"?}
void writeScore(json::Writer &writer, const ScoreRecord &score);
QByteArray scoreJson(const ScoreRecord &score);
void writeScoreList(json::Writer &writer, const QList<ScoreRecord> &scores);

// {"student_client_id","item_id","snapshot"}
void writeStudentQuestion(json::Writer &writer, const StudentQuestion &question);
QByteArray studentQuestionJson(const StudentQuestion &question);

// {"item_id","snapshot"}: what "question_displayed" carries.
QByteArray displayedQuestionJson(const RoomQuestion &question);
// {"is_visible","item_id","snapshot"}, or null when the room has no question.
void writeCurrentQuestion(json::Writer &writer, const std::optional<RoomQuestion> &question);

} // namespace server
