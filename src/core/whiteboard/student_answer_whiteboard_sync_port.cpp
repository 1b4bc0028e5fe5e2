/*
 * Syncs one student's answer board, named by its client id, with the room. Incoming board messages
 * count only when they carry that id, and outgoing ones are stamped with it by ownPayload.
 * m_pageIndex ties both directions together: it selects which incoming pages produce events and
 * which page publish writes to.
 */
#include "core/whiteboard/student_answer_whiteboard_sync_port.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/wire_types.h"

#include <utility>

StudentAnswerWhiteboardSyncPort::StudentAnswerWhiteboardSyncPort(QString studentClientId, RoomWsClient &wsClient)
    : RoomWhiteboardSyncPort(wsClient)
    , m_studentClientId(std::move(studentClientId))
{
}

bool StudentAnswerWhiteboardSyncPort::isOwnBoard(const json::ObjectReader &payload) const
{
    // A message without an owner id matches no board and is ignored.
    const auto owner = payload.optionalText("student_client_id");
    return owner && *owner == m_studentClientId;
}

void StudentAnswerWhiteboardSyncPort::handleMessage(const WsEnvelope &envelope)
{
    const QString &type = envelope.type();
    if (type == wire_types::roomJoined) {
        const json::ObjectReader payload(envelope.payloadObject());
        // Without this key the cached pages stay and no event is emitted.
        if (payload.has("my_student_whiteboard_pages"))
            applyPagesFromJoined(pageSnapshotsFromJson(payload, "my_student_whiteboard_pages"));
        return;
    }
    const bool snapshot = type == wire_types::studentWbSnapshot;
    const bool clear = type == wire_types::studentWbClear;
    const bool pageChange = type == wire_types::studentWbPageChange;
    // Tested before the payload is read, so unrelated room messages cost only the type
    // comparisons.
    if (!snapshot && !clear && !pageChange)
        return;
    const json::ObjectReader payload(envelope.payloadObject());
    if (!isOwnBoard(payload))
        return;
    if (snapshot) {
        const WhiteboardPageSnapshot page = WhiteboardPageSnapshot::fromJson(payload.object());
        receiveSnapshot(page.pageIndex, page.revision, page.strokes, m_pageIndex);
    } else if (clear) {
        const qint64 pageIndex = payload.integer("page_index", 0);
        receiveClear(pageIndex, payload.integer("revision", 0), m_pageIndex);
    } else {
        m_pageIndex = payload.integer("page_index", 0);
        emitPageChange(m_pageIndex);
    }
}

void StudentAnswerWhiteboardSyncPort::applyPagesFromJoined(const QList<WhiteboardPageSnapshot> &pages)
{
    this->pages().loadPages(pages);
    // A join leaves m_pageIndex alone, so the event shows the reloaded content of the page the
    // board was already on.
    emitPageChange(m_pageIndex);
}

// Null strokes leave the "strokes" key out, which is the form of a clear: for student "a" on page
// 2, {"student_client_id":"a","page_index":2}.
QByteArray StudentAnswerWhiteboardSyncPort::ownPayload(const StrokeList *strokes) const
{
    json::Writer writer;
    writer.beginObject().key("student_client_id").value(m_studentClientId);
    writer.key("page_index").value(m_pageIndex);
    if (strokes) {
        writer.key("strokes");
        strokes->writeTo(writer);
    }
    writer.endObject();
    return writer.toByteArray();
}

void StudentAnswerWhiteboardSyncPort::publish(WhiteboardSyncEvent event)
{
    // Being disposed is the only bar here; neither a role nor the collaboration flag is consulted.
    if (isDisposed())
        return;
    if (const auto *snapshot = std::get_if<WhiteboardSnapshotEvent>(&event)) {
        send(wire_types::studentWbSnapshot, ownPayload(&snapshot->strokes));
        pages().storeLocal(m_pageIndex, snapshot->strokes);
    } else if (std::holds_alternative<WhiteboardClearEvent>(event)) {
        send(wire_types::studentWbClear, ownPayload(nullptr));
        // Only the cached content is replaced; acceptRevision is not called, so a local clear does
        // not count as a server revision.
        pages().store(m_pageIndex, 0, StrokeList());
    }
}
