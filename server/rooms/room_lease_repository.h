#pragma once

#include <QList>
#include <QString>

#include <chrono>

namespace server {

class Database;

// The rows of room_leases on a database that several processes share: who
// serves which room until when, in the database's own clock. Every statement
// is one round trip; none waits for another process's lease.
class RoomLeaseRepository
{
public:
    explicit RoomLeaseRepository(Database &database);

    struct Taken
    {
        enum class Outcome { taken, heldElsewhere, noRoom };
        Outcome outcome = Outcome::noRoom;
        qint64 epoch = 0;
    };
    // Takes the room's lease for the owner when nobody holds it, it has
    // expired or it is the owner's own (then it is renewed). A take that is
    // not the renewal of the owner's live lease raises the epoch and clears
    // wanted_by.
    Taken take(const QString &roomId, const QString &owner, std::chrono::milliseconds duration);
    // Asks the live holder of the room's lease, if another process, to hand it over to this owner.
    void askFor(const QString &roomId, const QString &owner);

    struct Renewed
    {
        QString roomId;
        qint64 epoch = 0;
        // Another process asked for the room.
        bool wanted = false;
    };
    // Renews every live lease of the owner; the leases it still holds.
    QList<Renewed> renewAll(const QString &owner, std::chrono::milliseconds duration);
    // Lets the owner's lease of the room expire at once; the epoch stays, so the next take raises it.
    void release(const QString &roomId, const QString &owner);
    void releaseAll(const QString &owner);

private:
    Database &m_database;
};

} // namespace server
