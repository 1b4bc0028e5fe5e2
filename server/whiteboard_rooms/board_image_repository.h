#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace server {

class Database;

// One uploaded board image as stored: re-encoded bytes, never the upload itself.
struct StoredImage
{
    QString id;
    QString boardUuid;
    QString contentType;
    int width = 0;
    int height = 0;
    QByteArray data;
};

// Uploaded board images in storage, tied to the classroom room (deleted with
// it). Every statement is parameterised; lookups are by exact id.
class BoardImageRepository
{
public:
    explicit BoardImageRepository(Database &database);

    void insert(const QString &roomId, const StoredImage &image, qint64 createdAt);
    std::optional<StoredImage> find(const QString &id) const;
    bool belongsTo(const QString &id, const QString &boardUuid) const;

private:
    Database &m_database;
};

} // namespace server
