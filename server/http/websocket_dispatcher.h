#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QHttpServer;
class QWebSocket;

namespace server {

// Owns the WebSocket upgrades of the HTTP server and hands each connection to
// the service whose path it names. Services register a path matcher and a
// handler; the first matching registration takes the connection. An upgrade on
// a path no matcher takes is refused like any unknown path (404, no handshake),
// and a plain request on a registered path is answered with an error.
class WebSocketDispatcher : public QObject
{
    Q_OBJECT

public:
    // Tells whether a request path (percent-decoded) is one of the service's.
    using PathMatcher = std::function<bool(const QString &path)>;
    // Takes an open socket whose handshake has finished.
    using Handler = std::function<void(std::unique_ptr<QWebSocket> socket)>;

    explicit WebSocketDispatcher(QHttpServer &server, QObject *parent = nullptr);
    ~WebSocketDispatcher() override;

    void addPath(PathMatcher matches, Handler handler);

    bool isWebSocketPath(const QString &path) const { return find(path) != nullptr; }

private:
    struct Registration
    {
        PathMatcher matches;
        Handler handler;
    };

    const Registration *find(const QString &path) const;
    void dispatchPending();

    QHttpServer &m_server;
    std::vector<Registration> m_registrations;
};

} // namespace server
