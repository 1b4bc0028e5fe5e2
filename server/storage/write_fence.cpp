/*
 * Ties a room's writes to its lease with one SQL test, either folded into a write's own statement
 * or run alone by check(). Both paths need a fence set; without one, the condition is empty,
 * nothing is bound and no check runs. FenceScope sets the fence around a piece of work.
 */
#include "storage/write_fence.h"

#include "storage/database.h"

#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace server {
namespace {

// The placeholders stand for room, owner and epoch in that order, which bind() must follow. Expiry
// is compared with the database's clock, so the processes' own clocks don't matter.
QString leaseHeld(const SqlDialect &dialect)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM room_leases WHERE room_id = ? AND owner = ? AND epoch = ? "
                          "AND expires_at > %1 FOR SHARE)")
        .arg(dialect.currentTimeMs());
}

} // namespace

WriteFence::WriteFence(Database &database)
    : m_database(database)
{
}

QString WriteFence::condition() const
{
    return m_fence ? QStringLiteral(" AND ") + leaseHeld(m_database.dialect()) : QString();
}

void WriteFence::bind(QSqlQuery &query) const
{
    if (!m_fence)
        return;
    query.addBindValue(m_fence->roomId);
    query.addBindValue(m_fence->owner);
    query.addBindValue(m_fence->epoch);
}

void WriteFence::checkAfterMiss()
{
    if (m_fence)
        check();
}

void WriteFence::beforeCommit()
{
    if (m_fence && !m_confirmed)
        check();
}

// Callers make sure a fence is set, since the failure path reads it.
void WriteFence::check()
{
    StatementCache::Use checking = m_database.prepareReused(QStringLiteral("SELECT ")
                                                            + leaseHeld(m_database.dialect()));
    QSqlQuery &query = checking.query();
    bind(query);
    Database::exec(query, "checking the room's lease");
    if (query.next() && query.value(0).toBool()) {
        m_confirmed = true;
        return;
    }
    // Copied first, since the listener may replace the fence.
    const QString roomId = m_fence->roomId;
    if (m_lost)
        m_lost(roomId);
    throw RoomMoving("storage: the room's lease is no longer this process's");
}

// The previous fence is saved before the new one is set, so nested scopes must end in reverse
// order.
FenceScope::FenceScope(WriteFence &fence, std::optional<LeaseFence> scoped)
    : m_fence(&fence)
    , m_previous(fence.current())
{
    fence.set(std::move(scoped));
}

FenceScope::FenceScope(FenceScope &&other) noexcept
    : m_fence(std::exchange(other.m_fence, nullptr))
    , m_previous(std::move(other.m_previous))
{
}

FenceScope::~FenceScope()
{
    if (m_fence)
        m_fence->set(std::move(m_previous));
}

} // namespace server
