/*
 * Builds tagged strokes and room messages as JSON text, turns strokes and events back into short
 * strings, and runs a sync port against a loopback WebSocket server. A test constructs the rig,
 * builds a port on its client, calls connectAndStart, then uses deliver for incoming messages and
 * takeSent for outgoing ones. m_handledMessages tells deliver when the client has passed its
 * messages on, and m_takenTexts marks how much of the server's record takeSent has already
 * returned.
 */
#include "port_test_rig.h"

#include "support/await_task.h"
#include "wire/json/json_read.h"

#include <QCoreApplication>
#include <QTest>

QByteArray strokeJson(int tag)
{
    return R"({"type":"StraightLine","startPoint":{"dx":)" + QByteArray::number(tag)
        + R"(.0,"dy":0.0},"endPoint":{"dx":1.0,"dy":1.0},"paint":{"blendMode":3,"color":4279900698,)"
          R"("filterQuality":3,"invertColors":false,"isAntiAlias":false,"strokeCap":1,)"
          R"("strokeJoin":1,"strokeWidth":3.0,"style":1}})";
}

QByteArray strokesJson(const QList<int> &tags)
{
    QByteArrayList records;
    for (const int tag : tags)
        records.append(strokeJson(tag));
    return "[" + records.join(',') + "]";
}

StrokeList strokes(const QList<int> &tags)
{
    static json::DocumentParser parser;
    return StrokeList::fromJson(parser.parse(strokesJson(tags)).get_array().value());
}

QList<int> tagsOf(const StrokeList &strokes)
{
    QList<int> tags;
    for (const StrokeRecord &record : strokes) {
        // A record without an element, or with one that is not a straight line, gives -1, so the
        // result keeps the length and order of the strokes.
        const auto *line = record.element() ? std::get_if<StraightLine>(record.element().get()) : nullptr;
        tags.append(line ? int(line->startPoint.x()) : -1);
    }
    return tags;
}

QByteArray messageJson(const char *type, const QByteArray &payloadJson)
{
    return R"({"type":")" + QByteArray(type) + R"(","payload":)" + payloadJson + R"(,"ts":1})";
}

namespace {

QString tagList(const StrokeList &strokes)
{
    QStringList tags;
    for (const int tag : tagsOf(strokes))
        tags.append(QString::number(tag));
    return QLatin1Char('[') + tags.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

QString describe(const WhiteboardSyncEvent &event)
{
    if (const auto *snapshot = std::get_if<WhiteboardSnapshotEvent>(&event))
        return QStringLiteral("snapshot r%1 p%2 %3")
            .arg(snapshot->revision)
            .arg(snapshot->pageIndex)
            .arg(tagList(snapshot->strokes));
    if (const auto *clear = std::get_if<WhiteboardClearEvent>(&event))
        return QStringLiteral("clear r%1 p%2").arg(clear->revision).arg(clear->pageIndex);
    const auto &page = std::get<WhiteboardPageChangeEvent>(event);
    return QStringLiteral("page p%1 r%2 %3").arg(page.pageIndex).arg(page.revision).arg(tagList(page.strokes));
}

// The client's URL comes from m_server, so m_server must stay declared before m_client in the
// class.
PortRig::PortRig(WhiteboardRole role)
    : m_client(
        std::make_unique<RoomWsClient>(QStringLiteral("self-id"), role, m_server.url(QStringLiteral("/ws/room"))))
{
}

PortRig::~PortRig()
{
    // Members are destroyed after this body, so the client is disposed while the server still
    // exists.
    m_client->dispose();
}

bool PortRig::connectAndStart(RoomWhiteboardSyncPort &port)
{
    awaitTask(m_client->connect());
    if (m_client->currentState() != WsConnectionState::connected)
        return false;
    // The client can report connected before the server has counted the connection, and deliver
    // needs the server's side to be there.
    if (!QTest::qWaitFor([&] { return m_server.openConnections() == 1; }, 5000))
        return false;
    port.start();
    m_messageCounter = m_client->messages().subscribe([this](const WsEnvelope &) { ++m_handledMessages; });
    m_eventLog = port.events().subscribe(
        [this](const WhiteboardSyncEvent &event) { m_events.append(describe(event)); });
    return true;
}

bool PortRig::deliver(const QList<QByteArray> &messages)
{
    // Counting from the running total lets deliver be called repeatedly; with an empty list the
    // wait ends at once and just the posted events are flushed.
    const int expected = m_handledMessages + int(messages.size());
    for (const QByteArray &message : messages)
        m_server.sendText(QString::fromUtf8(message));
    if (!QTest::qWaitFor([&] { return m_handledMessages >= expected; }, 5000))
        return false;
    // The port's events are queued behind the message round.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents();
    return true;
}

std::optional<QStringList> PortRig::takeSent()
{
    m_client->send(QStringLiteral("marker"), json::Value());
    const auto markerArrived = [&] {
        const QStringList &texts = m_server.receivedTexts();
        // The size check keeps the marker of an earlier call from passing for this one.
        return texts.size() > m_takenTexts && texts.last().contains(QLatin1String(R"("type":"marker")"));
    };
    if (!QTest::qWaitFor(markerArrived, 5000))
        return std::nullopt;
    // With 2 texts taken before and 5 now recorded, this copies the last 3, drops the marker and
    // moves m_takenTexts to 5.
    QStringList sent = m_server.receivedTexts().mid(m_takenTexts);
    sent.removeLast();
    m_takenTexts = int(m_server.receivedTexts().size());
    // Only type and payload: the clock stamp differs on every run.
    for (QString &text : sent)
        text = text.left(text.lastIndexOf(QLatin1String(R"(,"ts":)")));
    // The cut also removes the message's closing brace, so expected texts end with the payload's
    // brace.
    return sent;
}
