/*
 * Turns lesson records into JSON for replies and messages. The write functions append exactly one
 * value to a caller's writer, so they can follow a key or sit in an array, and the functions
 * returning bytes produce a standalone text. Question snapshots are already JSON and are inserted
 * raw, so they must be complete, valid values.
 */
#include "lessons/lesson_json.h"

#include "wire/json/json_write.h"

#include <QDateTime>

namespace server {
// Zero gives "1970-01-01T00:00:00.000Z"; the milliseconds are written even when they are zero.
QString isoUtcTime(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Optional fields are left out when unset, not written as null, so a reader has to test for the
// key.
void writeScore(json::Writer &writer, const ScoreRecord &score)
{
    // clang-format off
    writer.beginObject()
        .key("student_client_id").value(score.studentClientId)
        .key("item_id").value(score.itemId)
        .key("score").value(score.score);
    // clang-format on
    if (score.comment)
        writer.key("comment").value(*score.comment);
    writer.key("scored_at").value(isoUtcTime(score.scoredAt));
    if (score.stemPreview)
        writer.key("stem_preview").value(*score.stemPreview);
    writer.endObject();
}

QByteArray scoreJson(const ScoreRecord &score)
{
    json::Writer writer;
    writeScore(writer, score);
    return writer.toByteArray();
}

// An empty list still writes [], so a key written before the call gets its value.
void writeScoreList(json::Writer &writer, const QList<ScoreRecord> &scores)
{
    writer.beginArray();
    for (const ScoreRecord &score : scores)
        writeScore(writer, score);
    writer.endArray();
}

void writeStudentQuestion(json::Writer &writer, const StudentQuestion &question)
{
    // clang-format off
    writer.beginObject()
        .key("student_client_id").value(question.studentClientId)
        .key("item_id").value(question.itemId)
        .key("snapshot").raw(question.snapshotJson)
        .endObject();
    // clang-format on
}

QByteArray studentQuestionJson(const StudentQuestion &question)
{
    json::Writer writer;
    writeStudentQuestion(writer, question);
    return writer.toByteArray();
}

QByteArray displayedQuestionJson(const RoomQuestion &question)
{
    json::Writer writer;
    // clang-format off
    writer.beginObject()
        .key("item_id").value(question.itemId)
        .key("snapshot").raw(question.snapshotJson)
        .endObject();
    // clang-format on
    return writer.toByteArray();
}

// Both branches write one value, which keeps the surrounding object valid. A closed question is
// still written, with is_visible false; null means there is none at all.
void writeCurrentQuestion(json::Writer &writer, const std::optional<RoomQuestion> &question)
{
    if (!question) {
        writer.null();
        return;
    }
    // clang-format off
    writer.beginObject()
        .key("is_visible").value(question->isVisible)
        .key("item_id").value(question->itemId)
        .key("snapshot").raw(question->snapshotJson)
        .endObject();
    // clang-format on
}

} // namespace server
