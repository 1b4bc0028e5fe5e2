#include "storage/database.h"

#include "storage/postgres_connection.h"
#include "storage/schema_migrations.h"
#include "storage/wal_checkpointer.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

namespace server {
namespace {

constexpr auto kBusyCheckpointInterval = std::chrono::milliseconds(100);
constexpr auto kRestingCheckpointInterval = std::chrono::milliseconds(1000);
// 40 MB of 4 KB pages.
constexpr int kOwnCheckpointPages = 10000;
// A lost connection is opened again at once, then after a back-off that doubles up to its cap.
constexpr std::chrono::milliseconds kFirstReconnectDelay{100};
constexpr std::chrono::milliseconds kLongestReconnectDelay{5000};

QString failure(const char *purpose, const QSqlError &error)
{
    return QStringLiteral("storage: %1 failed: %2").arg(QLatin1String(purpose), error.text());
}

// A failure of the connection itself is StorageUnavailable, any other StorageError.
[[noreturn]] void throwFailure(bool connectionLost, const char *purpose, const QSqlError &error)
{
    if (connectionLost)
        throw StorageUnavailable(failure(purpose, error).toStdString());
    throw StorageError(failure(purpose, error).toStdString());
}

// Creates the file readable and writable by its owner only before SQLite opens
// it; SQLite gives its -wal and -shm files the same permissions.
void createPrivateFile(const QString &filePath)
{
    if (QFile::exists(filePath))
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw StorageError(
            QStringLiteral("storage: cannot create the database file: %1").arg(file.errorString()).toStdString());
    }
}

} // namespace

Database::Database(const DatabaseLocation &location)
    : m_dialect(location.backend)
    , m_connectionName(QStringLiteral("sorvaly-server-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_reconnectDelay(kFirstReconnectDelay)
{
    if (location.backend == DatabaseLocation::Backend::sqlite)
        openSqlite(location.sqliteFile);
    else
        openPostgres(location.postgresConnection);
}

void Database::openSqlite(const QString &filePath)
{
    createPrivateFile(filePath);
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(filePath);
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_database.open())
        throw StorageError(failure("opening the database", m_database.lastError()).toStdString());
    execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    migrate();
    // The checkpointer keeps the log short. The connection's own checkpoints
    // stay, at a bound of 40 MB, for a log the checkpointer cannot keep short:
    // a reader holding it, or commits so dense that it never finds the log
    // wholly copied.
    execute(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kOwnCheckpointPages));
    m_checkpointer = std::make_unique<WalCheckpointer>(filePath, kBusyCheckpointInterval, kRestingCheckpointInterval);
}

void Database::openPostgres(const QString &connection)
{
    QString problem;
    const std::optional<PostgresConnectionSettings> settings = parsePostgresConnection(connection, &problem);
    if (!settings)
        throw StorageError(
            QStringLiteral("storage: the PostgreSQL connection is unusable: %1").arg(problem).toStdString());
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    if (!m_database.isValid())
        throw StorageError("storage: Qt's PostgreSQL driver is not installed (Debian package libqt6sql6-psql)");
    settings->applyTo(m_database);
    // libpq's messages name the host, port, database and user, never the password.
    if (!m_database.open())
        throw StorageError(failure("connecting to PostgreSQL", m_database.lastError()).toStdString());
    preparePostgresSession();
    migrate();
}

void Database::preparePostgresSession()
{
    if (!makeErrorsTerse(m_database))
        throw StorageError("storage: the PostgreSQL driver does not hand out its connection to make errors terse");
    // Notices ("already exists, skipping") are no warnings of ours.
    execute(QStringLiteral("SET client_min_messages = warning"));
    // pg_stat_activity names the server process each session belongs to.
    execute(QStringLiteral("SET application_name = 'sorvaly-server %1'").arg(QCoreApplication::applicationPid()));
    // Stroke pages are rewritten whole, a megabyte at a time: lz4 compresses
    // them about five times faster than the default pglz. A server built
    // without lz4 keeps pglz.
    QSqlQuery(m_database).exec(QStringLiteral("SET default_toast_compression = lz4"));
}

