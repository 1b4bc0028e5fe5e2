#pragma once

#include "session/classroom/classroom_changes.h"
#include "session/classroom/student_answer_board.h"
#include "session/classroom/teacher_answer_boards.h"
#include "wire/records/whiteboard_role.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class NetworkWhiteboardSyncPort;
class RoomWsClient;
class WhiteboardSession;
class WsEnvelope;
struct RoomJoinedPayload;
struct RoomSnapshot;

// The room's own stroke-page boards, kept in step over the room socket: the
// lecture board's port and session, and the answer boards as the member's
// role sees them (a student's own board, or the teacher's cache of
// everyone's). The classroom screens show the interactive board instead and
// only hold these; the whiteboard demo page draws stroke pages. The
// classroom's boards slice reaches them through this one object.
class StrokePageBoards
{
public:
    // Subscribes the ports to the socket's messages at once, so that they
    // have taken a message when the controller, subscribing later, handles
    // it. `onChanged` is told which part a board's own change moved. The
    // socket must outlive the boards (or their dispose()).
    StrokePageBoards(WhiteboardRole role, const QString &clientId, RoomWsClient &wsClient,
                     std::function<void(ClassroomChanges)> onChanged);
    ~StrokePageBoards();

    NetworkWhiteboardSyncPort &syncPort() const { return *m_syncPort; }
    WhiteboardSession &whiteboardSession() const { return *m_whiteboardSession; }
    // A student's own answer board; null for the teacher.
    StudentAnswerBoard *studentAnswerBoard() const { return m_studentAnswerBoard.get(); }
    // The teacher's cache of every student's board; null for a student.
    TeacherAnswerBoards *teacherAnswerBoards() const { return m_teacherAnswerBoards.get(); }

    // The pages of a join. With stroke pages in use (no interactive board),
    // the current pages are drawn as they are.
    void applyJoined(const RoomJoinedPayload &joined, bool strokePages);
    // The lecture board's pages after the socket gave up.
    void applySnapshotFallback(const RoomSnapshot &snapshot);
    void setCollaborationEnabled(bool enabled);
    // The students whose boards the teacher's cache has seen; empty for a student.
    QStringList knownStudentIds() const;
    void dispose();

private:
    const WhiteboardRole m_role;
    std::unique_ptr<NetworkWhiteboardSyncPort> m_syncPort;
    std::unique_ptr<WhiteboardSession> m_whiteboardSession;
    std::unique_ptr<StudentAnswerBoard> m_studentAnswerBoard;
    std::unique_ptr<TeacherAnswerBoards> m_teacherAnswerBoards;
};
