/*
 * Compares a location with a pattern segment by segment, both split at "/", and collects the named
 * segments on the way.
 */
#include "ui/route_pattern.h"

#include <QUrl>

RoutePattern::RoutePattern(const QString &pattern)
    : m_segments(pattern.split(QLatin1Char('/')))
{
}

std::optional<QHash<QString, QString>> RoutePattern::match(const QString &location) const
{
    // Split before decoding so that an encoded "/" stays inside its segment.
    const QString path = QUrl(location, QUrl::StrictMode).path(QUrl::FullyEncoded);
    // Relative locations end here, as do invalid ones, whose path is empty.
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // "/a/b" gives "", "a", "b", so "/a/b/" has one segment more and fails.
    const QStringList segments = path.split(QLatin1Char('/'));
    if (segments.size() != m_segments.size())
        return std::nullopt;

    QHash<QString, QString> parameters;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &expected = m_segments.at(i);
        const QString actual = QUrl::fromPercentEncoding(segments.at(i).toUtf8());
        if (expected.startsWith(QLatin1Char(':'))) {
            if (actual.isEmpty())
                return std::nullopt;
            // With ":roomId", "a%2Fb" is stored as roomId = "a/b".
            parameters.insert(expected.mid(1), actual);
        } else if (expected != actual) {
            return std::nullopt;
        }
    }
    return parameters;
}
