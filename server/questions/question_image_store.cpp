/*
 * Reads the PNG files of one directory into memory and then answers image lookups from that map
 * alone. fromDirectory fills the map, find reads it by key, and the other two lookups reduce a URL
 * or a reference to a stored key. keyOfReference handles the server's own path forms and leaves
 * the rest to keyOfObjectUrl, which holds the checks on full URLs.
 */
#include "questions/question_image_store.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace server {
namespace {

// QuestionBankApi registers its proxy route under this same path; if the two differ, proxy
// references no longer match the route.
const QString kProxyPath = QStringLiteral("/api/v0/tobrin/image-proxy");
const QByteArray kPngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

} // namespace

const QString QuestionImageStore::kKeyPrefix = QStringLiteral("question-images/");
const QString QuestionImageStore::kObjectStoreHost = QStringLiteral("oss-internal.sorvaly.invalid");
const QString QuestionImageStore::kServerPathPrefix = QStringLiteral("/api/v0/");

QuestionImageStore QuestionImageStore::fromDirectory(const QString &directory)
{
    QuestionImageStore store;
    const QStringList names = QDir(directory).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(QDir(directory).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("question image cannot be read: " + name.toStdString());
        QByteArray bytes = file.readAll();
        // The file extension proves nothing about the content, so the leading signature bytes are
        // compared as well.
        if (!bytes.startsWith(kPngSignature))
            throw std::runtime_error("question image is not a PNG file: " + name.toStdString());
        store.m_images.insert(kKeyPrefix + name, QuestionImage{std::move(bytes), QByteArrayLiteral("image/png")});
    }
    if (store.m_images.isEmpty())
        throw std::runtime_error("no question images in " + directory.toStdString());
    return store;
}

const QuestionImage *QuestionImageStore::find(const QString &key) const
{
    const auto found = m_images.constFind(key);
    // The pointer leads into the map, so it is valid only while this store exists unchanged.
    return found == m_images.constEnd() ? nullptr : &found.value();
}

std::optional<QString> QuestionImageStore::keyOfObjectUrl(const QString &url) const
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString scheme = parsed.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    // port() is -1 only when the URL writes no port, so even an explicit ":443" is refused.
    if (parsed.host() != kObjectStoreHost || parsed.port() != -1 || !parsed.userInfo().isEmpty() || parsed.hasQuery()
        || parsed.hasFragment())
        return std::nullopt;
    // Kept percent-encoded, so an escaped slash, "%2F", is not turned into a separator before the
    // comparison.
    const QString path = parsed.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString key = path.mid(1);
    if (!m_images.contains(key))
        return std::nullopt;
    return key;
}

std::optional<QString> QuestionImageStore::keyOfReference(const QString &reference) const
{
    if (reference.startsWith(kProxyPath + QLatin1Char('?'))) {
        const QUrlQuery query(QUrl(reference).query(QUrl::FullyEncoded));
        return keyOfObjectUrl(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded));
    }
    if (reference.startsWith(kServerPathPrefix + kKeyPrefix)) {
        // Only the server prefix is cut: "/api/v0/question-images/a.png" becomes the key
        // "question-images/a.png".
        const QString key = reference.mid(kServerPathPrefix.size());
        return m_images.contains(key) ? std::optional<QString>(key) : std::nullopt;
    }
    return keyOfObjectUrl(reference);
}

} // namespace server
