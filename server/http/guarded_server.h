#pragma once

#include "http/request_guard.h"

#include <QList>
#include <QMetaMethod>
#include <QTcpServer>
#include <QTcpSocket>

namespace server {

// A listening socket for Qt's HTTP server (QAbstractHttpServer::bind) that
// puts every accepted connection under a RequestGuard and hands it to the
// HTTP server only once the guard has passed its first request head. Server
// is QTcpServer, or QSslServer for TLS (it hands over connections once encrypted).
template<typename Server>
class GuardedServer final : public Server
{
public:
    explicit GuardedServer(const GuardSettings &settings)
        : m_settings(settings)
    {
    }

    // The HTTP server calls this whenever pendingConnectionAvailable fires:
    // new connections go under watch, admitted ones go to the HTTP server.
    QTcpSocket *nextPendingConnection() override
    {
        while (QTcpSocket *socket = Server::nextPendingConnection())
            RequestGuard::watch(socket, m_settings, [this](QTcpSocket *admitted) { admit(admitted); });
        return m_admitted.isEmpty() ? nullptr : m_admitted.takeFirst();
    }

private:
    void admit(QTcpSocket *socket)
    {
        m_admitted.append(socket);
        // QTcpServer keeps the signal's emission to itself; invoking it through
        // the meta-object emits it all the same, and the HTTP server takes the socket at once.
        QMetaMethod::fromSignal(&QTcpServer::pendingConnectionAvailable).invoke(this);
    }

    GuardSettings m_settings;
    QList<QTcpSocket *> m_admitted;
};

} // namespace server
