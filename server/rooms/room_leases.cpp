/*
 * Remembers in m_held which rooms this process serves and hands out write fences carrying the
 * lease's epoch. enter trusts an entry until validUntil and only then asks the repository; the
 * timer renews entries, hands over wanted rooms and drops idle ones. A lost room leaves m_held
 * before the listeners hear of it, directly from the timer but through the event loop from enter
 * or a refused write. On an unshared database only the idle release applies.
 */
#include "rooms/room_leases.h"

#include "rooms/secrets.h"
#include "storage/database.h"

#include <optional>

namespace server {

// With the defaults of 6 s and 30 s the timer ticks every 2 s; an idleRelease of 3 s would make it
// 1 s. The floor of 1 ms prevents a zero interval, which would fire without pause.
RoomLeases::RoomLeases(Database &database, LeaseSettings settings, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_repository(database)
    , m_settings(settings)
    , m_processId(secrets::randomUuid())
{
    m_database.fence().setLostListener([this](const QString &roomId) { loseLater(roomId); });
    // Renewed every third of the lease; idle rooms are found at least as finely.
    m_renewTimer.setInterval(
        std::max(std::min(m_settings.duration, m_settings.idleRelease) / 3, std::chrono::milliseconds(1)));
    connect(&m_renewTimer, &QTimer::timeout, this, &RoomLeases::tick);
    m_renewTimer.start();
}

RoomLeases::~RoomLeases()
{
    // The listener captures this object, so the fence must drop it first.
    m_database.fence().setLostListener({});
    // A process that stops in order hands its rooms over at once.
    if (!isShared())
        return;
    try {
        m_repository.releaseAll(m_processId);
    } catch (const std::exception &error) {
        qWarning("releasing room leases failed: %s", error.what());
    }
}

bool RoomLeases::isShared() const
{
    return m_database.dialect().backend() == DatabaseLocation::Backend::postgresql;
}

FenceScope RoomLeases::enter(const QString &roomId, Handover handover)
{
    // Read before the round trip, so local trust ends no later than the lease itself: a take begun
    // at 100.0 s and run by the database at 100.3 s counts here until 106.0 s, there until 106.3
    // s.
    const SteadyTime now = std::chrono::steady_clock::now();
    if (!isShared()) {
        m_held[roomId].lastBusy = now;
        return FenceScope(m_database.fence(), std::nullopt);
    }
    auto held = m_held.find(roomId);
    if (held == m_held.end() || now >= held->validUntil) {
        const RoomLeaseRepository::Taken taken = m_repository.take(roomId, m_processId, m_settings.duration);
        switch (taken.outcome) {
        case RoomLeaseRepository::Taken::Outcome::noRoom:
            return FenceScope(m_database.fence(), std::nullopt);
        case RoomLeaseRepository::Taken::Outcome::heldElsewhere:
            if (held != m_held.end())
                loseLater(roomId);
            if (handover == Handover::ask)
                m_repository.askFor(roomId, m_processId);
            throw RoomMoving("the room is served by another process");
        case RoomLeaseRepository::Taken::Outcome::taken:
            break;
        }
        // Renewing a live lease returns the same epoch and disturbs nobody. Holding 4 and getting
        // 6 means the lease ended in between.
        if (held != m_held.end() && held->epoch != taken.epoch)
            loseLater(roomId); // taken over and back meanwhile: what its members saw is stale
        // Also gives held a valid position again, since loseLater may have removed the entry it
        // pointed to.
        held = m_held.insert(roomId, Held{taken.epoch, now + m_settings.duration, now});
    }
    held->lastBusy = now;
    return FenceScope(m_database.fence(), LeaseFence{roomId, m_processId, held->epoch});
}

void RoomLeases::runIfServedHere(const QString &roomId, const std::function<void()> &work)
{
    // Optional, so that the scope is made inside the try but lives until the work is done. The
    // work runs outside the try, so a RoomMoving of its own still reaches the caller.
    std::optional<FenceScope> lease;
    try {
        lease.emplace(enter(roomId, Handover::dontAsk));
    } catch (const RoomMoving &) {
        return;
    }
    work();
}

void RoomLeases::release(const QString &roomId)
{
    // A room not held, or already released, ends here without touching the database.
    if (!m_held.remove(roomId) || !isShared())
        return;
    try {
        m_repository.release(roomId, m_processId);
    } catch (const std::exception &error) {
        // The lease expires on its own.
        qWarning("releasing a room's lease failed: %s", error.what());
    }
}

int RoomLeases::addRoomLostListener(RoomLostListener listener)
{
    // Ids only count up, so the map calls listeners in the order they were added.
    const int id = m_nextListenerId++;
    m_lostListeners.emplace(id, std::move(listener));
    return id;
}

void RoomLeases::removeRoomLostListener(int listenerId)
{
    m_lostListeners.erase(listenerId);
}

void RoomLeases::tick()
{
    const SteadyTime now = std::chrono::steady_clock::now();
    if (isShared() && !m_held.isEmpty())
        renewAll(now);
    releaseIdle(now);
}

void RoomLeases::renewAll(SteadyTime now)
{
    QList<RoomLeaseRepository::Renewed> renewed;
    try {
        renewed = m_repository.renewAll(m_processId, m_settings.duration);
    } catch (const std::exception &error) {
        // Unrenewed leases expire: every room goes, to be taken again once the database is back.
        qWarning("renewing room leases failed: %s", error.what());
        // keys() returns a copy, which lets lose remove entries during the loop.
        for (const QString &roomId : m_held.keys())
            lose(roomId);
        return;
    }
    QHash<QString, Held> kept;
    QStringList wanted;
    for (const RoomLeaseRepository::Renewed &lease : renewed) {
        const auto held = m_held.constFind(lease.roomId);
        // The row is this process's, but under an epoch its memory does not know, so it is not
        // kept and the loop below gives up any entry for it.
        if (held == m_held.cend() || held->epoch != lease.epoch)
            continue;
        // Left out of kept on purpose: the loop below then tells its members before the lease is
        // released.
        if (lease.wanted) {
            wanted.append(lease.roomId);
            continue;
        }
        kept.insert(lease.roomId, Held{lease.epoch, now + m_settings.duration, held->lastBusy});
    }
    for (const QString &roomId : m_held.keys()) {
        if (!kept.contains(roomId))
            lose(roomId);
    }
    // Overwrites only the kept rooms, so a room that a listener entered during the loop stays.
    m_held.insert(kept);
    // Handed over: the members go first, then the lease, so that they reconnect to the process that asked.
    for (const QString &roomId : wanted) {
        try {
            m_repository.release(roomId, m_processId);
        } catch (const std::exception &error) {
            qWarning("handing over a room's lease failed: %s", error.what());
        }
    }
}

void RoomLeases::releaseIdle(SteadyTime now)
{
    // Collected first, because release removes from m_held and would upset the iteration.
    QStringList idle;
    for (auto held = m_held.begin(); held != m_held.end(); ++held) {
        // Without an occupancy callback, only enter keeps a room busy.
        if (m_occupancy && m_occupancy(held.key()))
            held->lastBusy = now;
        else if (now - held->lastBusy >= m_settings.idleRelease)
            idle.append(held.key());
    }
    for (const QString &roomId : idle)
        release(roomId);
}

void RoomLeases::lose(const QString &roomId)
{
    // Removed first, so a listener that calls holds gets false.
    m_held.remove(roomId);
    // A copy, so that a listener may remove itself.
    const std::map<int, RoomLostListener> listeners = m_lostListeners;
    for (const auto &[id, listener] : listeners)
        listener(roomId);
}

// The listeners are copied when the queued call runs, so one removed before then is not called. Qt
// drops the call if this object is destroyed first.
void RoomLeases::loseLater(const QString &roomId)
{
    m_held.remove(roomId);
    QMetaObject::invokeMethod(
        this,
        [this, roomId] {
            const std::map<int, RoomLostListener> listeners = m_lostListeners;
            for (const auto &[id, listener] : listeners)
                listener(roomId);
        },
        Qt::QueuedConnection);
}

} // namespace server
