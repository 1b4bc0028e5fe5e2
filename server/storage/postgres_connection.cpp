#include "storage/postgres_connection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <libpq-fe.h>

#include <memory>

namespace server {
namespace {

// A value in libpq's quoting: single quotes, with backslash and quote escaped.
QString quotedValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

struct ConninfoFree
{
    void operator()(PQconninfoOption *options) const { PQconninfoFree(options); }
};

// The driver's libpq connection, or null when it is not a PostgreSQL driver's.
PGconn *libpqConnection(const QSqlDriver *driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    // The driver hands its connection out as a pointer to libpq's struct pg_conn.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

} // namespace

void PostgresConnectionSettings::applyTo(QSqlDatabase &database) const
{
    database.setConnectOptions(connectOptions);
    database.setPassword(password);
}

bool makeErrorsTerse(QSqlDatabase &database)
{
    PGconn *connection = libpqConnection(database.driver());
    if (!connection)
        return false;
    PQsetErrorVerbosity(connection, PQERRORS_TERSE);
    return true;
}

bool isConnectionLost(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return false;
    const PGconn *connection = libpqConnection(driver);
    return !driver->isOpen() || !connection || PQstatus(connection) == CONNECTION_BAD;
}

bool isConnectionLost(const QSqlDatabase &database)
{
    return isConnectionLost(database.driver());
}

std::optional<PostgresConnectionSettings> parsePostgresConnection(const QString &connection, QString *problem)
{
    char *parseError = nullptr;
    const std::unique_ptr<PQconninfoOption, ConninfoFree> options(
        PQconninfoParse(connection.toUtf8().constData(), &parseError));
    if (!options) {
        // libpq's message may quote the text, password included.
        PQfreemem(parseError);
        *problem = QStringLiteral("it is neither a PostgreSQL URI nor a connection string");
        return std::nullopt;
    }
    PostgresConnectionSettings settings;
    QStringList connectOptions;
    for (const PQconninfoOption *option = options.get(); option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == QLatin1String("password")) {
            settings.password = value;
            continue;
        }
        // The driver turns every ';' of its connect options into a space.
        if (value.contains(QLatin1Char(';'))) {
            *problem =
                QStringLiteral("its setting %1 holds a ';', which the PostgreSQL driver cannot pass on").arg(keyword);
            return std::nullopt;
        }
        connectOptions.append(keyword + QLatin1Char('=') + quotedValue(value));
    }
    settings.connectOptions = connectOptions.join(QLatin1Char(';'));
    return settings;
}

} // namespace server
