#include "event_loop_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Wakes the loop now and then to look at the deadline when nothing arrives.
    QTimer wake;
    wake.start(std::chrono::milliseconds(20));
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}
