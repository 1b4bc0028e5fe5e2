#pragma once

#include "boards/board_broadcasts.h"
#include "boards/board_service.h"
#include "net/write_budget.h"
#include "rooms/board_page.h"

#include <QString>

namespace server {

class ChannelConnection;
struct ChannelMessage;
class RoomBroadcaster;

// The whiteboard messages of the room channel: "wb_snapshot", "wb_clear",
// "wb_page_change" for the lecture board (sent on to everyone, the sender
// included, authors aliased per receiver) and "student_wb_snapshot",
// "student_wb_clear", "student_wb_page_change" for a student's answer board
// (sent on to that student and the teacher), each accepted write with its
// page's new revision. A message its sender may not send is dropped without an
// answer: the sender's own copy never comes back, which is how its client
// learns nothing was stored. A snapshot holding a record the clients' codec
// cannot decode, one that would break a cap on stored text, and one past the
// member's write budget are refused whole: nothing is stored or sent on, and
// the sender alone gets an error event (WriteRefused) saying why (clients that do not know
// the type ignore it). A payload key of the wrong JSON kind drops that message only.
class BoardMessages : public BoardBroadcasts
{
public:
    struct Limits
    {
        qint64 maxPageBytes = 4 * 1024 * 1024;
        qint64 memberWriteBytesPerSecond = 8 * 1024 * 1024;
    };

    BoardMessages(BoardService &boards, const RoomBroadcaster &broadcaster, Limits limits, Clock clock = systemClock());

    // The largest message a member has reason to send: a full page with its envelope.
    qint64 maxFrameBytes() const { return m_maxFrameBytes; }

    // Handles the message when it is a whiteboard message; returns whether it was one.
    bool handle(ChannelConnection &sender, const ChannelMessage &message);

    void broadcastAnswerPage(const QString &roomId, const QString &studentClientId, const QString &type,
                             const BoardPage &page) const override;
    void broadcastCollaboration(const QString &roomId, bool enabled) const override;

private:
    void handleLecture(const ChannelMember &member, const ChannelMessage &message, qint64 pageIndex);
    void handleAnswer(const ChannelMember &member, const ChannelMessage &message, const StrokePageHeader &page);
    // Throws BoardWriteRefusal when the member's budget refuses the frame.
    void checkWriteBudget(const ChannelMember &writer, qsizetype frameBytes);
    // Tells the sender alone why its message was not stored.
    void refuse(ChannelConnection &sender, const QString &type, qint64 pageIndex,
                BoardWriteRefusal::Reason reason) const;
    void broadcastLecturePage(const QString &roomId, const QString &type, const BoardPage &page);

    BoardService &m_boards;
    const RoomBroadcaster &m_broadcaster;
    qint64 m_maxFrameBytes;
    WriteBudget m_writeBudget;
};

} // namespace server
