#pragma once

#include "time/clock.h"

#include <QHash>
#include <QString>

#include <chrono>

namespace server {

// Allows each key (a client address) at most a number of events per window.
// Fixed windows: the count of a key starts again once its window has passed.
class RateLimiter
{
public:
    RateLimiter(int maxEvents, std::chrono::milliseconds window, Clock clock = systemClock());

    // Counts one event for the key; false when the key is over its limit.
    bool allow(const QString &key);

private:
    struct Window
    {
        qint64 start = 0;
        int count = 0;
    };

    void dropPassedWindows(qint64 now);

    int m_maxEvents;
    qint64 m_windowMs;
    Clock m_clock;
    QHash<QString, Window> m_windows;
    qint64 m_lastCleanup = 0;
};

} // namespace server
