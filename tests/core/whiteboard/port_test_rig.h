#pragma once

#include "core/network/room_ws_client.h"
#include "core/whiteboard/room_whiteboard_sync_port.h"
#include "support/ws_test_servers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A straight-line stroke record tagged `tag` (its start x), as JSON text.
QByteArray strokeJson(int tag);
// A JSON array of tagged stroke records.
QByteArray strokesJson(const QList<int> &tags);
// A stroke list of tagged records.
StrokeList strokes(const QList<int> &tags);
// The tags of a stroke list, in order.
QList<int> tagsOf(const StrokeList &strokes);
// What a port holds for a page: "r3 [1,2]" (revision, then stroke tags).
template<typename Port>
QString cached(const Port &port, qint64 page)
{
    QStringList tags;
    for (const int tag : tagsOf(port.strokesForPage(page)))
        tags.append(QString::number(tag));
    return QStringLiteral("r%1 [%2]").arg(port.revisionForPage(page)).arg(tags.join(QLatin1Char(',')));
}
// An incoming room message as the server writes it.
QByteArray messageJson(const char *type, const QByteArray &payloadJson);
// A readable form of an event: "snapshot r7 p0 [1,2]", "clear r3 p0",
// "page p1 r4 [5]".
QString describe(const WhiteboardSyncEvent &event);

// A port connected through a real loopback WebSocket to an in-process server
// that plays the room: what the server sends reaches the port, what the port
// sends is recorded by the server.
class PortRig
{
public:
    explicit PortRig(WhiteboardRole role);
    ~PortRig();

    RoomWsClient &client() { return *m_client; }
    LoopbackWsServer &server() { return m_server; }
    // Starts the port, then listens to the client's messages after it.
    [[nodiscard]] bool connectAndStart(RoomWhiteboardSyncPort &port);

    // Sends the messages and returns once the port has handled them and its
    // events have been delivered.
    [[nodiscard]] bool deliver(const QList<QByteArray> &messages);
    // Every event the port delivered, described.
    const QStringList &events() const { return m_events; }
    // The texts the client sent since the last call, up to a marker sent last;
    // proves that nothing else went out.
    [[nodiscard]] std::optional<QStringList> takeSent();

private:
    LoopbackWsServer m_server;
    std::unique_ptr<RoomWsClient> m_client;
    EventStream<WsEnvelope>::Subscription m_messageCounter;
    EventStream<WhiteboardSyncEvent>::Subscription m_eventLog;
    int m_handledMessages = 0;
    int m_takenTexts = 0;
    QStringList m_events;
};
