/*
 * Answers HTTP requests with one canned response and keeps a copy of what was asked. No routes are
 * registered, so the missing-route handler receives each request, records it first and then
 * replies at once or from a timer. listen() has to succeed before baseUrl() names a usable port.
 */
#include "recording_http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    default:
        return "OTHER";
    }
}

void respond(QHttpServerResponder &responder, const CannedResponse &response)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    // The JSON type is only a default: a canned "content-type" in any letter case suppresses it,
    // so the header is not sent twice.
    bool hasContentType = false;
    for (const auto &[name, value] : response.headers) {
        hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        responder.writeHeader(name, value);
    }
    if (!hasContentType)
        responder.writeHeader("Content-Type", "application/json");
    if (response.announceLength) {
        responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
        responder.writeBody(response.body);
        return;
    }
    // Without a length the client can find the end of the body only by the connection closing.
    // disconnectFromHost() still sends what is waiting to be written before it closes.
    responder.writeHeader("Connection", "close");
    responder.writeBody(response.body);
    responder.socket()->disconnectFromHost();
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated. A header that is present but empty gives an
    // empty value, not nullopt.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

RecordingHttpServer::RecordingHttpServer()
{
    m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        m_requests.append(RecordedRequest{methodName(request.method()), request.url().path(QUrl::FullyEncoded),
                                          request.url().query(QUrl::FullyEncoded), request.headers(), request.body()});
        if (m_response.delay.count() == 0) {
            respond(responder, m_response);
            return;
        }
        // The responder can only be moved, so a shared pointer lets the timer's callback hold it
        // until the answer is due. The response is copied, so a later answerWith() does not change
        // an answer already pending. With m_server as context, the callback is dropped if the
        // server is destroyed first.
        auto pending = std::make_shared<QHttpServerResponder>(std::move(responder));
        QTimer::singleShot(m_response.delay, &m_server,
                           [pending, response = m_response] { respond(*pending, response); });
    });
}

bool RecordingHttpServer::listen()
{
    // Port 0 asks the system for a free port; a returned 0 means that listening failed.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QString RecordingHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api/v0").arg(m_port);
}
