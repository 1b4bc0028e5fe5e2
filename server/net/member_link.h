#pragma once

#include "net/member_socket.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class QWebSocket;

namespace server {

// The hold of the server's thread on a member's socket, which runs in a
// socket thread (see MemberSocket): what it asks of the socket reaches it
// queued, in the order asked. A small frame goes straight into the kernel's
// buffer when the socket's gate is open (see DirectWriteGate).
class MemberLink
{
public:
    // Takes over an open socket without a parent (its size caps already set)
    // and moves it to `socketThread`.
    MemberLink(std::unique_ptr<QWebSocket> socket, QThread *socketThread, MemberSocketLimits limits);
    // The socket goes in its own thread.
    ~MemberLink();
    MemberLink(const MemberLink &) = delete;
    MemberLink &operator=(const MemberLink &) = delete;

    // The socket, to connect to its signals and to give objects that live
    // in its thread (its children move with it); its functions are called
    // in its thread only.
    MemberSocket *socket() const { return m_socket; }

    void send(const QByteArray &frame, const QString &replaceKey = QString());
    void sendParts(FrameParts parts);
    // Sends every frame queued so far, then closes the socket; later frames are dropped.
    void closeWith(int closeCode, const QString &reason);
    bool isClosing() const { return m_closing; }
    // Runs the function in the socket's thread.
    void inSocketThread(std::function<void()> function) const;

private:
    MemberSocket *m_socket; // lives in its socket thread
    std::shared_ptr<DirectWriteGate> m_directWrites;
    bool m_closing = false;
};

} // namespace server
