/*
 * Counts events per key in fixed windows read off the injected clock; allow() also drops stale
 * windows, so no timer is needed.
 */
#include "http/rate_limiter.h"

namespace server {

RateLimiter::RateLimiter(int maxEvents, std::chrono::milliseconds window, Clock clock)
    : m_maxEvents(maxEvents)
    , m_windowMs(window.count())
    , m_clock(std::move(clock))
{
}

bool RateLimiter::allow(const QString &key)
{
    const qint64 now = m_clock();
    dropPassedWindows(now);
    // Taken after the cleanup, as removing entries could invalidate this reference.
    Window &window = m_windows[key];
    if (window.count == 0 || now - window.start >= m_windowMs)
        window = Window{now, 0};
    // Refused events neither count nor prolong the window.
    if (window.count >= m_maxEvents)
        return false;
    ++window.count;
    return true;
}

void RateLimiter::dropPassedWindows(qint64 now)
{
    // Keeps memory bounded by the addresses seen within about one window.
    if (now - m_lastCleanup < m_windowMs)
        return;
    m_lastCleanup = now;
    m_windows.removeIf([&](QHash<QString, Window>::iterator entry) { return now - entry.value().start >= m_windowMs; });
}

} // namespace server
