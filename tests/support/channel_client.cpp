/*
 * Connects a test to a room channel and decodes each text message into a WsEnvelope as it arrives.
 * The socket's signals fill the lists and set m_closed, while next() and waitForClose() run the
 * event loop until that state satisfies them. Envelopes are taken in order of arrival through the
 * m_taken cursor, which never goes back.
 */
#include "channel_client.h"

#include "wire/json/json_read.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

constexpr int kWaitMs = 10000;

} // namespace

ChannelClient::ChannelClient()
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        json::DocumentParser parser;
        m_received.append(WsEnvelope::fromJson(parser.parseObject(text.toUtf8())));
        m_texts.append(text);
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_closed = true; });
}

bool ChannelClient::open(const QString &origin, const QString &path, const QString &clientId, const QString &role)
{
    QUrl url(origin + path);
    url.setScheme(QStringLiteral("ws"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), clientId);
    query.addQueryItem(QStringLiteral("role"), role);
    // This replaces any query that the path already carried.
    url.setQuery(query);
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    m_socket.open(url);
    return connected.wait(kWaitMs);
}

std::optional<WsEnvelope> ChannelClient::next(const QString &type)
{
    std::optional<WsEnvelope> found;
    const auto takeMatch = [&] {
        while (!found && m_taken < m_received.size()) {
            const WsEnvelope &candidate = m_received.at(m_taken++);
            if (candidate.type() == type)
                found = candidate;
        }
        // A closed connection ends the wait early with an empty result, but only after the
        // envelopes already received have been searched.
        return found.has_value() || m_closed;
    };
    (void)QTest::qWaitFor(takeMatch, kWaitMs); // the result is in `found`
    return found;
}

bool ChannelClient::waitForClose()
{
    // Returns at once if the connection has closed before the call.
    return QTest::qWaitFor([this] { return m_closed; }, kWaitMs);
}

void ChannelClient::sendEvent(const QString &type)
{
    // The event carries a default json::Value as its payload and the current time in milliseconds.
    m_socket.sendTextMessage(
        QString::fromUtf8(WsEnvelope(type, json::Value()).toJson(QDateTime::currentMSecsSinceEpoch())));
}
