#pragma once

#include "core/whiteboard/teacher_student_answer_cache.h"
#include "session/classroom/classroom_changes.h"

#include <QString>

struct ClassroomMembers;
struct RoomJoinedPayload;

// The teacher's part of a classroom: every student's answer board, cached from
// the room's answer-board messages, the join and the pages loaded by REST, and
// the names of students first seen on their boards.
class TeacherAnswerBoards
{
public:
    explicit TeacherAnswerBoards(QString teacherClientId);

    const TeacherStudentAnswerCache &cache() const { return m_cache; }
    // A page loaded by REST; one older than the cache holds is ignored.
    void applyPage(const StudentWhiteboardPageSnapshot &page) { m_cache.applyRestSnapshot(page); }

    // Takes a room message: answers when it changed a board, and members when
    // it came from a student the room has not named yet.
    ClassroomChanges take(const WsEnvelope &envelope, ClassroomMembers &members);
    void applyJoined(const RoomJoinedPayload &joined);

private:
    QString m_teacherClientId;
    TeacherStudentAnswerCache m_cache;
};
