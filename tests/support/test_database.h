#pragma once

#include <QSqlDatabase>
#include <QString>

// The database of a test's server. Without SORVALY_TEST_DATABASE: SQLite in
// the server's data directory, as a server keeps it by default. With it (a
// PostgreSQL connection string, key=value form): a schema of this object's
// own in that database, dropped with it, so that tests run in parallel.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isPostgres() const { return !m_connection.isEmpty(); }
    // The server's --database value; empty for SQLite.
    const QString &connection() const { return m_connection; }
    // Opens a connection of the test's own to the same database (the SQLite
    // file in this data directory, or the schema), for a test that edits what
    // a stopped server stored. Remove it with QSqlDatabase::removeDatabase.
    QSqlDatabase open(const QString &connectionName, const QString &dataDirectory) const;

private:
    QString m_schema;
    QString m_connection;
};
