/*
 * Speaks the board protocol over a QWebSocket and turns its signals into calls that block a test
 * while the event loop runs. Incoming frames are appended to m_received and m_texts, and next()
 * walks through m_received with the m_taken cursor. join() and drained() are built on next(), so
 * they move that cursor too. Nothing resets the cursor or m_closed, so each connection needs a new
 * client.
 */
#include "board_client.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 10000;

} // namespace

BoardClient::BoardClient()
{
    m_socket.setMaxAllowedIncomingMessageSize(4 * 1024 * 1024);
    // Both lists grow together, so an index means the same frame in each. Text that is no JSON
    // object is kept as an empty object.
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        m_texts.append(text);
        m_received.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_closed = true; });
}

bool BoardClient::open(const QString &origin)
{
    QUrl url(origin + QStringLiteral("/api/v0/whiteboard/ws"));
    url.setScheme(QStringLiteral("ws"));
    // The spy has to exist before the socket opens, or it could miss the signal.
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    m_socket.open(url);
    return connected.wait(kWaitMs);
}

bool BoardClient::join(const QString &origin, const BoardToken &token, std::optional<qint64> since)
{
    if (!open(origin))
        return false;
    sendText(joinFrame(token, since));
    return next(QStringLiteral("synced")).has_value();
}

QString BoardClient::joinFrame(const BoardToken &token, std::optional<qint64> since) const
{
    QJsonObject frame{{"t", "join"}, {"v", 1}, {"room", token.uuid}, {"uid", token.uid}, {"token", token.roomToken}};
    // A since of 0 is still sent; only an absent one leaves the field out.
    if (since)
        frame.insert(QStringLiteral("since"), *since);
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

void BoardClient::send(const QJsonObject &frame)
{
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

std::optional<QJsonObject> BoardClient::next(const QString &type)
{
    std::optional<QJsonObject> found;
    // With frames a, synced, b and the cursor at 0, next("synced") returns the second and leaves
    // the cursor at 2. A type that never comes uses up every frame. The search runs before the
    // check of m_closed, so frames that arrived ahead of a close can still be taken.
    const auto takeMatch = [&] {
        while (!found && m_taken < m_received.size()) {
            const QJsonObject &candidate = m_received.at(m_taken++);
            if (candidate.value(QStringLiteral("t")).toString() == type)
                found = candidate;
        }
        return found.has_value() || m_closed;
    };
    (void)QTest::qWaitFor(takeMatch, kWaitMs); // the result is in `found`
    return found;
}

bool BoardClient::drained()
{
    // Frames that came before the pong are skipped for next(); receivedOf() still finds them.
    send(QJsonObject{{"t", "ping"}});
    return next(QStringLiteral("pong")).has_value();
}

bool BoardClient::waitForClose()
{
    return QTest::qWaitFor([this] { return m_closed; }, kWaitMs);
}

QList<QJsonObject> BoardClient::receivedOf(const QString &type) const
{
    QList<QJsonObject> frames;
    for (const QJsonObject &frame : m_received) {
        if (frame.value(QStringLiteral("t")).toString() == type)
            frames.append(frame);
    }
    return frames;
}
