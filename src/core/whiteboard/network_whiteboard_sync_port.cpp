/*
 * Translates between room messages and the lecture board's events. Incoming envelopes arrive in
 * handleMessage, where snapshots and clears go on to the base class for caching and revision
 * checks, while joins end in applyJoin, as do room snapshots fetched as a fallback. The current
 * page and the collaboration flag set on the way in decide what publish may send and which page it
 * is sent for.
 */
#include "core/whiteboard/network_whiteboard_sync_port.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/wire_types.h"

NetworkWhiteboardSyncPort::NetworkWhiteboardSyncPort(WhiteboardRole role, RoomWsClient &wsClient)
    : RoomWhiteboardSyncPort(wsClient)
    , m_role(role)
{
}

void NetworkWhiteboardSyncPort::handleMessage(const WsEnvelope &envelope)
{
    const QString &type = envelope.type();
    if (type == wire_types::wbSnapshot) {
        const WhiteboardPageSnapshot page = WhiteboardPageSnapshot::fromJson(envelope.payloadObject());
        receiveSnapshot(page.pageIndex, page.revision, page.strokes, m_currentPageIndex);
    } else if (type == wire_types::wbClear) {
        const json::ObjectReader payload(envelope.payloadObject());
        const qint64 pageIndex = payload.integer("page_index", 0);
        receiveClear(pageIndex, payload.integer("revision", 0), m_currentPageIndex);
    } else if (type == wire_types::wbPageChange) {
        // The index is taken over for teachers too, because publish stamps it on outgoing content:
        // after a change to page 3, the next snapshot goes out with "page_index" 3.
        m_currentPageIndex = json::ObjectReader(envelope.payloadObject()).integer("page_index", 0);
        // The teacher leads the page; only students follow.
        if (m_role != WhiteboardRole::teacher)
            emitPageChange(m_currentPageIndex);
    } else if (type == wire_types::wbCollaborationChanged) {
        m_collaborationEnabled = json::ObjectReader(envelope.payloadObject()).boolean("enabled", false);
    } else if (type == wire_types::roomJoined) {
        const json::ObjectReader payload(envelope.payloadObject());
        const qint64 currentPage = payload.integer("current_page_index", 0);
        const bool collaboration = payload.boolean("collaboration_enabled", false);
        // Every field is read before applyJoin runs, so an exception from a malformed one leaves
        // the page, the flag and the cache as they were.
        applyJoin(currentPage, collaboration, pageSnapshotsFromJson(payload, "pages"));
    }
}

void NetworkWhiteboardSyncPort::applySnapshotFallback(const RoomSnapshot &snapshot)
{
    applyJoin(snapshot.currentPageIndex, snapshot.collaborationEnabled, snapshot.pages);
}

void NetworkWhiteboardSyncPort::applyJoin(qint64 currentPageIndex, bool collaborationEnabled,
                                          const QList<WhiteboardPageSnapshot> &pages)
{
    m_currentPageIndex = currentPageIndex;
    m_collaborationEnabled = collaborationEnabled;
    // Must come before the event, which is built from the cache. Unlike a page change message, a
    // join emits for teachers as well.
    this->pages().loadPages(pages);
    emitPageChange(m_currentPageIndex);
}

bool NetworkWhiteboardSyncPort::mayPublish() const
{
    return !isDisposed() && (m_role == WhiteboardRole::teacher || m_collaborationEnabled);
}

void NetworkWhiteboardSyncPort::publish(WhiteboardSyncEvent event)
{
    if (!mayPublish())
        return;
    if (const auto *snapshot = std::get_if<WhiteboardSnapshotEvent>(&event)) {
        json::Writer writer;
        writer.beginObject().key("page_index").value(m_currentPageIndex).key("strokes");
        snapshot->strokes.writeTo(writer);
        writer.endObject();
        send(wire_types::wbSnapshot, writer.toByteArray());
        // Runs even if the client dropped the message because it was not connected, so the cache
        // follows the local board.
        pages().storeLocal(m_currentPageIndex, snapshot->strokes);
    } else if (std::holds_alternative<WhiteboardClearEvent>(event) && m_role == WhiteboardRole::teacher) {
        json::Writer writer;
        writer.beginObject().key("page_index").value(m_currentPageIndex).endObject();
        send(wire_types::wbClear, writer.toByteArray());
        pages().store(m_currentPageIndex, 0, StrokeList());
    }
}
