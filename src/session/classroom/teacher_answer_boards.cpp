#include "session/classroom/teacher_answer_boards.h"

#include "session/classroom/classroom_members.h"
#include "session/classroom/room_joined_payload.h"
#include "wire/records/room_records.h"

TeacherAnswerBoards::TeacherAnswerBoards(QString teacherClientId)
    : m_teacherClientId(std::move(teacherClientId))
{
}

ClassroomChanges TeacherAnswerBoards::take(const WsEnvelope &envelope, ClassroomMembers &members)
{
    if (!m_cache.handleWsMessage(envelope))
        return {};
    // The cache took it, so it names its student.
    const QString studentId = StrokePageHeader::fromJson(envelope.payloadObject()).studentClientId.value_or(QString());
    if (studentId != m_teacherClientId && addStudentName(members, studentId))
        return ClassroomChange::answers | ClassroomChange::members;
    return ClassroomChange::answers;
}

void TeacherAnswerBoards::applyJoined(const RoomJoinedPayload &joined)
{
    if (joined.studentQuestionList)
        m_cache.applyJoinedStudentQuestions(*joined.studentQuestionList);
}
