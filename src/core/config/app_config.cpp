#include "core/config/app_config.h"

#include "core/config/build_config.h"

#include <QUrl>

QString AppConfig::serverOrigin()
{
    return QStringLiteral(SORVALY_SERVER_ORIGIN);
}

QString AppConfig::apiBaseUrl()
{
    return serverOrigin() + QStringLiteral("/api/v0");
}

QString AppConfig::wsUrlFromPath(const QString &origin, const QString &path)
{
    const QUrl originUrl(origin);
    QUrl url;
    url.setScheme(originUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(originUrl.host());
    if (originUrl.port() != -1)
        url.setPort(originUrl.port());
    // The value is a path on the configured server, never a URL of another host:
    // DecodedMode makes QUrl percent-encode "?" and "#" instead of starting a query.
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

QString AppConfig::objectStorePublicDomain()
{
    return QStringLiteral(SORVALY_OBJECT_STORE_DOMAIN);
}
