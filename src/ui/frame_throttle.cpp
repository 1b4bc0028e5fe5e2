/*
 * Uses a single-shot timer to space out runs of an action, measuring from the start of the
 * previous run.
 */
#include "ui/frame_throttle.h"

#include <algorithm>
#include <utility>

FrameThrottle::FrameThrottle(std::function<void()> action, QObject *parent)
    : QObject(parent)
    , m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FrameThrottle::run);
}

void FrameThrottle::request()
{
    if (m_timer.isActive())
        return;
    // A run 10 ms ago leaves 6 ms to wait; one 40 ms ago, or none yet, leaves 0.
    const qint64 sinceLast = m_sinceLastRun.isValid() ? m_sinceLastRun.elapsed() : frameInterval.count();
    m_timer.start(std::chrono::milliseconds(std::max<qint64>(0, frameInterval.count() - sinceLast)));
}

void FrameThrottle::run()
{
    m_sinceLastRun.start();
    m_action();
}
