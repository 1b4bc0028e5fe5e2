#pragma once

#include "http/api_error.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QHttpServer;

namespace server {

// Dispatches REST requests by method and path and turns every refusal into the
// error body: unknown path 404, known path with another method 405, malformed
// JSON 400, anything unexpected 500. Handlers refuse by throwing HttpError, a
// JSON format error, or a refusal that the router's translation answers (the
// room rules' refusals). Bodies over the cap never get here: RequestGuard
// refuses them before they are read.
class ApiRouter
{
public:
    // The path's placeholders, percent-decoded, in order.
    using Handler = std::function<QHttpServerResponse(const QStringList &arguments, const QHttpServerRequest &request)>;
    // The answer to an error a handler threw, or nothing for one that is no refusal.
    using RefusalTranslation = std::function<std::optional<ApiError>(const std::exception &error)>;

    explicit ApiRouter(RefusalTranslation translateRefusal);

    // pattern: a path whose segments "{}" match any one non-empty segment. Where
    // two patterns match a path, the one with a literal segment first wins.
    void add(QHttpServerRequest::Method method, const QString &pattern, Handler handler);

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

    RefusalTranslation m_translateRefusal;
    std::vector<Route> m_routes;
};

} // namespace server
