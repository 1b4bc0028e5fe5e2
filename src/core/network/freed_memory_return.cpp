/*
 * Postpones a heap trim with a single-shot timer that each freed buffer starts anew.
 */
#include "core/network/freed_memory_return.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

FreedMemoryReturn::FreedMemoryReturn(std::chrono::milliseconds pause)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pause);
#if defined(__GLIBC__)
    QObject::connect(&m_pause, &QTimer::timeout, [] { malloc_trim(0); });
#endif
}

void FreedMemoryReturn::largeBufferFreed()
{
    // Restarts a running timer: with a one-second pause, calls at 0 and 0.6 s trim once, at 1.6 s.
    m_pause.start();
}
