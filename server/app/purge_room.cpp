/*
 * Opens the database that the server's options point to, deletes one room by its code in a
 * transaction, and turns success, an unknown code and storage exceptions alike into a
 * PurgeOutcome.
 */
#include "app/purge_room.h"

#include "app/data_directory.h"
#include "rooms/room_repository.h"
#include "storage/database.h"

#include <QFileInfo>

namespace server {

PurgeOutcome purgeRoom(const ServerOptions &options)
{
    const QString &code = options.purgeRoomCode;
    const DatabaseLocation location = DatabaseLocation::fromOption(options.database,
                                                                   databasePath(options.dataDirectory));
    // SQLite by default creates a missing file on opening, so absence is checked first. Other
    // backends have no file to look for.
    if (location.backend == DatabaseLocation::Backend::sqlite && !QFileInfo::exists(location.sqliteFile))
        return {false, QStringLiteral("no server data in the data directory")};
    try {
        Database database(location);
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
