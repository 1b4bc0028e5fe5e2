/*
 * Decodes one score object through a checked reader; a timestamp that does not parse is dropped
 * instead of failing the record.
 */
#include "wire/records/student_score.h"

#include "wire/json/json_read.h"

namespace {

// ISO 8601 with or without fractions of a second, with "Z", an offset or neither.
std::optional<QDateTime> parseIsoDateTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // Text that is not a date parses to an invalid QDateTime, which must not pass for a present
    // one.
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

StudentScore StudentScore::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    StudentScore score;
    score.studentClientId = reader.text("student_client_id");
    score.itemId = reader.text("item_id");
    score.score = reader.integer("score", score.score);
    score.comment = reader.optionalText("comment");
    score.scoredAt = parseIsoDateTime(reader.optionalText("scored_at"));
    score.stemPreview = reader.optionalText("stem_preview");
    reader.discardText("student_display_name");
    return score;
}
