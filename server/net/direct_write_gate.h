#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <mutex>

namespace server {

// The way past a member's socket thread for small frames (see MemberSocket).
// Handing a frame to the socket's thread costs a queued call and a wake-up
// of that thread per receiver, more than the write itself for a stroke sent
// to sixty members. While that thread has nothing waiting for the socket,
// the server's thread writes such a frame straight into the kernel's buffer
// instead, without blocking: only when the buffer surely takes the whole
// frame, so that a frame is never left half written between two writers.
// Everything else goes to the socket's thread as before, and the gate stays
// shut until that thread has written it all, so frames keep their order.
//
// The socket's thread opens the gate when it is idle, shuts it for good
// before the socket closes (its descriptor is then never touched again), and
// is told of each command handed to it.
class DirectWriteGate
{
public:
    enum class Outcome {
        written,
        // Nothing was written: the caller hands the frame to the socket's
        // thread, already counted as handed over.
        handedOver,
        // The kernel took only part of the frame (it ran out of memory): the
        // stream is broken and the connection must be cut; the gate is shut.
        broken,
    };

    // `descriptor` is the connected socket's, -1 where direct writes are not supported.
    explicit DirectWriteGate(qintptr descriptor);

    // Server's thread: writes the frame as one text frame when the gate is
    // open, else counts it as handed over (see handOver).
    Outcome writeOrHandOver(const QByteArray &utf8);
    // Server's thread: a command for the socket is on its way to its thread;
    // the gate stays shut until that thread has taken it.
    void handOver();

    // Socket's thread: one command handed over has arrived.
    void takeHandedOver();
    // Socket's thread: opens the gate when `idle` (nothing waiting, nothing
    // unsent in the transport) and nothing handed over is still on its way.
    void reopen(bool idle);
    // Socket's thread: shuts the gate for good.
    void shut();

private:
    bool surelyTakes(qint64 bytes);
    // With the mutex held.
    Outcome countHandOver();

    std::mutex m_mutex;
    const qintptr m_descriptor;
    qint64 m_sendBufferBytes = 0;
    int m_handedOver = 0;
    bool m_open = false;
    bool m_shut = false;
};

} // namespace server
