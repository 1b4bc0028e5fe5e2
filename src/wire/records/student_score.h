#pragma once

#include <QDateTime>
#include <QString>

#include <simdjson.h>

#include <optional>

// One score given by the teacher. Immutable; fromJson throws json::FormatError.
struct StudentScore
{
    QString studentClientId;
    QString itemId;
    qint64 score = 0;
    std::optional<QString> comment;
    std::optional<QDateTime> scoredAt; // absent when missing or not ISO 8601
    std::optional<QString> stemPreview;

    static StudentScore fromJson(simdjson::dom::object object);
};
