/*
 * Turns room messages into page-cache updates and board events, and the session's own edits into
 * outgoing messages. Single-page updates go through the base class's stale check, while a join
 * message and a REST snapshot both end in applyJoin, which replaces state without that check. The
 * current page index ties the two directions together: it decides which incoming updates are
 * emitted and which page outgoing content belongs to.
 */
#include "core/whiteboard/network_whiteboard_sync_port.h"

#include "wire/records/room_events.h"
#include "wire/records/room_joined.h"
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
        const StrokePageHeader page = StrokePageHeader::fromJson(envelope.payloadObject());
        // A clear without a revision counts as 0, so it is stale once the page has accepted
        // revision 0 or higher.
        receiveClear(page.pageIndex, page.revision.value_or(0), m_currentPageIndex);
    } else if (type == wire_types::wbPageChange) {
        // Recorded for teachers too, because publish() and the stale-checked updates use this
        // index whatever the role.
        m_currentPageIndex = StrokePageHeader::fromJson(envelope.payloadObject()).pageIndex;
        // The teacher leads the page; only students follow.
        if (m_role != WhiteboardRole::teacher)
            emitPageChange(m_currentPageIndex);
    } else if (type == wire_types::wbCollaborationChanged) {
        m_collaborationEnabled = CollaborationChanged::fromJson(envelope.payloadObject()).enabled;
    } else if (type == wire_types::roomJoined) {
        const JoinedLectureBoard joined = JoinedLectureBoard::fromJson(envelope.payloadObject());
        applyJoin(joined.currentPageIndex, joined.collaborationEnabled, joined.pages);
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
    // The pages must be loaded before the page change is emitted, since that event is built from
    // the cache. The parameter hides the pages() accessor, hence this->.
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
        send(wire_types::wbSnapshot,
             StrokePageHeader{std::nullopt, m_currentPageIndex, std::nullopt}.toJson(snapshot->strokes));
        // Keeps the cached revision: a page at 7 stays at 7 with the new strokes, and the server's
        // 8 is still accepted afterwards.
        pages().storeLocal(m_currentPageIndex, snapshot->strokes);
    } else if (std::holds_alternative<WhiteboardClearEvent>(event) && m_role == WhiteboardRole::teacher) {
        send(wire_types::wbClear, StrokePageHeader{std::nullopt, m_currentPageIndex, std::nullopt}.toJson());
        // Only the cached revision drops to 0. The accepted one stays, so after 7 an incoming 7 is
        // still refused.
        pages().store(m_currentPageIndex, 0, StrokeList());
    }
}
