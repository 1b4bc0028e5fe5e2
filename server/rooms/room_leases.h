#pragma once

#include "rooms/room_lease_repository.h"
#include "storage/write_fence.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

namespace server {

class Database;

struct LeaseSettings
{
    // How long a taken or renewed lease lasts; it is renewed every third of it.
    std::chrono::milliseconds duration = std::chrono::seconds(6);
    // A room without members on its channel and boards this long is given up.
    std::chrono::milliseconds idleRelease = std::chrono::seconds(30);
};

// The rooms this process serves. On a database that several processes share
// (PostgreSQL) a room is served while this process holds its lease in
// room_leases: taken at the first member, command or write, renewed for all
// rooms in one statement every third of the lease time, and fencing every
// write of the room (WriteFence). A room whose lease is lost (taken over,
// expired, a fenced write refused, the database away) or wanted by another
// process is given up and its members told to go (the lost listeners); so is
// a room idle too long, or ended. On SQLite one process serves the data
// directory: every lease it asks for is its own, kept in memory, unfenced.
class RoomLeases : public QObject
{
    Q_OBJECT

public:
    using RoomLostListener = std::function<void(const QString &roomId)>;
    // Whether the room has members on its channel or boards right now.
    using Occupancy = std::function<bool(const QString &roomId)>;
    // Whether a refused take asks the holder to hand the room over: yes for
    // requests that reach this process by the room's routing, no for those
    // that reach any process.
    enum class Handover { ask, dontAsk };

    RoomLeases(Database &database, LeaseSettings settings, QObject *parent = nullptr);
    ~RoomLeases() override;

    // This process's owner id: random, drawn at start, never reused.
    const QString &processId() const { return m_processId; }

    // Holds the room's lease (taking it when needed) and fences the writes
    // made while the scope lives. Throws RoomMoving when another process holds
    // it, StorageUnavailable when the database is away. A room that does not
    // exist is not leased: its scope fences nothing.
    [[nodiscard]] FenceScope enter(const QString &roomId, Handover handover = Handover::ask);
    bool holds(const QString &roomId) const { return m_held.contains(roomId); }
    // Runs the work holding the room's lease when this process holds it or
    // may take it (nobody else does), without asking its holder for it; runs
    // nothing when another process serves the room.
    void runIfServedHere(const QString &roomId, const std::function<void()> &work);
    // Gives the room up (its lease expires at once) without telling the lost listeners.
    void release(const QString &roomId);

    void setOccupancy(Occupancy occupancy) { m_occupancy = std::move(occupancy); }
    int addRoomLostListener(RoomLostListener listener);
    void removeRoomLostListener(int listenerId);

private:
    using SteadyTime = std::chrono::steady_clock::time_point;
    struct Held
    {
        qint64 epoch = 0;
        // Until when this process may count on the lease without asking the database.
        SteadyTime validUntil;
        SteadyTime lastBusy;
    };

    bool isShared() const;
    // Renews every lease, hands over the wanted ones and gives up the idle ones.
    void tick();
    void renewAll(SteadyTime now);
    void releaseIdle(SteadyTime now);
    // Forgets the room and tells the lost listeners.
    void lose(const QString &roomId);
    // The same from inside a request or a write: the listeners hear of it once it has unwound.
    void loseLater(const QString &roomId);

    Database &m_database;
    RoomLeaseRepository m_repository;
    LeaseSettings m_settings;
    QString m_processId;
    QHash<QString, Held> m_held;
    Occupancy m_occupancy;
    std::map<int, RoomLostListener> m_lostListeners;
    int m_nextListenerId = 0;
    QTimer m_renewTimer;
};

} // namespace server
