#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace server {

// One stored image with the media type it is served as.
struct QuestionImage
{
    QByteArray bytes;
    QByteArray contentType;
};

// The server's own store of question images, keyed "question-images/<name>.png".
// Lookups are exact key matches: a key is never joined to a path or resolved,
// so no reference can reach anything outside the store.
class QuestionImageStore
{
public:
    // The host of the internal object store whose URLs name keys of this store.
    static const QString kObjectStoreHost;
    // Every key starts with this.
    static const QString kKeyPrefix;
    // The server path under which each key is also served directly.
    static const QString kServerPathPrefix;

    // Every PNG file of the directory (a resource directory in the server).
    // Throws std::runtime_error when a file is not a PNG image or the directory is empty.
    static QuestionImageStore fromDirectory(const QString &directory);

    const QuestionImage *find(const QString &key) const;
    // The key an internal object-store URL names: scheme http or https, the
    // store host exactly, no user, port, query or fragment, and a path that is
    // "/" + a stored key. None for anything else.
    std::optional<QString> keyOfObjectUrl(const QString &url) const;
    // The key a question's image reference names (a server path, an
    // object-store URL or an image-proxy path), or none.
    std::optional<QString> keyOfReference(const QString &reference) const;

private:
    QHash<QString, QuestionImage> m_images;
};

} // namespace server
