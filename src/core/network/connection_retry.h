#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

// When a connection that gave up tries again: one pending attempt at a time,
// `interval` plus a random share of `jitter` after schedule(), so that the
// clients of a classroom that lost the same server do not all return in the
// same instant.
class ConnectionRetry : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        std::chrono::milliseconds interval;
        std::chrono::milliseconds jitter;
    };

    explicit ConnectionRetry(Timing timing, QObject *parent = nullptr);

    // Replaces any pending attempt.
    void schedule();
    void cancel();
    // Time left until the pending attempt; none when there is none.
    std::optional<std::chrono::milliseconds> remaining() const;

signals:
    void due();

private:
    const Timing m_timing;
    QTimer m_timer;
};
