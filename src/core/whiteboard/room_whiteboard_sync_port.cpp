/*
 * Carries room messages from the client's stream to a subclass and the resulting events to the
 * board. Each envelope passes through onMessage to handleMessage, which calls back into
 * receiveSnapshot, receiveClear or emitEvent.
 */
#include "core/whiteboard/room_whiteboard_sync_port.h"

#include "core/network/room_ws_client.h"
#include "wire/json/json_read.h"

#include <utility>

RoomWhiteboardSyncPort::RoomWhiteboardSyncPort(RoomWsClient &wsClient)
    : m_wsClient(&wsClient)
{
}

RoomWhiteboardSyncPort::~RoomWhiteboardSyncPort() = default;

void RoomWhiteboardSyncPort::start()
{
    // The isActive() test keeps a second start() from replacing the running subscription.
    if (m_disposed || m_subscription.isActive() || !m_wsClient)
        return;
    m_subscription = m_wsClient->messages().subscribe([this](const WsEnvelope &envelope) { onMessage(envelope); });
}

void RoomWhiteboardSyncPort::dispose()
{
    m_disposed = true;
    m_subscription.reset();
    m_events.close();
}

void RoomWhiteboardSyncPort::onMessage(const WsEnvelope &envelope)
{
    try {
        handleMessage(envelope);
    } catch (const json::FormatError &) {
        // A payload of the wrong form is dropped; later messages are handled.
    }
}

void RoomWhiteboardSyncPort::emitEvent(WhiteboardSyncEvent event)
{
    // Copied first, since the next line moves the event away.
    m_latestEvent = event;
    m_events.add(std::move(event));
}

void RoomWhiteboardSyncPort::receiveSnapshot(qint64 pageIndex, qint64 revision, StrokeList strokes, qint64 currentPage)
{
    m_pages.store(pageIndex, revision, strokes);
    // acceptRevision stands first so that it runs for other pages too: with page 2 current, a
    // newer snapshot of page 5 advances that page's revision but emits nothing.
    if (m_pages.acceptRevision(pageIndex, revision) && pageIndex == currentPage)
        emitEvent(WhiteboardSnapshotEvent{revision, std::move(strokes), pageIndex});
}

void RoomWhiteboardSyncPort::receiveClear(qint64 pageIndex, qint64 revision, qint64 currentPage)
{
    m_pages.store(pageIndex, revision, StrokeList());
    if (m_pages.acceptRevision(pageIndex, revision) && pageIndex == currentPage)
        emitEvent(WhiteboardClearEvent{revision, pageIndex});
}

void RoomWhiteboardSyncPort::send(const QString &type, const QByteArray &payloadJson)
{
    if (m_wsClient)
        m_wsClient->sendPayloadText(type, payloadJson);
}
