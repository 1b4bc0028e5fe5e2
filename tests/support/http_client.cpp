/*
 * Sends blocking HTTP requests for tests and reduces each reply to an HttpAnswer. send() goes
 * through the network access manager, while sendFrom() writes the request by hand on a QTcpSocket
 * so that it can choose the source address. For the latter, parsedAnswer() is tried again as bytes
 * arrive, until the answer is whole or the connection closes. A request that gets no answer yields
 * status 0.
 */
#include "http_client.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

namespace {

constexpr int kWaitMs = 10000;

// The answer once the received bytes hold all of it (the server closes the
// connection after it, or its Content-Length says so), else nothing.
std::optional<HttpAnswer> parsedAnswer(const QByteArray &received, bool closed)
{
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    // Splitting at \n leaves a \r on each line, which trimmed() removes from the values. Names are
    // lowercased because HTTP header names ignore case.
    const QList<QByteArray> lines = received.left(headerEnd).split('\n');
    HttpAnswer answer;
    answer.status = lines.first().split(' ').value(1).toInt();
    qsizetype contentLength = -1;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            contentLength = value.toLongLong();
        else if (name == "content-type")
            answer.contentType = value;
        else if (name == "x-content-type-options")
            answer.contentTypeOptions = value;
        else if (name == "retry-after")
            answer.retryAfter = value;
    }
    answer.body = received.mid(headerEnd + 4);
    // With a Content-Length of 5, 3 body bytes mean more is to come, and 7 are cut to 5 below.
    // Without that header only the close marks the end of the body.
    if (contentLength >= 0 ? answer.body.size() < contentLength : !closed)
        return std::nullopt;
    answer.body.truncate(contentLength >= 0 ? contentLength : answer.body.size());
    return answer;
}

} // namespace

HttpAnswer HttpClient::send(const QByteArray &method, const QString &url, const QByteArray &body,
                            const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Set after the caller's headers, so it replaces a Content-Type given among them.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The reply reads the body from this buffer while sending, so the buffer must outlive it; the
    // reply is deleted before the function returns.
    QBuffer bodyBuffer;
    bodyBuffer.setData(body);
    bodyBuffer.open(QIODevice::ReadOnly);
    QNetworkReply *reply = m_manager.sendCustomRequest(request, method, &bodyBuffer);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // If the reply has already finished, its signal will not come again and waiting would last the
    // full 10 s.
    if (!reply->isFinished())
        finished.wait(10000);

    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.contentTypeOptions = reply->rawHeader(QByteArrayLiteral("X-Content-Type-Options"));
    answer.retryAfter = reply->rawHeader(QByteArrayLiteral("Retry-After"));
    answer.body = reply->readAll();
    delete reply;
    return answer;
}

HttpAnswer HttpClient::sendFrom(const QHostAddress &source, const QByteArray &method, const QString &url,
                                const QByteArray &body, const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    const QUrl target(url);
    QTcpSocket socket;
    // Binding before connecting fixes the address the server sees. If it fails, nothing is sent
    // and the answer is empty.
    if (!socket.bind(source))
        return HttpAnswer();
    QByteArray headerLines;
    for (const auto &[name, value] : headers)
        headerLines += name + ": " + value + "\r\n";
    const QByteArray request = method + ' ' + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
        + " HTTP/1.1\r\nHost: " + target.authority().toUtf8() + "\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headerLines + "\r\n" + body;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(request); });
    QByteArray received;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] { closed = true; });
    socket.connectToHost(target.host(), quint16(target.port()));

    // A close also stops the wait, so an answer cut short comes back as an empty HttpAnswer and
    // not as a partial one.
    std::optional<HttpAnswer> answer;
    (void)QTest::qWaitFor([&] { return (answer = parsedAnswer(received, closed)) || closed; }, kWaitMs);
    return answer.value_or(HttpAnswer());
}
