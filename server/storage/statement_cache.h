#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>

namespace server {

// Statements prepared once on a connection and run again and again: compiling
// costs more than running a write's small statements. A cached statement is
// lent for one use at a time and finished when the use ends, so that a query
// read only in part lets go of its rows (on SQLite, of its WAL read snapshot,
// which would keep the log from being reset). Cleared before its connection
// closes.
class StatementCache
{
    struct Entry
    {
        QSqlQuery query;
        bool inUse = false;
    };

public:
    // One use of a statement: the cached one, or, while that one is in use
    // already, one prepared for this use alone.
    class Use
    {
    public:
        Use(Use &&other) noexcept;
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;
        Use &operator=(Use &&) = delete;
        ~Use();

        QSqlQuery &query() { return m_entry ? m_entry->query : *m_own; }

    private:
        friend class StatementCache;
        explicit Use(std::shared_ptr<Entry> entry);
        explicit Use(QSqlQuery own);

        // Shared with the cache, so that a use outlives a clear() meanwhile.
        std::shared_ptr<Entry> m_entry;
        std::optional<QSqlQuery> m_own;
    };

    // The cached statement, unless it is not cached yet or in use already.
    std::optional<Use> reuse(const QString &statement);
    // Lends the newly prepared statement, cached unless one is cached already.
    Use keep(const QString &statement, QSqlQuery prepared);
    void clear() { m_entries.clear(); }

private:
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

} // namespace server
