#pragma once

#include <QThread>

#include <memory>
#include <vector>

namespace server {

// Threads that run the members' sockets. Writing a frame to a socket encodes
// the text to UTF-8 and copies it through the kernel, about half a
// millisecond per megabyte; for a lecture page sent to sixty students on the
// server's one thread that was tens of milliseconds in which nothing else was
// read or sent. The sockets are spread over these threads, so their sends run
// side by side while the server's thread goes on with the next message.
class SocketThreads
{
public:
    // `count` threads, at least one.
    explicit SocketThreads(int count);
    // Stops the threads; the sockets still in them must be gone by then.
    ~SocketThreads();
    SocketThreads(const SocketThreads &) = delete;
    SocketThreads &operator=(const SocketThreads &) = delete;

    // The thread for the next socket, in turn.
    QThread *next();

    // One fewer than the machine's cores, between one and four: the server's
    // own thread keeps a core.
    static int defaultCount();

private:
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::size_t m_next = 0;
};

} // namespace server
