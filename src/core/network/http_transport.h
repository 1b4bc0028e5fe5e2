#pragma once

#include "wire/json/json_read.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// Deletes a QObject from the event loop: replies, and the manager that parents
// them, may be released from inside one of their own signals.
struct DeleteQObjectLater
{
    void operator()(QObject *object) const;
};

enum class HttpMethod { get, post, put, patch };

struct HttpRequest
{
    HttpMethod method = HttpMethod::get;
    QUrl url;
    // Sent as "X-Client-Id" when present.
    std::optional<QString> clientId;
    // A POST, PUT or PATCH without one sends an empty body.
    std::optional<QByteArray> body;
    QByteArray contentType = QByteArrayLiteral("application/json");
    // Further headers, sent as they are.
    QList<std::pair<QByteArray, QByteArray>> headers;
};

struct HttpResponse
{
    enum class Outcome {
        success, // status 200–299
        refusedStatus, // the server answered with any other status
        connectionFailed, // no connection: refused, unreachable, not resolved, connect time-out
        otherFailure, // anything else (TLS, cancelled, closed mid-answer, body too large)
    };

    Outcome outcome = Outcome::otherFailure;
    std::optional<int> statusCode;
    QByteArray body;
    QByteArray contentDisposition;
    // The "Retry-After" header in seconds, when the answer has one.
    std::optional<std::chrono::seconds> retryAfter;
    // The client's own description of a failure, in Chinese; empty on success.
    QString failureText;

    bool succeeded() const { return outcome == Outcome::success; }
};

// One HTTP client for JSON requests: its own QNetworkAccessManager without
// cookies, cache or automatic redirects, a connect-only time-out, a cap on
// answer bodies, and the reused JSON parser for the answers.
//
// Shared between its owner and every request in flight, so that a request
// outlives an owner destroyed meanwhile and still completes its awaiting caller
// (whose own guard then drops the result).
class HttpTransport
{
public:
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{15000};
    static constexpr std::chrono::milliseconds kDefaultRetryPatience{15000};

    HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    // How long a request answered "try again later" is sent again before its
    // failure is reported (ApiClient).
    void setRetryPatience(std::chrono::milliseconds patience) { m_retryPatience = patience; }
    std::chrono::milliseconds retryPatience() const { return m_retryPatience; }
    json::DocumentParser &parser() { return m_parser; }

    // Never throws for transport or HTTP failures: they come back as the outcome.
    static QCoro::Task<HttpResponse> send(std::shared_ptr<HttpTransport> self, HttpRequest request);

private:
    std::unique_ptr<QNetworkAccessManager, DeleteQObjectLater> m_manager;
    json::DocumentParser m_parser;
    std::chrono::milliseconds m_connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds m_retryPatience = kDefaultRetryPatience;
};
