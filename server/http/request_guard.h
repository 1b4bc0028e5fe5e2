#pragma once

#include "http/request_framing.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace server {

struct GuardSettings
{
    qint64 maxBodyBytes = 0;
    // How long a request head may take from its first byte (or from the end of
    // the previous request), and how long a body may stall.
    std::chrono::milliseconds requestTimeout{30000};
};

// Stands between one connection and Qt's HTTP server, which would read any
// request whole into memory: examines every byte received before the HTTP
// server reads it, request after request, and refuses a head over 16 KB (431),
// a declared body over the cap (413), a body without a declared length (411)
// or a malformed head (400) with the error body, then closes the connection
// (gracefully: a peer still sending gets to read the answer).
// The HTTP server gets the connection once its first head has passed; after a
// WebSocket upgrade head the guard lets go (the socket's own caps apply).
// A head that does not complete in time, or a body that stalls, closes the connection.
class RequestGuard : public QObject
{
    Q_OBJECT

public:
    // Hands an examined connection to the HTTP server.
    using Admit = std::function<void(QTcpSocket *)>;

    // Starts following a new connection; the guard lives as the socket's child.
    // admit is called once, when the first head has passed. Until then the
    // socket is deleted when it disconnects; after, the HTTP server owns it.
    static void watch(QTcpSocket *socket, const GuardSettings &settings, Admit admit);

private:
    RequestGuard(QTcpSocket *socket, const GuardSettings &settings, Admit admit);

    void examineNewBytes();
    void noteUnreadBytes();
    void admit();
    void letGo();
    // Refuses once the HTTP server has read every request before the refused one.
    void refuseWhenReached();
    void refuse();
    void lingerAfterAnswer();
    void halfCloseOnceSent();
    void expire();
    // Where in the stream the HTTP server reads next.
    qint64 readPosition() const { return m_examinedBytes - m_examinedUnread; }

    QTcpSocket *m_socket;
    RequestFraming m_framing;
    QTimer m_deadline;
    Admit m_admit;
    bool m_admitted = false;
    bool m_halfClosed = false;
    QMetaObject::Connection m_examining;
    QMetaObject::Connection m_deleteUnadmitted;
    // Bytes examined since the connection opened, and those of them the HTTP
    // server has not read yet (bytesAvailable() counts from its read position).
    qint64 m_examinedBytes = 0;
    qint64 m_examinedUnread = 0;
};

} // namespace server
