/*
 * Chooses where a test's server keeps its data: a PostgreSQL schema made in the constructor and
 * dropped in the destructor when the environment variable is set, otherwise an SQLite file. The
 * resulting connection string doubles as the mode switch, since isPostgres() just checks that it
 * is not empty.
 */
#include "test_database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Runs one statement on a connection of its own to the shared test database.
bool runOnTestDatabase(const QString &baseConnection, const QString &statement)
{
    // A fresh name per call keeps this from replacing another registered connection.
    const QString name = QStringLiteral("test-database-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool done = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        database.setConnectOptions(baseConnection);
        QSqlQuery query(database);
        // Without the notices of a dropped schema's every table.
        done = database.open() && query.exec(QStringLiteral("SET client_min_messages = warning"))
            && query.exec(statement);
        if (!done) {
            qWarning("test database: %s: %s", qPrintable(statement),
                     qPrintable(database.isOpen() ? query.lastError().text() : database.lastError().text()));
        }
    }
    // The handle and query must be gone by now, hence the inner block: Qt warns about removing a
    // connection still in use.
    QSqlDatabase::removeDatabase(name);
    return done;
}

QString baseConnection()
{
    return qEnvironmentVariable("SORVALY_TEST_DATABASE");
}

} // namespace

TestDatabase::TestDatabase()
{
    if (baseConnection().isEmpty())
        return;
    // Id128 gives 32 hex digits without dashes, so the name needs no SQL quoting.
    m_schema = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    if (!runOnTestDatabase(baseConnection(), QStringLiteral("CREATE SCHEMA %1").arg(m_schema)))
        qFatal("cannot create a schema in SORVALY_TEST_DATABASE");
    // The search path travels in the string, so unqualified table names resolve to this schema on
    // each connection opened with it.
    m_connection = baseConnection() + QStringLiteral(" options='-csearch_path=%1'").arg(m_schema);
}

TestDatabase::~TestDatabase()
{
    if (!m_schema.isEmpty())
        runOnTestDatabase(baseConnection(), QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
}

QSqlDatabase TestDatabase::open(const QString &connectionName, const QString &dataDirectory) const
{
    QSqlDatabase database;
    if (isPostgres()) {
        database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        database.setConnectOptions(m_connection);
    } else {
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(dataDirectory + QStringLiteral("/sorvaly-server.sqlite"));
    }
    database.open();
    return database;
}
