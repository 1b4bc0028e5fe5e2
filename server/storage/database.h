#pragma once

#include "storage/database_location.h"
#include "storage/sql_dialect.h"
#include "storage/statement_cache.h"
#include "storage/write_fence.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QSqlQuery;

namespace server {

class WalCheckpointer;

// A failure of the storage layer. Its text is the driver's message and the
// statement's purpose, never a bound value or a connection's password.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A write refused because what it was based on changed meanwhile: another
// process sharing the database wrote first. Nothing of the transaction is kept.
class StaleWrite : public StorageError
{
public:
    using StorageError::StorageError;
};

// The database cannot be reached (its connection was lost and is not back
// yet). Nothing of the write is kept; asking again later may succeed.
class StorageUnavailable : public StorageError
{
public:
    using StorageError::StorageError;
};

// A write refused because its room's lease is not this process's (any more):
// another process serves the room. Nothing of the transaction is kept.
class RoomMoving : public StorageError
{
public:
    using StorageError::StorageError;
};

// One connection to the server's database, with the schema brought to the
// current version on open (one migration at a time across processes).
// SQLite: a file in the data directory, WAL journal, synchronous=NORMAL,
// foreign keys on; the log is copied into the file by a WalCheckpointer, off
// the caller's thread. PostgreSQL: Qt's QPSQL driver, which several processes
// may share; a lost connection is opened again on later use, at most once
// per back-off step (StorageUnavailable meanwhile).
class Database
{
public:
    // Opens (creating if needed; an SQLite file readable by the owner only) the
    // database. Throws StorageError when it cannot be opened or was written by
    // a newer schema.
    explicit Database(const DatabaseLocation &location);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    static int schemaVersion();
    const SqlDialect &dialect() const { return m_dialect; }

    // Prepares a statement; throws StorageError if it does not compile, and
    // StorageUnavailable while the connection is lost.
    QSqlQuery prepare(const QString &statement);
    // The same for a statement run at every write (its text a constant of
    // the code): prepared once per connection and kept, finished after each
    // use (see StatementCache).
    StatementCache::Use prepareReused(const QString &statement);
    // Runs a prepared query; throws StorageError naming the purpose on
    // failure, StorageUnavailable when the failure was the connection's loss.
    static void exec(QSqlQuery &query, const char *purpose);

    // The lease the running writes are fenced by (see WriteFence).
    WriteFence &fence() { return m_fence; }

    // Runs the work in one transaction: committed when it returns, rolled back
    // when it throws (the exception is passed on).
    void transaction(const std::function<void()> &work);
    // How many transactions this connection has committed: whether a request
    // wrote anything before it failed.
    quint64 committedTransactions() const { return m_committedTransactions; }

private:
    void openSqlite(const QString &filePath);
    void openPostgres(const QString &connection);
    // The settings of a new PostgreSQL session.
    void preparePostgresSession();
    // Opens a lost PostgreSQL connection again when its back-off allows;
    // throws StorageUnavailable while it stays lost.
    void ensureConnected();
    void execute(const QString &statement) const;
    void migrate();
    // The version in the version table, created (from the version kept before it) when missing.
    int storedSchemaVersion();

    SqlDialect m_dialect;
    QString m_connectionName;
    QSqlDatabase m_database;
    StatementCache m_statements;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    WriteFence m_fence{*this};
    // When a lost connection may next be opened again, and the step after that.
    std::chrono::steady_clock::time_point m_nextReconnect;
    std::chrono::milliseconds m_reconnectDelay;
    quint64 m_committedTransactions = 0;
};

} // namespace server
