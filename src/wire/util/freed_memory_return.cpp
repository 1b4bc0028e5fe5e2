/*
 * Large frames, and only those, drive two single-shot timers. Each one restarts the pause timer,
 * while the longest timer, once running, keeps its deadline; whichever fires first stops both and
 * calls the callback once.
 */
#include "wire/util/freed_memory_return.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Frames from this size on (stroke pages) leave copies worth returning.
constexpr qsizetype kLargeFrameBytes = 64 * 1024;

} // namespace

void FreedMemoryReturn::returnFreeHeapPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

FreedMemoryReturn::FreedMemoryReturn(std::chrono::milliseconds pause, std::optional<std::chrono::milliseconds> longest,
                                     std::function<void()> giveBack)
    : m_hasLongest(longest.has_value())
    , m_giveBack(std::move(giveBack))
{
    for (QTimer *timer : {&m_pause, &m_longest}) {
        timer->setSingleShot(true);
        // The parameter giveBack hides the method here, so this-> is what reaches the method that
        // stops both timers.
        QObject::connect(timer, &QTimer::timeout, [this] { this->giveBack(); });
    }
    m_pause.setInterval(pause);
    m_longest.setInterval(longest.value_or(std::chrono::milliseconds(0)));
}

void FreedMemoryReturn::frameArrived(qsizetype bytes)
{
    if (bytes < kLargeFrameBytes)
        return;
    m_pause.start();
    // With a 100 ms pause and large frames every 50 ms, only this timer fires.
    if (m_hasLongest && !m_longest.isActive())
        m_longest.start();
}

void FreedMemoryReturn::giveBack()
{
    m_pause.stop();
    m_longest.stop();
    m_giveBack();
}
