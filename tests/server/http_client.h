#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

// A blocking HTTP exchange over loopback for tests.
struct HttpAnswer
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

class HttpClient
{
public:
    // Sends the request and waits (up to 10 s) for the whole answer.
    HttpAnswer send(const QByteArray &method, const QString &url, const QByteArray &body = QByteArray());
    HttpAnswer get(const QString &url) { return send("GET", url); }
    HttpAnswer post(const QString &url, const QByteArray &body) { return send("POST", url, body); }

private:
    QNetworkAccessManager m_manager;
};
