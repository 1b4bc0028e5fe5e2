#pragma once

#include "core/whiteboard/room_whiteboard_sync_port.h"

#include <QString>

// The sync port of a student's own answer board on the student's client.
// Receives only the answer-board messages that carry this student's identity,
// drops revisions that are not newer than the last accepted one per page, and
// sends the board's snapshots and clears stamped with the identity. There is
// no publishing gate: the student always writes on the own board.
class StudentAnswerWhiteboardSyncPort final : public RoomWhiteboardSyncPort
{
public:
    StudentAnswerWhiteboardSyncPort(QString studentClientId, RoomWsClient &wsClient);

    void publish(WhiteboardSyncEvent event) override;

    // Loads the board's pages as listed on joining, then emits a page change
    // for the current page (which joining never moves).
    void applyPagesFromJoined(const QList<WhiteboardPageSnapshot> &pages);

    const QString &studentClientId() const { return m_studentClientId; }
    qint64 pageIndex() const { return m_pageIndex; }

protected:
    void handleMessage(const WsEnvelope &envelope) override;

private:
    bool isOwnBoard(const StrokePageHeader &page) const;
    // This board's current page, for the messages it sends.
    StrokePageHeader ownPage() const;

    const QString m_studentClientId;
    qint64 m_pageIndex = 0;
};
