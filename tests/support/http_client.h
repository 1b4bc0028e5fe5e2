#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

// A blocking HTTP exchange over loopback for tests.
struct HttpAnswer
{
    int status = 0;
    QByteArray contentType;
    QByteArray contentTypeOptions; // "X-Content-Type-Options"
    QByteArray retryAfter; // "Retry-After"
    QByteArray body;
};

class HttpClient
{
public:
    // Sends the request and waits (up to 10 s) for the whole answer.
    // Extra headers are sent as given (for example "X-Client-Id").
    HttpAnswer send(const QByteArray &method, const QString &url, const QByteArray &body = QByteArray(),
                    const QList<std::pair<QByteArray, QByteArray>> &headers = {});
    HttpAnswer get(const QString &url) { return send("GET", url); }
    HttpAnswer post(const QString &url, const QByteArray &body) { return send("POST", url, body); }

    // Sends the request over its own connection from the given source address
    // (127.0.0.2, 127.0.0.3, … all reach a loopback server, each as another
    // client) and waits (up to 10 s) for the whole answer; status 0 when none came.
    static HttpAnswer sendFrom(const QHostAddress &source, const QByteArray &method, const QString &url,
                               const QByteArray &body = QByteArray(),
                               const QList<std::pair<QByteArray, QByteArray>> &headers = {});

private:
    QNetworkAccessManager m_manager;
};
