/*
 * Stores and reads board images as rows of board_images, with the bytes in the row itself. An
 * insert records both the board and the room, while find and belongsTo look up by image id. Access
 * rights are not decided here.
 */
#include "whiteboard_rooms/board_image_repository.h"

#include "storage/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace server {

BoardImageRepository::BoardImageRepository(Database &database)
    : m_database(database)
{
}

void BoardImageRepository::insert(const QString &roomId, const StoredImage &image, qint64 createdAt)
{
    m_database.transaction([&] {
        QSqlQuery query = m_database.prepare(
            QStringLiteral("INSERT INTO board_images (id, board_uuid, room_id, content_type, width, height, data, "
                           "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // Values bind by position, so this order has to follow the column list above.
        query.addBindValue(image.id);
        query.addBindValue(image.boardUuid);
        query.addBindValue(roomId);
        query.addBindValue(image.contentType);
        query.addBindValue(image.width);
        query.addBindValue(image.height);
        query.addBindValue(image.data);
        query.addBindValue(createdAt);
        Database::exec(query, "storing a board image");
    });
}

// Looks up by id alone, whichever board the image is on. The caller must compare boardUuid before
// handing the image out; an unknown id gives nullopt.
std::optional<StoredImage> BoardImageRepository::find(const QString &id) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT board_uuid, content_type, width, height, data FROM board_images WHERE id = ?"));
    query.addBindValue(id);
    Database::exec(query, "reading a board image");
    if (!query.next())
        return std::nullopt;
    return StoredImage{id,
                       query.value(0).toString(),
                       query.value(1).toString(),
                       query.value(2).toInt(),
                       query.value(3).toInt(),
                       query.value(4).toByteArray()};
}

bool BoardImageRepository::belongsTo(const QString &id, const QString &boardUuid) const
{
    // Selects a constant, so the check does not load the image bytes. An unknown id and an image
    // of another board both give false.
    QSqlQuery query = m_database.prepare(QStringLiteral("SELECT 1 FROM board_images WHERE id = ? AND board_uuid = ?"));
    query.addBindValue(id);
    query.addBindValue(boardUuid);
    Database::exec(query, "checking a board image");
    return query.next();
}

} // namespace server
