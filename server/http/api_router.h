#pragma once

#include "http/api_error.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QStringList>

#include <functional>
#include <vector>

class QHttpServer;

namespace server {

class RoomLeases;

// Dispatches REST requests by method and path and turns every refusal into the
// error body: unknown path 404, known path with another method 405, malformed
// JSON 400, a room served by another process or a database away 503 with
// Retry-After, anything unexpected 500. Handlers refuse by throwing HttpError (or
// a room refusal or a JSON format error). Bodies over the cap never get here:
// RequestGuard refuses them before they are read.
class ApiRouter
{
public:
    // The path's placeholders, percent-decoded, in order.
    using Handler = std::function<QHttpServerResponse(const QStringList &arguments, const QHttpServerRequest &request)>;

    // pattern: a path whose segments "{}" match any one non-empty segment. Where
    // two patterns match a path, the one with a literal segment first wins.
    void add(QHttpServerRequest::Method method, const QString &pattern, Handler handler);

    // Requests under "/api/v0/rooms/<room id>/" (but a join by code) are the
    // room's: they run holding its lease, their writes fenced by it.
    void leaseRoomsWith(RoomLeases &leases) { m_leases = &leases; }

    // Answers every request that no route of the server itself takes.
    void installOn(QHttpServer &server);

    QHttpServerResponse dispatch(const QHttpServerRequest &request) const;

private:
    struct Route
    {
        QHttpServerRequest::Method method;
        QStringList segments;
        Handler handler;
    };

    static bool matches(const Route &route, const QStringList &segments, QStringList *arguments);
    QHttpServerResponse route(const QHttpServerRequest &request) const;

    std::vector<Route> m_routes;
    RoomLeases *m_leases = nullptr;
};

} // namespace server
