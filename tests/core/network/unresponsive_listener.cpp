/*
 * Provides loopback ports on which a client's connect either hangs or is refused. The constructor
 * lets the kernel choose a port, reads its number back and then connects to itself until the queue
 * is full. It sets m_port last, so an early return on a failed step leaves isReady() false.
 */
#include "unresponsive_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

quint16 boundPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    // The kernel stores the port in network byte order, so it is converted back here.
    return ntohs(address.sin_port);
}

// Starts a connection without waiting for it; the socket stays open.
int startConnection(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return -1;
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    const sockaddr_in address = loopback(port);
    (void)::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    return socket;
}

} // namespace

UnresponsiveListener::UnresponsiveListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(0);
    // Returning here still leaves a constructed object, so the destructor closes a socket that was
    // opened but not bound.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(m_listener, 0) != 0)
        return;
    const quint16 port = boundPort(m_listener);
    // The first connection fills the accept queue; the others wait in SYN retries.
    for (int i = 0; i < 3; ++i) {
        const int filler = startConnection(port);
        if (filler < 0)
            return;
        // Stored at once, so the destructor also closes the connections of a loop that stops
        // early.
        m_fillers.push_back(filler);
        ::usleep(20000);
    }
    m_port = port;
}

UnresponsiveListener::~UnresponsiveListener()
{
    for (const int filler : m_fillers)
        ::close(filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

quint16 unusedLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(0);
    quint16 port = 0;
    // The number has to be read while the socket is still open; a failed step leaves it 0.
    if (socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
        port = boundPort(socket);
    if (socket >= 0)
        ::close(socket);
    return port;
}
