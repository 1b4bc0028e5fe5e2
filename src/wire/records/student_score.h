#pragma once

#include "wire/json/json_read.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <simdjson.h>

#include <optional>
#include <string_view>

namespace json {
class Writer;
}

// One score given by the teacher: "score_received", "student_score_updated",
// the score answers and lists. Immutable; fromJson throws json::FormatError.
struct StudentScore
{
    QString studentClientId;
    QString itemId;
    qint64 score = 0;
    std::optional<QString> comment;
    std::optional<QDateTime> scoredAt; // absent when missing or not ISO 8601
    std::optional<QString> stemPreview;

    bool operator==(const StudentScore &) const = default;

    static StudentScore fromJson(simdjson::dom::object object);
    // Every element of the list under `key` (absent or null: none); each must be an object.
    static QList<StudentScore> listFromJson(const json::ObjectReader &reader, std::string_view key);
    // {"scores":[…]}: the room's scores.
    static QList<StudentScore> listAnswerFromJson(simdjson::dom::object object);

    // "student_client_id", "item_id", "score", then "comment", "scored_at" (UTC
    // ISO 8601 with milliseconds) and "stem_preview" when present.
    void writeTo(json::Writer &writer) const;
    QByteArray toJson() const;
    static void writeListTo(json::Writer &writer, const QList<StudentScore> &scores);
    static QByteArray listAnswerJson(const QList<StudentScore> &scores);
};

// The teacher's score for one student's answer to one item; a comment is sent
// only when present and not empty.
struct ScoreSubmitRequest
{
    QString studentClientId;
    QString itemId;
    std::optional<qint64> score; // none when the request has none
    std::optional<QString> comment;

    bool operator==(const ScoreSubmitRequest &) const = default;

    static ScoreSubmitRequest fromJson(simdjson::dom::object object);
    QByteArray toJson() const;
};
