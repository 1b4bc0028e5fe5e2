/*
 * Stores room leases so that competing processes are settled by conditions inside single SQL
 * statements and by the database's clock, never by a local one. A lease is live while expires_at
 * is later than now. Taking yields an epoch, renewing extends live rows only, and releasing sets
 * expires_at to 0 but keeps the row, because the row carries the epoch on to the next holder.
 */
#include "rooms/room_lease_repository.h"

#include "storage/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace server {

RoomLeaseRepository::RoomLeaseRepository(Database &database)
    : m_database(database)
{
}

RoomLeaseRepository::Taken RoomLeaseRepository::take(const QString &roomId, const QString &owner,
                                                     std::chrono::milliseconds duration)
{
    // This is SQL text pasted into the statement, so the database evaluates the time when it runs.
    const QString now = m_database.dialect().currentTimeMs();
    // The owner's own live lease keeps its epoch and any request for it; every other take starts afresh.
    const QString ownLive =
        QStringLiteral("room_leases.owner = excluded.owner AND room_leases.expires_at > %1").arg(now);
    // Suppose A holds epoch 4. While that is live, A's take returns 4 again and B's returns no
    // row, as the final WHERE fails. Once it has expired, a take by either returns 5. An unknown
    // room selects nothing from rooms, so nothing is inserted and no row comes back either.
    QSqlQuery take = m_database.prepare(
        QStringLiteral("INSERT INTO room_leases (room_id, owner, epoch, expires_at, wanted_by) "
                       "SELECT id, ?, 1, %1 + ?, NULL FROM rooms WHERE id = ? "
                       "ON CONFLICT (room_id) DO UPDATE SET "
                       "epoch = CASE WHEN %2 THEN room_leases.epoch ELSE room_leases.epoch + 1 END, "
                       "wanted_by = CASE WHEN %2 THEN room_leases.wanted_by ELSE NULL END, "
                       "owner = excluded.owner, expires_at = excluded.expires_at "
                       "WHERE room_leases.owner = excluded.owner OR room_leases.expires_at <= %1 "
                       "RETURNING epoch")
            .arg(now, ownLive));
    // Bound in the order of the placeholders: the SELECT list comes before its WHERE.
    take.addBindValue(owner);
    take.addBindValue(qint64(duration.count()));
    take.addBindValue(roomId);
    Database::exec(take, "taking a room's lease");
    if (take.next())
        return Taken{Taken::Outcome::taken, take.value(0).toLongLong()};

    // No epoch came back, so either another owner's lease is live or the room does not exist; a
    // lease row tells which. If the holder releases in between, the row remains and the answer is
    // still heldElsewhere.
    QSqlQuery held = m_database.prepare(QStringLiteral("SELECT 1 FROM room_leases WHERE room_id = ?"));
    held.addBindValue(roomId);
    Database::exec(held, "reading a room's lease");
    return Taken{held.next() ? Taken::Outcome::heldElsewhere : Taken::Outcome::noRoom, 0};
}

// Changes nothing when the lease is expired or the asker's own. A later asker overwrites an
// earlier one.
void RoomLeaseRepository::askFor(const QString &roomId, const QString &owner)
{
    QSqlQuery ask = m_database.prepare(
        QStringLiteral("UPDATE room_leases SET wanted_by = ? WHERE room_id = ? AND owner <> ? AND expires_at > %1")
            .arg(m_database.dialect().currentTimeMs()));
    ask.addBindValue(owner);
    ask.addBindValue(roomId);
    ask.addBindValue(owner);
    Database::exec(ask, "asking for a room's lease");
}

// Leases that expired or went to another owner are not in the result, and the caller detects its
// losses by their absence. Renewing leaves wanted_by as it is, so a request shows up again at each
// renewal until the lease is taken afresh.
QList<RoomLeaseRepository::Renewed> RoomLeaseRepository::renewAll(const QString &owner,
                                                                  std::chrono::milliseconds duration)
{
    const QString now = m_database.dialect().currentTimeMs();
    QSqlQuery renew = m_database.prepare(
        QStringLiteral("UPDATE room_leases SET expires_at = %1 + ? WHERE owner = ? AND expires_at > %1 "
                       "RETURNING room_id, epoch, wanted_by IS NOT NULL")
            .arg(now));
    renew.addBindValue(qint64(duration.count()));
    renew.addBindValue(owner);
    Database::exec(renew, "renewing room leases");
    QList<Renewed> renewed;
    while (renew.next())
        renewed.append(Renewed{renew.value(0).toString(), renew.value(1).toLongLong(), renew.value(2).toBool()});
    return renewed;
}

// The owner condition keeps a late release from ending a lease that another process has taken
// meanwhile.
void RoomLeaseRepository::release(const QString &roomId, const QString &owner)
{
    QSqlQuery release = m_database.prepare(
        QStringLiteral("UPDATE room_leases SET expires_at = 0 WHERE room_id = ? AND owner = ?"));
    release.addBindValue(roomId);
    release.addBindValue(owner);
    Database::exec(release, "releasing a room's lease");
}

void RoomLeaseRepository::releaseAll(const QString &owner)
{
    QSqlQuery release = m_database.prepare(QStringLiteral("UPDATE room_leases SET expires_at = 0 WHERE owner = ?"));
    release.addBindValue(owner);
    Database::exec(release, "releasing room leases");
}

} // namespace server
