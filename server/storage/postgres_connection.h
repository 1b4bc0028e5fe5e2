#pragma once

#include <QString>

#include <optional>

class QSqlDatabase;

namespace server {

// A PostgreSQL connection as the driver takes it, read with libpq's own parser
// from a URI ("postgresql://user@host/db") or a connection string
// ("host=… port=… dbname=… user=…").
struct PostgresConnectionSettings
{
    // Every setting but the password, as the driver's connect options.
    QString connectOptions;
    QString password;

    void applyTo(QSqlDatabase &database) const;
};

// The settings, or nullopt with the reason in `problem`. The reason never
// quotes the text, which may hold a password.
std::optional<PostgresConnectionSettings> parsePostgresConnection(const QString &connection, QString *problem);

} // namespace server
