#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QSqlQuery;

namespace server {

class WalCheckpointer;

// A failure of the storage layer. Its text is the driver's message and the
// statement's purpose, never a bound value.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One SQLite connection in the data directory: WAL journal, synchronous=NORMAL,
// foreign keys on, and the schema brought to the current version on open. The
// log is copied into the file by a WalCheckpointer, off the caller's thread.
class Database
{
public:
    // Opens (creating if needed, readable by the owner only) the database file.
    // Throws StorageError when it cannot be opened or was written by a newer schema.
    explicit Database(const QString &filePath);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    static int schemaVersion();

    // Prepares a statement; throws StorageError if it does not compile.
    QSqlQuery prepare(const QString &statement) const;
    // Runs a prepared query; throws StorageError naming the purpose on failure.
    static void exec(QSqlQuery &query, const char *purpose);

    // Runs the work in one transaction: committed when it returns, rolled back
    // when it throws (the exception is passed on).
    void transaction(const std::function<void()> &work);

private:
    void execute(const QString &statement) const;
    void migrate();

    QString m_connectionName;
    QSqlDatabase m_database;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
};

} // namespace server
