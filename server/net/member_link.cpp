/*
 * Passes frames and commands from the server's thread to a socket living in another thread. A
 * small frame may go out directly through the gate; everything else is counted at the gate and
 * then queued, which keeps the order.
 */
#include "net/member_link.h"

#include <QThread>
#include <QWebSocket>

namespace server {

MemberLink::MemberLink(std::unique_ptr<QWebSocket> socket, QThread *socketThread, MemberSocketLimits limits)
    : m_socket(new MemberSocket(std::move(socket), limits))
    , m_directWrites(m_socket->directWrites())
{
    // On the next turn of this thread's loop: calls Qt's WebSocket server
    // queued for the socket before the handshake finished run here first.
    // Calls queued for the socket meanwhile move with it.
    QMetaObject::invokeMethod(
        m_socket, [socket = m_socket, socketThread] { socket->moveToThread(socketThread); }, Qt::QueuedConnection);
}

MemberLink::~MemberLink()
{
    // The deletion runs in the socket's own thread, after the calls already queued for it.
    m_socket->deleteLater();
}

void MemberLink::send(const QByteArray &frame, const QString &replaceKey)
{
    if (m_closing)
        return;
    switch (m_directWrites->writeOrHandOver(frame)) {
    case DirectWriteGate::Outcome::written:
        return;
    case DirectWriteGate::Outcome::broken:
        // A broken frame was not counted as handed over, so there is no takeHandedOver here.
        m_closing = true;
        QMetaObject::invokeMethod(m_socket, [socket = m_socket] { socket->cutOff(); });
        return;
    case DirectWriteGate::Outcome::handedOver:
        // The gate has already counted this frame; without the matching takeHandedOver it would
        // never open again.
        QMetaObject::invokeMethod(m_socket, [socket = m_socket, gate = m_directWrites, frame, replaceKey] {
            gate->takeHandedOver();
            socket->send(frame, replaceKey);
        });
        return;
    }
}

void MemberLink::sendParts(FrameParts parts)
{
    if (m_closing)
        return;
    // Counted before the call is queued: a small frame sent right after finds the gate shut and
    // queues behind these parts.
    m_directWrites->handOver();
    QMetaObject::invokeMethod(m_socket, [socket = m_socket, gate = m_directWrites, parts = std::move(parts)] {
        gate->takeHandedOver();
        socket->sendParts(std::move(parts));
    });
}

void MemberLink::closeWith(int closeCode, const QString &reason)
{
    if (m_closing)
        return;
    m_closing = true;
    m_directWrites->handOver();
    QMetaObject::invokeMethod(m_socket, [socket = m_socket, gate = m_directWrites, closeCode, reason] {
        gate->takeHandedOver();
        socket->closeWith(closeCode, reason);
    });
}

void MemberLink::inSocketThread(std::function<void()> function) const
{
    QMetaObject::invokeMethod(m_socket, std::move(function));
}

} // namespace server
