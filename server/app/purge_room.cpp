/*
 * Deletes a room by opening the database in the data directory itself, without a ClassroomServer,
 * and turns each outcome, exceptions included, into a message.
 */
#include "app/purge_room.h"

#include "app/data_directory.h"
#include "storage/database.h"
#include "storage/room_repository.h"

#include <QFileInfo>

namespace server {

PurgeOutcome purgeRoom(const QString &dataDirectory, const QString &code)
{
    const QString path = databasePath(dataDirectory);
    // Opening a missing SQLite file normally creates it, so a wrong directory is refused before
    // the database is opened.
    if (!QFileInfo::exists(path))
        return {false, QStringLiteral("no server data in the data directory")};
    try {
        Database database(path);
        RoomRepository repository(database);
        bool deleted = false;
        repository.transaction([&] { deleted = repository.deleteRoomByCode(code); });
        if (!deleted)
            return {false, QStringLiteral("no room with code %1").arg(code)};
        return {true, QStringLiteral("deleted the room with code %1").arg(code)};
    } catch (const std::exception &error) {
        return {false, QString::fromUtf8(error.what())};
    }
}

} // namespace server
