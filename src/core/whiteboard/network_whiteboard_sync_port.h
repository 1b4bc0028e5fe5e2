#pragma once

#include "core/whiteboard/room_whiteboard_sync_port.h"
#include "wire/records/room_records.h"
#include "wire/records/whiteboard_role.h"

// The sync port of a room's shared lecture board. Turns the room's whiteboard
// messages into events for the board's session, dropping revisions that are
// not newer than the last accepted one per page, and sends the session's
// snapshots and clears to the server, which numbers them. Page content is
// sent without a revision and always for the port's current page.
class NetworkWhiteboardSyncPort final : public RoomWhiteboardSyncPort
{
public:
    NetworkWhiteboardSyncPort(WhiteboardRole role, RoomWsClient &wsClient);

    // Teachers always; students only while collaboration is on. A clear goes
    // out from a teacher only. Updates the cache for the current page; never
    // emits and never changes an accepted revision.
    void publish(WhiteboardSyncEvent event) override;

    // Loads a REST room snapshot as "room_joined" loads its payload.
    void applySnapshotFallback(const RoomSnapshot &snapshot);

    WhiteboardRole role() const { return m_role; }
    qint64 currentPageIndex() const { return m_currentPageIndex; }
    bool collaborationEnabled() const { return m_collaborationEnabled; }
    // Also written by the controller whenever it applies a collaboration state.
    void setCollaborationEnabled(bool enabled) { m_collaborationEnabled = enabled; }

protected:
    void handleMessage(const WsEnvelope &envelope) override;

private:
    void applyJoin(qint64 currentPageIndex, bool collaborationEnabled, const QList<WhiteboardPageSnapshot> &pages);
    bool mayPublish() const;

    const WhiteboardRole m_role;
    qint64 m_currentPageIndex = 0;
    bool m_collaborationEnabled = false;
};
