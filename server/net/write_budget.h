#pragma once

#include "time/clock.h"

#include <QHash>
#include <QString>

namespace server {

// How many whiteboard bytes each member may write: a bucket per member that
// refills at a steady rate up to a burst, so that one member writing large
// pages back to back cannot hold the server from everybody else.
class WriteBudget
{
public:
    WriteBudget(qint64 bytesPerSecond, qint64 burstBytes, Clock clock = systemClock());

    // Takes the bytes from the member's bucket; false, taking nothing, when it holds fewer.
    bool take(const QString &memberKey, qint64 bytes);

private:
    struct Bucket
    {
        double bytes = 0;
        qint64 filledAt = 0;
    };

    // Forgets buckets that have refilled completely: they hold nothing a new one would not.
    void dropFullBuckets(qint64 now);

    double m_bytesPerMs;
    qint64 m_burstBytes;
    Clock m_clock;
    QHash<QString, Bucket> m_buckets;
    qint64 m_lastCleanup = 0;
};

} // namespace server
