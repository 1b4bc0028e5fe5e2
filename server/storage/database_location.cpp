/*
 * Builds the value that tells Database which backend to open, filling in only the field that
 * backend reads.
 */
#include "storage/database_location.h"

namespace server {

DatabaseLocation DatabaseLocation::sqlite(QString file)
{
    // Relies on the struct's default backend being sqlite.
    DatabaseLocation location;
    location.sqliteFile = std::move(file);
    return location;
}

DatabaseLocation DatabaseLocation::postgresql(QString connection)
{
    DatabaseLocation location;
    location.backend = Backend::postgresql;
    location.postgresConnection = std::move(connection);
    return location;
}

DatabaseLocation DatabaseLocation::fromOption(const QString &databaseOption, const QString &sqliteFile)
{
    // Any non-empty option counts as PostgreSQL, even a file path; its text is parsed only when
    // Database opens it.
    return databaseOption.isEmpty() ? sqlite(sqliteFile) : postgresql(databaseOption);
}

} // namespace server
