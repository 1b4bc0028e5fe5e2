/*
 * Turns a URL into a decoded image or a failure. load() starts the request and wraps the reply in
 * a download object, which checks size while bytes arrive, then decodes the finished body.
 * Failures found along the way go through fail(), which lets the reply go before it signals.
 */
#include "features/questions/question_image_loader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

QuestionImageDownload::QuestionImageDownload(QNetworkReply *reply, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
{
    if (!reply) {
        // The timer is bound to this object, so nothing fires if the receiver is destroyed first.
        QTimer::singleShot(0, this, &QuestionImageDownload::fail);
        return;
    }
    connect(reply, &QNetworkReply::downloadProgress, this, &QuestionImageDownload::onProgress);
    connect(reply, &QNetworkReply::finished, this, &QuestionImageDownload::onFinished);
}

QuestionImageDownload::~QuestionImageDownload()
{
    releaseReply();
}

void QuestionImageDownload::onProgress(qint64 received, qint64 total)
{
    // An unknown total is -1 and passes, leaving the received count to enforce the cap.
    if (received > QuestionImageLoader::kMaxBytes || total > QuestionImageLoader::kMaxBytes) {
        fail();
        return;
    }
    emit progress(received, total);
}

void QuestionImageDownload::onFinished()
{
    if (m_reply->error() != QNetworkReply::NoError) {
        fail();
        return;
    }
    QByteArray body = m_reply->readAll();
    releaseReply();
    if (body.size() > QuestionImageLoader::kMaxBytes) {
        fail();
        return;
    }

    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    QImage image;
    // The size comes from the header, before decoding; an image whose size the reader cannot tell
    // is refused. Widening to 64 bits matters: 50000 × 50000 is 2.5 billion, beyond a 32-bit int.
    if (size.isValid() && qint64(size.width()) * size.height() <= QuestionImageLoader::kMaxPixels)
        image = reader.read();
    if (image.isNull()) {
        fail();
        return;
    }
    emit loaded(image);
    deleteLater();
}

void QuestionImageDownload::fail()
{
    releaseReply();
    emit failed();
    deleteLater();
}

void QuestionImageDownload::releaseReply()
{
    if (!m_reply)
        return;
    // Must precede abort(), which emits finished() on a running reply and would re-enter
    // onFinished(), reporting a second failure.
    m_reply->disconnect(this);
    m_reply->abort(); // nothing once it has finished
    m_reply->deleteLater();
    m_reply.clear();
}

QuestionImageLoader::QuestionImageLoader(QObject *parent)
    : QObject(parent)
{
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QuestionImageDownload *QuestionImageLoader::load(const QUrl &url, QObject *receiver)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return new QuestionImageDownload(nullptr, receiver);

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return new QuestionImageDownload(m_network.get(request), receiver);
}
