/*
 * Keeps a sorted table of routes and answers a request with the first one that fits both path and
 * method. The HTTP server's missing handler calls dispatch, which calls route; route and the
 * handlers refuse by throwing, so one chain of catches builds the error responses. The installed
 * handler captures the router itself, which must therefore outlive its use by the server.
 */
#include "http/api_router.h"

#include "wire/json/json_read.h"

#include <QHttpServer>
#include <QUrl>

#include <algorithm>

namespace server {
namespace {

const QString kPlaceholder = QStringLiteral("{}");

// A leading "/" yields an empty first segment in patterns and requests alike: "/a/{}" becomes "",
// "a", "{}". A trailing "/" adds an empty last one, so "/a/" does not match the pattern "/a".
QStringList pathSegments(const QString &path)
{
    return path.split(QLatin1Char('/'));
}

} // namespace

ApiRouter::ApiRouter(RefusalTranslation translateRefusal)
    : m_translateRefusal(std::move(translateRefusal))
{
}

void ApiRouter::add(QHttpServerRequest::Method method, const QString &pattern, Handler handler)
{
    m_routes.push_back(Route{method, pathSegments(pattern), std::move(handler)});
    // A literal segment wins over a placeholder in the same place, whatever the
    // order of registration: ".../students/batch/question" before ".../students/{}/question".
    const auto placeholders = [](const Route &route) {
        std::vector<bool> mask;
        for (const QString &segment : route.segments)
            mask.push_back(segment == kPlaceholder);
        return mask;
    };
    // Masks compare from left to right with false before true: "students/batch/question" gives
    // 0,0,0 and "students/{}/question" gives 0,1,0, so the literal is tried first. Equal masks
    // keep their order of registration.
    std::stable_sort(m_routes.begin(), m_routes.end(),
                     [&](const Route &left, const Route &right) { return placeholders(left) < placeholders(right); });
}

void ApiRouter::installOn(QHttpServer &server)
{
    server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        dispatch(request).write(std::move(responder));
    });
}

QHttpServerResponse ApiRouter::dispatch(const QHttpServerRequest &request) const
{
    try {
        return route(request);
    } catch (const HttpError &refused) {
        // HttpError is a std::exception too, so this catch must stay ahead of the general one,
        // which would otherwise take it.
        return errorResponse(refused.error());
    } catch (const json::FormatError &) {
        return errorResponse(ApiError::badRequest());
    } catch (const std::exception &error) {
        if (const std::optional<ApiError> refusal = m_translateRefusal(error))
            return errorResponse(*refusal);
        // The text names the failing step (storage, JSON) and never a request value.
        qWarning("request failed: %s", error.what());
        return errorResponse(ApiError::internalError());
    } catch (...) {
        qWarning("request failed with an unknown error");
        return errorResponse(ApiError::internalError());
    }
}

QHttpServerResponse ApiRouter::route(const QHttpServerRequest &request) const
{
    // Split while still encoded so that an encoded "/" stays inside its segment.
    const QStringList segments = pathSegments(request.url().path(QUrl::FullyEncoded));
    bool pathKnown = false;
    for (const Route &candidate : m_routes) {
        // A fresh list for each candidate, because a failed match can leave arguments behind.
        QStringList arguments;
        if (!matches(candidate, segments, &arguments))
            continue;
        pathKnown = true;
        // The search goes on after a wrong method, since a later route may match the same path
        // with the right one.
        if (candidate.method != request.method())
            continue;
        return candidate.handler(arguments, request);
    }
    throw HttpError(pathKnown ? ApiError::methodNotAllowed() : ApiError::notFound());
}

bool ApiRouter::matches(const Route &route, const QStringList &segments, QStringList *arguments)
{
    if (route.segments.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (route.segments[i] == kPlaceholder) {
            if (segments[i].isEmpty())
                return false;
            // Decoded only after the split, so "a%2Fb" arrives as the single argument "a/b".
            // Literal segments are compared still encoded.
            arguments->append(QUrl::fromPercentEncoding(segments[i].toUtf8()));
        } else if (route.segments[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

} // namespace server
