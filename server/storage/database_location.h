#pragma once

#include <QString>

namespace server {

// Where the server keeps its state: an SQLite file (the embedded default), or
// a PostgreSQL database named by a URI ("postgresql://…") or a libpq
// connection string ("host=… dbname=…").
struct DatabaseLocation
{
    enum class Backend { sqlite, postgresql };

    Backend backend = Backend::sqlite;
    QString sqliteFile;
    // As given; it may hold a password, so it is never logged or shown.
    QString postgresConnection;

    static DatabaseLocation sqlite(QString file);
    static DatabaseLocation postgresql(QString connection);
    // The --database option when given, else the SQLite file.
    static DatabaseLocation fromOption(const QString &databaseOption, const QString &sqliteFile);
};

} // namespace server
