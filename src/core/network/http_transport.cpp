/*
 * Turns one HttpRequest into one HttpResponse. send() starts a Qt reply, puts a ReplyWatchdog on
 * it, suspends until it finishes and hands both to responseOf(). That function settles the outcome
 * in a fixed order: the watchdog's reason, then the HTTP status, then Qt's error code. The connect
 * time-out is read when a request starts, so a later change leaves requests in flight alone.
 */
#include "core/network/http_transport.h"

#include "core/network/http_failure_text.h"
#include "core/network/reply_watchdog.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

namespace {

// Keeps no cookies: the client holds no state between calls.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

QNetworkReply *start(QNetworkAccessManager &manager, const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    if (request.clientId)
        networkRequest.setRawHeader(QByteArrayLiteral("X-Client-Id"), request.clientId->toUtf8());
    // setRawHeader() replaces a header of the same name, so an entry here overrides the content
    // type or client id set above, and of two entries with one name the last wins.
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    const QByteArray body = request.body.value_or(QByteArray());
    switch (request.method) {
    case HttpMethod::get:
        return manager.get(networkRequest);
    case HttpMethod::post:
        return manager.post(networkRequest, body);
    case HttpMethod::put:
        return manager.put(networkRequest, body);
    case HttpMethod::patch:
        return manager.sendCustomRequest(networkRequest, QByteArrayLiteral("PATCH"), body);
    }
    // A new HttpMethod needs its own case above: reaching this point is undefined behaviour.
    Q_UNREACHABLE();
}

// A transport failure before the request went out means no usable connection was
// made (refused, unreachable, not resolved, closed at once). A failed TLS handshake
// keeps its own description.
bool isConnectionFailure(QNetworkReply::NetworkError error, bool requestSent)
{
    // The same error can fall on either side: a remote close before the request was sent counts as
    // a connection failure, one after it does not. A cancellation says nothing about whether the
    // server can be reached.
    return !requestSent && error != QNetworkReply::SslHandshakeFailedError
        && error != QNetworkReply::OperationCanceledError;
}

HttpResponse responseOf(QNetworkReply &reply, const ReplyWatchdog &watchdog)
{
    using Outcome = HttpResponse::Outcome;
    HttpResponse response;
    if (const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
        response.statusCode = status.toInt();

    // Must come before the status check. An oversized answer may already carry status 200, and its
    // abort would otherwise be described as a mere cancellation. The status is kept, while the
    // body stays empty.
    switch (watchdog.reason()) {
    case ReplyWatchdog::Reason::connectTimeout:
        response.outcome = Outcome::connectionFailed;
        response.failureText = networkErrorText(QNetworkReply::TimeoutError);
        return response;
    case ReplyWatchdog::Reason::bodyTooLarge:
        response.outcome = Outcome::otherFailure;
        response.failureText = QStringLiteral("服务器返回的数据过大");
        return response;
    case ReplyWatchdog::Reason::none:
        break;
    }

    if (response.statusCode) {
        // The server answered; Qt reports 4xx/5xx as errors but leaves 3xx (no
        // redirects are followed) and 1xx as success, so the status decides.
        response.body = reply.readAll();
        response.contentDisposition = reply.rawHeader(QByteArrayLiteral("Content-Disposition"));
        bool isSeconds = false;
        // Only the number form is understood: "120" gives 120 seconds, while a date, a negative
        // number or a missing header leaves retryAfter empty.
        const int retryAfter = reply.rawHeader(QByteArrayLiteral("Retry-After")).trimmed().toInt(&isSeconds);
        if (isSeconds && retryAfter >= 0)
            response.retryAfter = std::chrono::seconds(retryAfter);
        const int status = *response.statusCode;
        // Status 200 alone is not enough: if the connection drops halfway through the body, the
        // status stays 200 but error() is set, and the partial body must not pass as success.
        if (status >= 200 && status < 300 && reply.error() == QNetworkReply::NoError) {
            response.outcome = Outcome::success;
        } else if (status >= 200 && status < 300) {
            response.outcome = Outcome::otherFailure; // closed or failed in mid-answer
            response.failureText = networkErrorText(reply.error());
        } else {
            response.outcome = Outcome::refusedStatus;
            response.failureText = httpStatusText(status);
        }
        return response;
    }

    const QNetworkReply::NetworkError error = reply.error();
    response.outcome = isConnectionFailure(error, watchdog.requestSent()) ? Outcome::connectionFailed
                                                                          : Outcome::otherFailure;
    response.failureText = networkErrorText(error);
    return response;
}

} // namespace

void DeleteQObjectLater::operator()(QObject *object) const
{
    object->deleteLater();
}

HttpTransport::HttpTransport()
    : m_manager(new QNetworkAccessManager)
{
    m_manager->setCookieJar(new NoCookieJar(m_manager.get()));
    // A 3xx answer is a failure: following it could carry "X-Client-Id" to another host.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Static, with both parameters by value, so that the coroutine frame owns them. The manager is the
// parent of its replies, so without `self` its deletion would destroy the reply still being
// awaited.
QCoro::Task<HttpResponse> HttpTransport::send(std::shared_ptr<HttpTransport> self, HttpRequest request)
{
    std::unique_ptr<QNetworkReply, DeleteQObjectLater> reply(start(*self->m_manager, request));
    // Created before the first suspension, so no signal of the reply is missed. The reply owns it
    // and is only deleted later from the event loop, so it is still valid in responseOf().
    const auto *watchdog = new ReplyWatchdog(reply.get(), self->m_connectTimeout,
                                             std::int64_t(json::kMaxDocumentBytes));
    co_await reply.get();
    co_return responseOf(*reply, *watchdog);
}
