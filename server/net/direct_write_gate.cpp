#include "net/direct_write_gate.h"

#include "net/text_frame_header.h"

#include <algorithm>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#endif

namespace server {
namespace {

// Larger frames go through the socket's thread: their copy into the kernel
// would hold the server's thread.
constexpr qint64 kMaxDirectFrameBytes = 64 * 1024;

#ifdef Q_OS_LINUX
qint64 sendBufferBytes(qintptr descriptor)
{
    int bytes = 0;
    socklen_t length = sizeof bytes;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_SNDBUF, &bytes, &length) != 0)
        return 0;
    return bytes;
}
#endif

} // namespace

DirectWriteGate::DirectWriteGate(qintptr descriptor)
    : m_descriptor(descriptor)
{
#ifdef Q_OS_LINUX
    if (m_descriptor >= 0)
        m_sendBufferBytes = sendBufferBytes(m_descriptor);
#endif
    m_shut = m_descriptor < 0 || m_sendBufferBytes <= 0;
}

bool DirectWriteGate::surelyTakes(qint64 bytes)
{
#ifdef Q_OS_LINUX
    int queued = 0;
    if (ioctl(int(m_descriptor), SIOCOUTQ, &queued) != 0)
        return false;
    // The kernel counts each buffer with its overhead, at most about twice
    // the bytes for small writes; it takes a whole write while what it holds
    // stays under the buffer's size. The buffer only grows once in use.
    const auto fits = [&] { return 2 * (qint64(queued) + bytes) <= m_sendBufferBytes; };
    if (fits())
        return true;
    m_sendBufferBytes = std::max(m_sendBufferBytes, sendBufferBytes(m_descriptor));
    return fits();
#else
    Q_UNUSED(bytes);
    return false;
#endif
}

DirectWriteGate::Outcome DirectWriteGate::writeOrHandOver(const QByteArray &utf8)
{
    const TextFrameHeader header(utf8.size());
    const qint64 bytes = header.size() + utf8.size();
    const std::lock_guard lock(m_mutex);
    if (!m_open || m_shut || utf8.size() > kMaxDirectFrameBytes || !surelyTakes(bytes))
        return countHandOver();
#ifdef Q_OS_LINUX
    iovec parts[2] = {{const_cast<char *>(header.data()), std::size_t(header.size())},
                      {const_cast<char *>(utf8.constData()), std::size_t(utf8.size())}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    const ssize_t written = sendmsg(int(m_descriptor), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (written == bytes)
        return Outcome::written;
    if (written <= 0) {
        // Nothing went out (a full buffer, or a socket closing): the socket's
        // thread writes it, or finds the socket gone, as with any frame.
        return countHandOver();
    }
    m_shut = true;
    m_open = false;
    return Outcome::broken;
#else
    return countHandOver();
#endif
}

DirectWriteGate::Outcome DirectWriteGate::countHandOver()
{
    ++m_handedOver;
    m_open = false;
    return Outcome::handedOver;
}

void DirectWriteGate::handOver()
{
    const std::lock_guard lock(m_mutex);
    countHandOver();
}

void DirectWriteGate::takeHandedOver()
{
    const std::lock_guard lock(m_mutex);
    --m_handedOver;
}

void DirectWriteGate::reopen(bool idle)
{
    const std::lock_guard lock(m_mutex);
    m_open = idle && m_handedOver == 0 && !m_shut;
}

void DirectWriteGate::shut()
{
    const std::lock_guard lock(m_mutex);
    m_shut = true;
    m_open = false;
}

} // namespace server
