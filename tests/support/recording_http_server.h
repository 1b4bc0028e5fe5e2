#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

using HeaderPairs = QList<std::pair<QByteArray, QByteArray>>;

struct RecordedRequest
{
    QByteArray method;
    QString path; // percent-encoded, as sent
    QString query; // percent-encoded, as sent
    HeaderPairs headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray &name) const;
};

struct CannedResponse
{
    explicit CannedResponse(QByteArray body = QByteArrayLiteral("{}"), int status = 200)
        : status(status)
        , body(std::move(body))
    {
    }
    CannedResponse &withHeader(QByteArray name, QByteArray value)
    {
        headers.append({std::move(name), std::move(value)});
        return *this;
    }
    CannedResponse &withHeaders(const HeaderPairs &pairs)
    {
        headers += pairs;
        return *this;
    }
    // Answer only after this long (the connection is made at once).
    CannedResponse &delayedBy(std::chrono::milliseconds wait)
    {
        delay = wait;
        return *this;
    }

    // Sends no Content-Length: the body ends when the server closes the connection.
    CannedResponse &withoutLength()
    {
        announceLength = false;
        return *this;
    }

    int status;
    QByteArray body;
    bool announceLength = true;
    HeaderPairs headers;
    std::chrono::milliseconds delay{0};
};

// A real HTTP server on a free loopback port that records every request and
// answers each with the same canned response.
class RecordingHttpServer
{
public:
    RecordingHttpServer();

    [[nodiscard]] bool listen();
    QString baseUrl() const; // http://127.0.0.1:<port>/api/v0

    void answerWith(CannedResponse response) { m_response = std::move(response); }
    const QList<RecordedRequest> &requests() const { return m_requests; }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    CannedResponse m_response;
    QList<RecordedRequest> m_requests;
};
