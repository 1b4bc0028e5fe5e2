#pragma once

#include "core/whiteboard/teacher_student_answer_cache.h"

#include <QString>

#include <optional>

struct RoomJoinedPayload;

// The teacher's part of a classroom: every student's answer board, cached from
// the room's answer-board messages, the join and the pages loaded by REST.
class TeacherAnswerBoards
{
public:
    const TeacherStudentAnswerCache &cache() const { return m_cache; }
    // A page loaded by REST; one older than the cache holds is ignored.
    void applyPage(const StudentWhiteboardPageSnapshot &page) { m_cache.applyRestSnapshot(page); }

    // Takes a room message: the student whose board it changed, none when
    // the message is not an answer board's.
    std::optional<QString> take(const WsEnvelope &envelope);
    void applyJoined(const RoomJoinedPayload &joined);

private:
    TeacherStudentAnswerCache m_cache;
};
