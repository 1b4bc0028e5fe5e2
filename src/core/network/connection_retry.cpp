/*
 * Runs one single-shot timer whose timeout is emitted as due(); starting it while active restarts
 * it, so schedule() replaces a pending attempt.
 */
#include "core/network/connection_retry.h"

#include <QRandomGenerator>

ConnectionRetry::ConnectionRetry(Timing timing, QObject *parent)
    : QObject(parent)
    , m_timing(timing)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionRetry::due);
}

void ConnectionRetry::schedule()
{
    // bounded() excludes its upper limit, hence the + 1: a jitter of 500 draws 0 to 500 ms.
    const qint64 jitter = m_timing.jitter.count() > 0
        ? QRandomGenerator::global()->bounded(qint64(m_timing.jitter.count()) + 1)
        : 0;
    m_timer.start(m_timing.interval + std::chrono::milliseconds(jitter));
}

void ConnectionRetry::cancel()
{
    m_timer.stop();
}

std::optional<std::chrono::milliseconds> ConnectionRetry::remaining() const
{
    // An inactive timer would report -1 rather than no time.
    if (!m_timer.isActive())
        return std::nullopt;
    return m_timer.remainingTimeAsDuration();
}
