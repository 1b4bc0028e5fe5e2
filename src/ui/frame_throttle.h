#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs an action at most once per display frame. A request made while one is
// pending joins it; the first request after a quiet frame runs on the next
// turn of the event loop, so a single change shows without delay while a
// burst of them costs one run per frame.
class FrameThrottle : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds frameInterval{16};

    explicit FrameThrottle(std::function<void()> action, QObject *parent = nullptr);

    void request();
    bool isPending() const { return m_timer.isActive(); }

private:
    void run();

    std::function<void()> m_action;
    QTimer m_timer;
    QElapsedTimer m_sinceLastRun;
};
