#pragma once

#include "rooms/board_page.h"

#include <QString>

class WsEnvelope;

namespace server {

class BoardService;
class ChannelConnection;
class RoomBroadcaster;

// The whiteboard messages of the room channel: "wb_snapshot", "wb_clear",
// "wb_page_change" for the lecture board (sent on to everyone, the sender
// included, authors aliased per receiver) and "student_wb_snapshot",
// "student_wb_clear", "student_wb_page_change" for a student's answer board
// (sent on to that student and the teacher), each accepted write with its
// page's new revision. A refused message is dropped without an answer: the
// sender's own copy never comes back, which is how its client learns nothing
// was stored. A payload key of the wrong JSON kind drops that message only.
class BoardMessages
{
public:
    BoardMessages(BoardService &boards, const RoomBroadcaster &broadcaster);

    // Handles the envelope when it is a whiteboard message; returns whether it was one.
    bool handle(const ChannelConnection &sender, const WsEnvelope &envelope);

    // Sends an accepted change of a student's answer page to that student and the teacher.
    void broadcastAnswerPage(const QString &roomId, const QString &studentClientId, const QString &type,
                             const BoardPage &page) const;

    void broadcastCollaboration(const QString &roomId, bool enabled) const;

private:
    void handleLecture(const ChannelConnection &sender, const WsEnvelope &envelope);
    void handleAnswer(const ChannelConnection &sender, const WsEnvelope &envelope);
    void broadcastLecturePage(const QString &roomId, const QString &type, const BoardPage &page);

    BoardService &m_boards;
    const RoomBroadcaster &m_broadcaster;
};

} // namespace server
