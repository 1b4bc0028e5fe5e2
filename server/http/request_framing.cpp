/*
 * Cuts a connection's bytes into requests with a small state machine. follow() hands bytes to
 * readHead() until a head is complete, judgeHead() then picks the next phase from its header
 * fields, and a body is only counted down, not stored. Input may be split anywhere: a partial head
 * waits in m_head, and the two line offsets index into it. Refused and upgraded are final phases.
 */
#include "http/request_framing.h"

#include <algorithm>
#include <utility>

namespace server {
namespace {

// Characters Qt skips before a request line (what a previous request may have left).
bool isLeadingBlank(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\v';
}

bool isBlankLine(QByteArrayView line)
{
    return line.isEmpty() || line == "\r";
}

// What the framing needs from a head's header fields.
struct HeadFields
{
    bool malformed = false;
    int contentLengths = 0;
    // Points into the head's bytes, so it is valid only while judgeHead() keeps them.
    QByteArrayView contentLength;
    bool transferEncoding = false;
    bool connectionUpgrade = false;
    int upgrades = 0;
    bool upgradeWebSocket = false;
};

// Reads the header lines (each without its "\n"). A folded line, a line
// without a field name or a name with blanks in it makes the head malformed.
HeadFields readFields(QByteArrayView lines)
{
    HeadFields fields;
    while (!lines.isEmpty()) {
        const qsizetype end = lines.indexOf('\n');
        if (end < 0)
            break;
        QByteArrayView line = lines.first(end);
        lines = lines.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView name = colon > 0 ? line.first(colon) : QByteArrayView();
        // A missing colon and one in first place both leave the name empty; "Host : a" fails for
        // the blank before its colon.
        if (name.isEmpty() || name.contains(' ') || name.contains('\t')) {
            fields.malformed = true;
            return fields;
        }
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            ++fields.contentLengths;
            fields.contentLength = value;
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            fields.transferEncoding = true;
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            // Repeated Connection fields add up, and the value may be a list such as "keep-alive,
            // Upgrade".
            fields.connectionUpgrade = fields.connectionUpgrade || value.toByteArray().toLower().contains("upgrade");
        } else if (name.compare("upgrade", Qt::CaseInsensitive) == 0) {
            ++fields.upgrades;
            fields.upgradeWebSocket = value.compare("websocket", Qt::CaseInsensitive) == 0;
        }
    }
    return fields;
}

bool isDigits(QByteArrayView text)
{
    // Rules out signs, inner blanks and lists: "+5" and "5, 5" both fail.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

RequestFraming::RequestFraming(qint64 maxBodyBytes)
    : m_maxBodyBytes(maxBodyBytes)
{
}

void RequestFraming::follow(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        switch (m_phase) {
        case Phase::head: {
            const qint64 headsBefore = m_passedHeads;
            const qsizetype used = readHead(bytes);
            m_followedBytes += used;
            // A head without a body has just passed, so the next request starts here. After a
            // refusal the start stays at the refused head, which RequestGuard compares with its
            // read position.
            if (m_passedHeads != headsBefore && m_phase == Phase::head)
                m_requestStart = m_followedBytes;
            bytes = bytes.sliced(used);
            break;
        }
        case Phase::body: {
            // With 10 body bytes left and 25 received, 10 are taken and 15 go on to the next head.
            const qint64 taken = std::min<qint64>(m_bodyLeft, bytes.size());
            m_bodyLeft -= taken;
            m_followedBytes += taken;
            if (m_bodyLeft == 0) {
                m_phase = Phase::head;
                m_requestStart = m_followedBytes;
            }
            bytes = bytes.sliced(taken);
            break;
        }
        case Phase::upgraded:
        case Phase::refused:
            return;
        }
    }
}

qsizetype RequestFraming::readHead(QByteArrayView bytes)
{
    // Never hold more than one byte past the cap: that byte is enough to refuse.
    const qsizetype taken = std::min(bytes.size(), kMaxHeadBytes + 1 - m_head.size());
    const qsizetype before = m_head.size();
    m_head.append(bytes.first(taken));
    if (m_requestLineStart < 0) {
        const auto first = std::find_if_not(m_head.cbegin() + before, m_head.cend(), isLeadingBlank);
        if (first != m_head.cend())
            m_requestLineStart = m_lineStart = first - m_head.cbegin();
    }
    if (m_requestLineStart >= 0) {
        // The head ends with the first blank line after the request line.
        for (qsizetype end = m_head.indexOf('\n', m_lineStart); end >= 0; end = m_head.indexOf('\n', m_lineStart)) {
            const bool headEnds = m_lineStart > m_requestLineStart
                && isBlankLine(QByteArrayView(m_head).sliced(m_lineStart, end - m_lineStart));
            // An unfinished line keeps its start for the next call, so a blank line split between
            // two calls is still seen whole.
            m_lineStart = end + 1;
            if (headEnds) {
                // Computed before judgeHead() resets m_lineStart. With 10 bytes held earlier and a
                // head of 18, 8 of the new ones belong to it; follow() offers the rest again.
                const qsizetype used = m_lineStart - before;
                judgeHead();
                return used;
            }
        }
    }
    if (m_head.size() > kMaxHeadBytes)
        refuse(ApiError::headersTooLarge());
    return taken;
}

void RequestFraming::judgeHead()
{
    const QByteArray head = std::exchange(m_head, QByteArray());
    const qsizetype headBytes = std::exchange(m_lineStart, 0);
    const QByteArrayView request = QByteArrayView(head).sliced(m_requestLineStart, headBytes - m_requestLineStart);
    m_requestLineStart = -1;
    // readHead() returns before its own size check when a head completes, so one ending on the
    // extra byte, 16385 long, is caught here.
    if (headBytes > kMaxHeadBytes)
        return refuse(ApiError::headersTooLarge());

    const HeadFields fields = readFields(request.sliced(request.indexOf('\n') + 1));
    if (fields.malformed || fields.contentLengths > 1)
        return refuse(ApiError::badRequest());
    // Our clients always declare the length; Qt's chunked reader is not followed.
    if (fields.transferEncoding)
        return refuse(ApiError::lengthRequired());
    qint64 bodyBytes = 0;
    if (fields.contentLengths == 1) {
        if (!isDigits(fields.contentLength))
            return refuse(ApiError::badRequest());
        // More digits than any cap has: too large whatever they say.
        constexpr qsizetype kMaxDigits = 18;
        if (fields.contentLength.size() > kMaxDigits)
            return refuse(ApiError::payloadTooLarge());
        // At most 18 digits get here, so the conversion cannot overflow a qint64.
        bodyBytes = fields.contentLength.toByteArray().toLongLong();
        if (bodyBytes > m_maxBodyBytes)
            return refuse(ApiError::payloadTooLarge());
    }
    ++m_passedHeads;
    // Two Upgrade fields make it an ordinary request. An upgrade ends the framing whatever body
    // length was declared.
    if (fields.connectionUpgrade && fields.upgrades == 1 && fields.upgradeWebSocket) {
        m_phase = Phase::upgraded;
        return;
    }
    m_bodyLeft = bodyBytes;
    // With no body the phase is head again at once, not when more bytes arrive; follow() relies on
    // this to move the request start.
    m_phase = bodyBytes > 0 ? Phase::body : Phase::head;
}

void RequestFraming::refuse(ApiError error)
{
    m_refusal = std::move(error);
    m_phase = Phase::refused;
    m_head.clear();
}

} // namespace server
