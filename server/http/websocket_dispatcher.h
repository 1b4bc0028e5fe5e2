#pragma once

#include "http/api_error.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHttpServer;
class QWebSocket;

namespace server {

// Owns the WebSocket upgrades of the HTTP server and hands each connection to
// the service whose path it names. Services register a path matcher and a
// handler; the first matching registration takes the connection. An upgrade on
// a path no matcher takes is refused like any unknown path (404, no handshake),
// and a plain request on a registered path is answered with an error. A
// registration's gate may refuse an upgrade before the handshake, with an
// error answer (the room's process is elsewhere: 503 and Retry-After).
class WebSocketDispatcher : public QObject
{
    Q_OBJECT

public:
    // Tells whether a request path (percent-decoded) is one of the service's.
    using PathMatcher = std::function<bool(const QString &path)>;
    // Takes an open socket whose handshake has finished.
    using Handler = std::function<void(std::unique_ptr<QWebSocket> socket)>;
    // The refusal of an upgrade on the path, or none to let it through.
    using Gate = std::function<std::optional<ApiError>(const QString &path)>;

    explicit WebSocketDispatcher(QHttpServer &server, QObject *parent = nullptr);
    ~WebSocketDispatcher() override;

    void addPath(PathMatcher matches, Handler handler, Gate gate = {});

    bool isWebSocketPath(const QString &path) const { return find(path) != nullptr; }

private:
    struct Registration
    {
        PathMatcher matches;
        Handler handler;
        Gate gate;
    };

    const Registration *find(const QString &path) const;
    std::optional<ApiError> gateRefusal(const QString &path) const;
    void dispatchPending();

    QHttpServer &m_server;
    std::vector<Registration> m_registrations;
};

} // namespace server
