#pragma once

#include "core/network/event_stream.h"
#include "core/whiteboard/whiteboard_page_cache.h"
#include "core/whiteboard/whiteboard_sync_port.h"
#include "wire/records/ws_envelope.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <optional>

class RoomWsClient;

// What the sync ports that travel over the room WebSocket share: the page
// cache, the event stream with its latest event, and listening to the room
// connection from start() until dispose(). Subclasses say what the messages
// mean and what publishing sends.
class RoomWhiteboardSyncPort : public WhiteboardSyncPort
{
public:
    // Listens to nothing until start(). A port used after its client is gone
    // sends nothing.
    explicit RoomWhiteboardSyncPort(RoomWsClient &wsClient);
    ~RoomWhiteboardSyncPort() override;
    RoomWhiteboardSyncPort(const RoomWhiteboardSyncPort &) = delete;
    RoomWhiteboardSyncPort &operator=(const RoomWhiteboardSyncPort &) = delete;

    // Subscribes to the client's messages; a listener subscribed later runs
    // after this port for every message. Does nothing after dispose().
    void start();
    // Stops listening and closes the event stream; later publications are dropped.
    void dispose();

    EventStream<WhiteboardSyncEvent> &events() override { return m_events; }
    std::optional<WhiteboardSyncEvent> latestEvent() const override { return m_latestEvent; }

    qint64 revisionForPage(qint64 pageIndex) const { return m_pages.revisionForPage(pageIndex); }
    StrokeList strokesForPage(qint64 pageIndex) const { return m_pages.strokesForPage(pageIndex); }

protected:
    // Handles one room message. A json::FormatError aborts that message only.
    virtual void handleMessage(const WsEnvelope &envelope) = 0;

    WhiteboardPageCache &pages() { return m_pages; }
    bool isDisposed() const { return m_disposed; }

    // Stores the event as the latest, then queues it unless the stream is closed.
    void emitEvent(WhiteboardSyncEvent event);
    void emitPageChange(qint64 pageIndex) { emitEvent(m_pages.pageChangeEvent(pageIndex)); }
    // A page's new content from the server: cached even when stale; emitted
    // only when accepted and the page is the current one.
    void receiveSnapshot(qint64 pageIndex, qint64 revision, StrokeList strokes, qint64 currentPage);
    // A page cleared by the server, under the same rules.
    void receiveClear(qint64 pageIndex, qint64 revision, qint64 currentPage);
    // Sends a payload already written as JSON object text.
    void send(const QString &type, const QByteArray &payloadJson);

private:
    void onMessage(const WsEnvelope &envelope);

    QPointer<RoomWsClient> m_wsClient;
    WhiteboardPageCache m_pages;
    EventStream<WhiteboardSyncEvent> m_events;
    std::optional<WhiteboardSyncEvent> m_latestEvent;
    EventStream<WsEnvelope>::Subscription m_subscription;
    bool m_disposed = false;
};
