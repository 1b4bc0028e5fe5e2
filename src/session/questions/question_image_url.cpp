/*
 * Sorts an image reference by its form, completes it with the server origin where it has no host,
 * and sends object-store URLs of internal hosts through the image proxy. The order of the tests
 * matters, since references that already name the proxy must leave before the wrapping at the end.
 */
#include "session/questions/question_image_url.h"

#include "core/config/app_config.h"

#include <QUrl>

namespace {

const QLatin1String kImageProxyPath("/api/v0/tobrin/image-proxy");

bool isHttpUrl(const QString &reference)
{
    return reference.startsWith(QLatin1String("http://")) || reference.startsWith(QLatin1String("https://"));
}

// ECMAScript's encodeURIComponent: UTF-8, every byte percent-encoded except
// A-Z a-z 0-9 and - _ . ! ~ * ' ( ).
QString encodeUriComponent(const QString &text)
{
    // Qt already leaves letters, digits and - . _ ~ as they are; the second argument adds the rest
    // of the set.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

} // namespace

QString resolveQuestionImageUrl(const QString &reference)
{
    return resolveQuestionImageUrl(reference, AppConfig::serverOrigin(), AppConfig::objectStorePublicDomain());
}

QString resolveQuestionImageUrl(const QString &reference, const QString &origin, const QString &objectStoreDomain)
{
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString base = origin;
    // With the trailing slashes gone, joining a path that begins with "/" gives exactly one slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);

    if (trimmed.startsWith(kImageProxyPath))
        return base + trimmed;
    // The proxy path may also stand after a host or without its leading slash; such a reference is
    // completed if needed but not wrapped again.
    if (trimmed.contains(kImageProxyPath + QLatin1Char('?'))) {
        if (isHttpUrl(trimmed))
            return trimmed;
        return trimmed.startsWith(QLatin1Char('/')) ? base + trimmed : base + QLatin1Char('/') + trimmed;
    }

    QString url;
    if (isHttpUrl(trimmed))
        url = trimmed;
    else if (trimmed.startsWith(QLatin1String("//")))
        url = QStringLiteral("https:") + trimmed;
    else if (trimmed.startsWith(QLatin1Char('/')))
        return base + trimmed; // a path on the classroom server is never proxied
    else
        url = base + QLatin1Char('/') + trimmed;

    // The whole URL is encoded as one parameter value, so a "?" or "&" within it cannot end the
    // parameter early.
    if (url.contains(QStringLiteral("-internal.") + objectStoreDomain))
        return base + kImageProxyPath + QStringLiteral("?url=") + encodeUriComponent(url);
    return url;
}
