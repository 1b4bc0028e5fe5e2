#pragma once

#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkReply;

// One image being fetched by a QuestionImageLoader. It reports progress while
// the body arrives, then exactly one of loaded() or failed(), and deletes
// itself after that.
class QuestionImageDownload : public QObject
{
    Q_OBJECT

public:
    // Deleting the download before it ends aborts the transfer without a signal.
    ~QuestionImageDownload() override;

signals:
    // Bytes received so far and the announced size, -1 when it is not known.
    void progress(qint64 received, qint64 total);
    void loaded(const QImage &image);
    void failed();

private:
    friend class QuestionImageLoader;
    explicit QuestionImageDownload(QNetworkReply *reply, QObject *parent);

    void onProgress(qint64 received, qint64 total);
    void onFinished();
    void fail();
    // Stops the transfer, if any, and lets the reply go.
    void releaseReply();

    // A child of the loader's network manager, so it goes when the loader goes.
    QPointer<QNetworkReply> m_reply;
};

// Fetches question images over HTTP or HTTPS. A view makes its own loader or
// shares one among the views of a list, so connections to the server are reused
// without a process-wide network object.
//
// Bodies are capped at kMaxBytes (announced or received, whichever shows it
// first); redirects are followed at most kMaxRedirects times and never from
// HTTPS to HTTP; a transfer stalled for kTransferTimeoutMs fails; no cookies are
// sent or kept. The body is decoded by
// QImageReader only when its header declares at most kMaxPixels pixels, so a
// small hostile file cannot make the decoder allocate a huge frame.
class QuestionImageLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 40'000'000;
    static constexpr int kMaxRedirects = 5;
    // A transfer that stalls this long fails.
    static constexpr int kTransferTimeoutMs = 30'000;

    explicit QuestionImageLoader(QObject *parent = nullptr);

    // Starts fetching url. A URL that is not http or https fails at once (in the
    // next turn of the event loop, so the caller can connect first). The
    // download is a child of receiver and ends with it.
    QuestionImageDownload *load(const QUrl &url, QObject *receiver);

private:
    QNetworkAccessManager m_network;
};
