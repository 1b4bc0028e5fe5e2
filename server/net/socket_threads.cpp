/*
 * Starts a fixed set of event-loop threads and hands them out round robin; nothing tracks how many
 * sockets each one holds.
 */
#include "net/socket_threads.h"

#include <algorithm>

namespace server {

SocketThreads::SocketThreads(int count)
{
    for (int i = 0; i < std::max(count, 1); ++i) {
        auto thread = std::make_unique<QThread>();
        thread->setObjectName(QStringLiteral("sockets-%1").arg(i));
        thread->start();
        m_threads.push_back(std::move(thread));
    }
}

SocketThreads::~SocketThreads()
{
    // All are told to quit before the first wait, so they wind down side by side.
    for (const auto &thread : m_threads)
        thread->quit();
    for (const auto &thread : m_threads)
        thread->wait();
}

QThread *SocketThreads::next()
{
    QThread *thread = m_threads[m_next].get();
    m_next = (m_next + 1) % m_threads.size();
    return thread;
}

int SocketThreads::defaultCount()
{
    // Two cores give 1 thread, four give 3, sixteen give 4.
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

} // namespace server
