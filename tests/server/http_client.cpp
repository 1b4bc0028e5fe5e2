/*
 * Sends a single HTTP request and blocks in a local event loop until the reply finishes or ten
 * seconds pass, then copies status, content type and body into a plain value.
 */
#include "http_client.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QSignalSpy>

HttpAnswer HttpClient::send(const QByteArray &method, const QString &url, const QByteArray &body,
                            const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QBuffer bodyBuffer;
    bodyBuffer.setData(body);
    bodyBuffer.open(QIODevice::ReadOnly);
    QNetworkReply *reply = m_manager.sendCustomRequest(request, method, &bodyBuffer);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10000);

    HttpAnswer answer;
    // Without an HTTP response, as on a refused connection or a timeout, the attribute is unset
    // and the status becomes 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.body = reply->readAll();
    delete reply;
    return answer;
}
