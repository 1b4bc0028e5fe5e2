/*
 * Limits each member's writes with a token bucket that is refilled only when that member writes,
 * from the time passed since the last call, so no timer is needed.
 */
#include "net/write_budget.h"

#include <algorithm>

namespace server {
namespace {

constexpr qint64 kCleanupIntervalMs = 60 * 1000;

} // namespace

WriteBudget::WriteBudget(qint64 bytesPerSecond, qint64 burstBytes, Clock clock)
    : m_bytesPerMs(double(bytesPerSecond) / 1000.0)
    , m_burstBytes(burstBytes)
    , m_clock(std::move(clock))
{
}

bool WriteBudget::take(const QString &memberKey, qint64 bytes)
{
    const qint64 now = m_clock();
    dropFullBuckets(now);
    const auto found = m_buckets.find(memberKey);
    // A new member starts with a full bucket.
    Bucket &bucket = found != m_buckets.end() ? *found
                                              : *m_buckets.insert(memberKey, Bucket{double(m_burstBytes), now});
    // At 8000 bytes per second, 500 ms add 4000 bytes, never past the burst. A write larger than
    // the burst is therefore refused however long the member waits.
    bucket.bytes = std::min(double(m_burstBytes), bucket.bytes + double(now - bucket.filledAt) * m_bytesPerMs);
    bucket.filledAt = now;
    if (bucket.bytes < double(bytes))
        return false;
    bucket.bytes -= double(bytes);
    return true;
}

void WriteBudget::dropFullBuckets(qint64 now)
{
    if (now - m_lastCleanup < kCleanupIntervalMs)
        return;
    m_lastCleanup = now;
    m_buckets.removeIf([&](QHash<QString, Bucket>::iterator entry) {
        return entry->bytes + double(now - entry->filledAt) * m_bytesPerMs >= double(m_burstBytes);
    });
}

} // namespace server
