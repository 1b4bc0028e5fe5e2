#pragma once

#include "storage/database_location.h"

#include <QLatin1String>
#include <QString>

namespace server {

// Everything that differs between the SQL of the two back ends, in one place.
// Statements are written once. Schema text is written with SQLite's column
// types, which the PostgreSQL dialect translates (INTEGER is 64-bit there as
// here, BLOB is BYTEA, an INTEGER PRIMARY KEY an identity column), and with
// placeholders for the few pieces that have no common form:
//   {random_key}                 64 hexadecimal digits from a secure generator
//   {insertion_order_column}     a column that orders rows by insertion (SQLite has rowid)
//   {text_to_bytes TABLE COLUMN} the statement that keeps a text column's values as UTF-8 bytes
class SqlDialect
{
public:
    explicit SqlDialect(DatabaseLocation::Backend backend);

    DatabaseLocation::Backend backend() const { return m_backend; }
    // Schema text (a migration step) in this dialect.
    QString schemaText(const QString &text) const;
    // The ORDER BY term for insertion order in a table with {insertion_order_column}.
    QLatin1String insertionOrder() const;
    // The statement that reads the schema version kept before the version table, if the back end had one.
    QString legacySchemaVersionQuery() const;
    // The statement that keeps that legacy version in step, if there is one.
    QString legacySchemaVersionUpdate(int version) const;
    // The database's clock in milliseconds since the Unix epoch, as an SQL expression.
    QString currentTimeMs() const;
    // Statements that keep other processes from migrating meanwhile (empty where one process owns the file).
    QString migrationLock() const;
    QString migrationUnlock() const;
    // " FOR UPDATE" after a SELECT whose rows the transaction changes based on
    // what it read (PostgreSQL); empty on SQLite, where one writer runs at a time.
    QString rowLock() const;

private:
    QString placeholderText(const QString &name, const QStringList &arguments) const;

    DatabaseLocation::Backend m_backend;
};

} // namespace server
