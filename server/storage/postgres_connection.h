#pragma once

#include <QString>

#include <optional>

class QSqlDatabase;
class QSqlDriver;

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

// Makes the open connection's errors terse: libpq's DETAIL lines can quote a
// row's values (a duplicate key's client id, say), which must not reach logs.
// False when the driver does not hand out its libpq connection.
[[nodiscard]] bool makeErrorsTerse(QSqlDatabase &database);

// Whether the connection is a PostgreSQL one that libpq found broken (the
// server went away or ended the session), or one that is not open. Reads the
// connection's state only; no round trip. False for any other driver.
bool isConnectionLost(const QSqlDriver *driver);
bool isConnectionLost(const QSqlDatabase &database);

// The settings, or nullopt with the reason in `problem`. The reason never
// quotes the text, which may hold a password.
std::optional<PostgresConnectionSettings> parsePostgresConnection(const QString &connection, QString *problem);

} // namespace server
