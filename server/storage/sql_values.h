#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace server {

// A nullable text column as read.
inline std::optional<QString> optionalText(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// An optional text bound as SQL NULL when absent.
inline QVariant nullableText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

// A nullable integer column as read.
inline std::optional<qint64> optionalInteger(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

// An optional integer bound as SQL NULL when absent.
inline QVariant nullableInteger(const std::optional<qint64> &number)
{
    return number ? QVariant(*number) : QVariant(QMetaType::fromType<qint64>());
}

} // namespace server
