/*
 * Converts scores and score submissions between JSON and structs, with the key names shared by
 * both directions through room_key. Reading goes through json::ObjectReader, and the list readers
 * pass each element to the same fromJson as a single score. Scores are written by writeTo, which
 * takes the caller's writer, so the same code serves a score on its own, in an array or inside a
 * larger answer. Optional members are written only when they hold a value.
 */
#include "wire/records/student_score.h"

#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"

namespace {

// ISO 8601 with or without fractions of a second, with "Z", an offset or neither.
std::optional<QDateTime> parseIsoDateTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Qt takes a text with neither "Z" nor an offset as local time.
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // Unreadable text gives no time rather than an error, so it does not stop the rest of the
    // score from loading.
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

StudentScore StudentScore::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    StudentScore score;
    score.studentClientId = reader.text(room_key::studentClientId);
    score.itemId = reader.text(room_key::itemId);
    score.score = reader.integer(room_key::score, score.score);
    score.comment = reader.optionalText(room_key::comment);
    score.scoredAt = parseIsoDateTime(reader.optionalText(room_key::scoredAt));
    score.stemPreview = reader.optionalText(room_key::stemPreview);
    reader.discardText(room_key::studentDisplayName);
    return score;
}

QList<StudentScore> StudentScore::listFromJson(const json::ObjectReader &reader, std::string_view key)
{
    QList<StudentScore> scores;
    // An element that throws ends the whole call, so the caller never gets a partial list.
    for (const simdjson::dom::object score : reader.objectList(key))
        scores.append(fromJson(score));
    return scores;
}

QList<StudentScore> StudentScore::listAnswerFromJson(simdjson::dom::object object)
{
    return listFromJson(json::ObjectReader(object), room_key::scores);
}

void StudentScore::writeTo(json::Writer &writer) const
{
    // clang-format off
    writer.beginObject()
        .key(room_key::studentClientId).value(studentClientId)
        .key(room_key::itemId).value(itemId)
        .key(room_key::score).value(score);
    // clang-format on
    if (comment)
        writer.key(room_key::comment).value(*comment);
    // Converted to UTC first, so the offset it was read with is lost: "2024-05-01T10:00:00+02:00"
    // goes out as "2024-05-01T08:00:00.000Z".
    if (scoredAt)
        writer.key(room_key::scoredAt).value(scoredAt->toUTC().toString(Qt::ISODateWithMs));
    if (stemPreview)
        writer.key(room_key::stemPreview).value(*stemPreview);
    writer.endObject();
}

QByteArray StudentScore::toJson() const
{
    json::Writer writer;
    writeTo(writer);
    return writer.toByteArray();
}

void StudentScore::writeListTo(json::Writer &writer, const QList<StudentScore> &scores)
{
    writer.beginArray();
    for (const StudentScore &score : scores)
        score.writeTo(writer);
    writer.endArray();
}

QByteArray StudentScore::listAnswerJson(const QList<StudentScore> &scores)
{
    json::Writer writer;
    // The key still waits for its value here; writeListTo has to supply the array before the
    // object is ended.
    writer.beginObject().key(room_key::scores);
    writeListTo(writer, scores);
    writer.endObject();
    return writer.toByteArray();
}

ScoreSubmitRequest ScoreSubmitRequest::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    ScoreSubmitRequest submission;
    submission.studentClientId = reader.requiredText(room_key::studentClientId);
    submission.itemId = reader.requiredText(room_key::itemId);
    submission.score = reader.optionalInteger(room_key::score);
    submission.comment = reader.optionalText(room_key::comment);
    return submission;
}

QByteArray ScoreSubmitRequest::toJson() const
{
    json::Writer writer;
    writer.beginObject().key(room_key::studentClientId).value(studentClientId).key(room_key::itemId).value(itemId);
    if (score)
        writer.key(room_key::score).value(*score);
    // fromJson keeps an empty comment but this drops it, so a request with the comment "" comes
    // back from a round trip with none and compares unequal.
    if (comment && !comment->isEmpty())
        writer.key(room_key::comment).value(*comment);
    writer.endObject();
    return writer.toByteArray();
}
