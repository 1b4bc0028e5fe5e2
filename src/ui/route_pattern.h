#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// A route's path pattern such as "/classroom/teacher/:roomId": literal segments
// must match exactly, ":name" segments match any non-empty segment and are
// returned as path parameters (percent-decoded).
class RoutePattern
{
public:
    explicit RoutePattern(const QString &pattern);

    // The path parameters when location's path matches; query and fragment are ignored.
    std::optional<QHash<QString, QString>> match(const QString &location) const;

private:
    QStringList m_segments;
};
