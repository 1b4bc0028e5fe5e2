/*
 * Lends prepared queries by SQL text: a caller tries reuse() first, and when that gives nothing
 * prepares the query itself and hands it to keep().
 */
#include "storage/statement_cache.h"

#include <utility>

namespace server {

std::optional<StatementCache::Use> StatementCache::reuse(const QString &statement)
{
    const auto found = m_entries.constFind(statement);
    if (found == m_entries.cend() || (*found)->inUse)
        return std::nullopt;
    return Use(*found);
}

StatementCache::Use StatementCache::keep(const QString &statement, QSqlQuery prepared)
{
    // The cached query is still lent out, as when a statement runs again inside its own result
    // loop, so this one lives only as long as its Use.
    if (m_entries.contains(statement))
        return Use(std::move(prepared));
    const auto entry = std::make_shared<Entry>(Entry{std::move(prepared), false});
    m_entries.insert(statement, entry);
    return Use(entry);
}

StatementCache::Use::Use(std::shared_ptr<Entry> entry)
    : m_entry(std::move(entry))
{
    m_entry->inUse = true;
}

StatementCache::Use::Use(QSqlQuery own)
    : m_own(std::move(own))
{
}

// Leaves the source without an entry, so the loan is ended once, by the last holder.
StatementCache::Use::Use(Use &&other) noexcept
    : m_entry(std::move(other.m_entry))
    , m_own(std::exchange(other.m_own, std::nullopt))
{
}

StatementCache::Use::~Use()
{
    if (!m_entry)
        return;
    m_entry->query.finish();
    m_entry->inUse = false;
}

} // namespace server
