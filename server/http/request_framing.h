#pragma once

#include "http/api_error.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace server {

// Follows the HTTP/1.1 byte stream of one connection, request after request,
// and judges each request head as soon as it is complete: where one request
// ends and the next begins, exactly as Qt HttpServer 6.4 reads them (leading
// blank lines skipped, bare LF accepted, a body only by Content-Length).
// Heads that Qt could read in another way are refused, so the two never
// disagree about where a request begins.
class RequestFraming
{
public:
    enum class Phase {
        head, // waiting for or reading a request head
        body, // reading the declared body of a passed head
        upgraded, // a WebSocket upgrade head passed; the stream is no longer HTTP
        refused, // a head was refused; nothing more is read
    };

    // Longest head accepted: request line, header fields and the blank line,
    // with any blank lines before it.
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;

    explicit RequestFraming(qint64 maxBodyBytes);

    // Follows the next bytes received. Stops at a refusal or an upgrade head;
    // the bytes after those are not looked at.
    void follow(QByteArrayView bytes);

    Phase phase() const { return m_phase; }
    // How many heads have passed so far.
    qint64 passedHeads() const { return m_passedHeads; }
    // Where in the stream the request being read (or the refused one) begins.
    qint64 requestStart() const { return m_requestStart; }
    // Why the stream was refused; set in the refused phase.
    const std::optional<ApiError> &refusal() const { return m_refusal; }

private:
    // Takes head bytes; returns how many of them belong to the current head.
    qsizetype readHead(QByteArrayView bytes);
    // Judges a complete head and moves to the phase that follows it.
    void judgeHead();
    void refuse(ApiError error);

    qint64 m_maxBodyBytes;
    Phase m_phase = Phase::head;
    QByteArray m_head;
    qsizetype m_requestLineStart = -1; // -1 while only blank characters have arrived
    qsizetype m_lineStart = 0; // start of the first line not yet ended
    qint64 m_bodyLeft = 0;
    qint64 m_passedHeads = 0;
    qint64 m_followedBytes = 0;
    qint64 m_requestStart = 0;
    std::optional<ApiError> m_refusal;
};

} // namespace server
