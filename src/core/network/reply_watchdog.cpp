#include "core/network/reply_watchdog.h"

#include <QNetworkReply>

namespace {

constexpr qint64 kReadBufferMargin = 64 * 1024;

} // namespace

ReplyWatchdog::ReplyWatchdog(QNetworkReply *reply, std::chrono::milliseconds connectTimeout, std::int64_t maxBodyBytes)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBodyBytes(maxBodyBytes)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(connectTimeout);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] { abortFor(Reason::connectTimeout); });
    connect(reply, &QNetworkReply::socketStartedConnecting, &m_connectTimer, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        m_requestSent = true;
        m_connectTimer.stop();
    });
    connect(reply, &QNetworkReply::finished, &m_connectTimer, &QTimer::stop);
    // Qt stops reading from the socket once this much is buffered; the cap lies
    // below it, so an oversized body is seen (and refused) before reading stalls.
    reply->setReadBufferSize(maxBodyBytes + kReadBufferMargin);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatchdog::checkAnnouncedSize);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyWatchdog::checkBufferedSize);
    m_connectTimer.start();
}

void ReplyWatchdog::abortFor(Reason reason)
{
    if (m_reason != Reason::none || m_reply->isFinished())
        return;
    m_reason = reason;
    m_reply->abort();
}

void ReplyWatchdog::checkAnnouncedSize()
{
    bool known = false;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > m_maxBodyBytes)
        abortFor(Reason::bodyTooLarge);
}

void ReplyWatchdog::checkBufferedSize()
{
    // Nothing is read from the reply before it finishes, so this is all received so far.
    if (m_reply->bytesAvailable() > m_maxBodyBytes)
        abortFor(Reason::bodyTooLarge);
}