void Database::ensureConnected()
{
    if (m_dialect.backend() != DatabaseLocation::Backend::postgresql || !isConnectionLost(m_database))
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_nextReconnect) {
        m_statements.clear();
        m_database.close();
        if (m_database.open()) {
            try {
                preparePostgresSession();
                m_reconnectDelay = kFirstReconnectDelay;
                return;
            } catch (const StorageError &) {
                m_database.close();
            }
        }
        m_nextReconnect = now + m_reconnectDelay;
        m_reconnectDelay = std::min(m_reconnectDelay * 2, kLongestReconnectDelay);
    }
    throw StorageUnavailable("storage: the PostgreSQL connection is lost; reconnecting");
}

Database::~Database()
{
    m_checkpointer.reset();
    m_statements.clear();
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

int Database::schemaVersion()
{
    return server::schemaVersion();
}

QSqlQuery Database::prepare(const QString &statement)
{
    ensureConnected();
    QSqlQuery prepared(m_database);
    if (!prepared.prepare(statement))
        throwFailure(isConnectionLost(m_database), "preparing a statement", prepared.lastError());
    return prepared;
}

StatementCache::Use Database::prepareReused(const QString &statement)
{
    ensureConnected();
    if (std::optional<StatementCache::Use> cached = m_statements.reuse(statement))
        return std::move(*cached);
    return m_statements.keep(statement, prepare(statement));
}

void Database::exec(QSqlQuery &query, const char *purpose)
{
    if (!query.exec())
        throwFailure(isConnectionLost(query.driver()), purpose, query.lastError());
}

void Database::transaction(const std::function<void()> &work)
{
    ensureConnected();
    if (!m_database.transaction())
        throwFailure(isConnectionLost(m_database), "beginning a transaction", m_database.lastError());
    try {
        m_fence.transactionStarted();
        work();
        m_fence.beforeCommit();
    } catch (...) {
        m_database.rollback();
        throw;
    }
    if (!m_database.commit()) {
        const QSqlError error = m_database.lastError();
        m_database.rollback();
        throwFailure(isConnectionLost(m_database), "committing a transaction", error);
    }
    ++m_committedTransactions;
}

void Database::execute(const QString &statement) const
{
    QSqlQuery statementQuery(m_database);
    if (!statementQuery.exec(statement))
        throw StorageError(failure("running a statement", statementQuery.lastError()).toStdString());
}

void Database::migrate()
{
    if (const QString lock = m_dialect.migrationLock(); !lock.isEmpty())
        execute(lock);
    const auto unlock = qScopeGuard([this] {
        if (const QString unlockStatement = m_dialect.migrationUnlock(); !unlockStatement.isEmpty()) {
            QSqlQuery statementQuery(m_database);
            statementQuery.exec(unlockStatement);
        }
    });
    const int current = storedSchemaVersion();
    if (current > schemaVersion()) {
        throw StorageError(QStringLiteral("storage: the database has schema version %1, newer than this "
                                          "server's %2")
                               .arg(current)
                               .arg(schemaVersion())
                               .toStdString());
    }
    for (int version = current; version < schemaVersion(); ++version) {
        transaction([&] {
            for (const QString &statement : migrationStatements(m_dialect, version)) {
                if (!statement.trimmed().isEmpty())
                    execute(statement);
            }
            execute(QStringLiteral("UPDATE schema_version SET version = %1").arg(version + 1));
            // Older servers read the version there, and so refuse a newer schema.
            if (const QString legacy = m_dialect.legacySchemaVersionUpdate(version + 1); !legacy.isEmpty())
                execute(legacy);
        });
    }
}

int Database::storedSchemaVersion()
{
    int version = 0;
    transaction([&] {
        execute(m_dialect.schemaText(
            QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")));
        QSqlQuery versionQuery(m_database);
        if (!versionQuery.exec(QStringLiteral("SELECT version FROM schema_version")))
            throw StorageError(failure("reading the schema version", versionQuery.lastError()).toStdString());
        if (versionQuery.next()) {
            version = versionQuery.value(0).toInt();
            return;
        }
        versionQuery.finish();
        // A database from before the version table kept its version elsewhere.
        if (const QString legacy = m_dialect.legacySchemaVersionQuery(); !legacy.isEmpty()) {
            if (!versionQuery.exec(legacy) || !versionQuery.next())
                throw StorageError(failure("reading the schema version", versionQuery.lastError()).toStdString());
            version = versionQuery.value(0).toInt();
            versionQuery.finish();
        }
        execute(QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(version));
    });
    return version;
}

} // namespace server
