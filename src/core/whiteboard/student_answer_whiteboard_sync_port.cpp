/*
 * Keeps one student's answer board in step with the room. Incoming board messages are filtered by
 * the student id in their header before they reach the cache or the event stream, and outgoing
 * ones get the same id from ownPage(). The page index starts at 0 and moves only on a page change
 * message for this board; updates, joins and publishing all work relative to it.
 */
#include "core/whiteboard/student_answer_whiteboard_sync_port.h"

#include "wire/records/room_joined.h"
#include "wire/records/wire_types.h"

#include <utility>

StudentAnswerWhiteboardSyncPort::StudentAnswerWhiteboardSyncPort(QString studentClientId, RoomWsClient &wsClient)
    : RoomWhiteboardSyncPort(wsClient)
    , m_studentClientId(std::move(studentClientId))
{
}

bool StudentAnswerWhiteboardSyncPort::isOwnBoard(const StrokePageHeader &page) const
{
    // The header's id is optional, and an absent one equals no string, so a message without a
    // student is never taken as this board's.
    return page.studentClientId == m_studentClientId;
}

void StudentAnswerWhiteboardSyncPort::handleMessage(const WsEnvelope &envelope)
{
    const QString &type = envelope.type();
    if (type == wire_types::roomJoined) {
        // A join message without a page list leaves the cache alone and emits nothing.
        if (const JoinedAnswerBoard joined = JoinedAnswerBoard::fromJson(envelope.payloadObject()); joined.pages)
            applyPagesFromJoined(*joined.pages);
        return;
    }
    const bool snapshot = type == wire_types::studentWbSnapshot;
    const bool clear = type == wire_types::studentWbClear;
    const bool pageChange = type == wire_types::studentWbPageChange;
    if (!snapshot && !clear && !pageChange)
        return;
    const simdjson::dom::object payload = envelope.payloadObject();
    const StrokePageHeader header = StrokePageHeader::fromJson(payload);
    // Checked on the header alone, so the strokes of other students' snapshots are not decoded.
    if (!isOwnBoard(header))
        return;
    if (snapshot) {
        const WhiteboardPageSnapshot page = WhiteboardPageSnapshot::fromJson(payload);
        receiveSnapshot(page.pageIndex, page.revision, page.strokes, m_pageIndex);
    } else if (clear) {
        receiveClear(header.pageIndex, header.revision.value_or(0), m_pageIndex);
    } else {
        m_pageIndex = header.pageIndex;
        emitPageChange(m_pageIndex);
    }
}

void StudentAnswerWhiteboardSyncPort::applyPagesFromJoined(const QList<WhiteboardPageSnapshot> &pages)
{
    // Loading comes first because the emitted event takes its strokes and revision from the cache.
    this->pages().loadPages(pages);
    emitPageChange(m_pageIndex);
}

StrokePageHeader StudentAnswerWhiteboardSyncPort::ownPage() const
{
    return StrokePageHeader{m_studentClientId, m_pageIndex, std::nullopt};
}

void StudentAnswerWhiteboardSyncPort::publish(WhiteboardSyncEvent event)
{
    if (isDisposed())
        return;
    if (const auto *snapshot = std::get_if<WhiteboardSnapshotEvent>(&event)) {
        send(wire_types::studentWbSnapshot, ownPage().toJson(snapshot->strokes));
        pages().storeLocal(m_pageIndex, snapshot->strokes);
    } else if (std::holds_alternative<WhiteboardClearEvent>(event)) {
        send(wire_types::studentWbClear, ownPage().toJson());
        // The accepted revision is untouched: if it was 4, the server's later clear must carry 5
        // or more to be accepted.
        pages().store(m_pageIndex, 0, StrokeList());
    }
}
