#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

class QNetworkReply;

// Aborts a reply that breaks the client's limits and remembers why:
// - the connection is not made within the connect time-out (the timer runs from
//   the start, is re-armed when the socket starts connecting and stops once the
//   request has been sent, so a slow answer is never cut off);
// - the answer's body is announced or grows beyond the size cap.
// An aborted reply ends with OperationCanceledError; reason() tells the cause.
// Lives as a child of the reply it watches.
class ReplyWatchdog : public QObject
{
    Q_OBJECT

public:
    enum class Reason { none, connectTimeout, bodyTooLarge };

    ReplyWatchdog(QNetworkReply *reply, std::chrono::milliseconds connectTimeout, std::int64_t maxBodyBytes);

    Reason reason() const { return m_reason; }
    // Whether the request went out over an established connection.
    bool requestSent() const { return m_requestSent; }

private:
    void abortFor(Reason reason);
    void checkAnnouncedSize();
    void checkBufferedSize();

    QNetworkReply *m_reply;
    QTimer m_connectTimer;
    std::int64_t m_maxBodyBytes;
    Reason m_reason = Reason::none;
    bool m_requestSent = false;
};
