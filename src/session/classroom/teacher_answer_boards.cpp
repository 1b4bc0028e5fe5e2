#include "session/classroom/teacher_answer_boards.h"

#include "session/classroom/room_joined_payload.h"
#include "wire/json/json_read.h"

std::optional<QString> TeacherAnswerBoards::take(const WsEnvelope &envelope)
{
    if (!m_cache.handleWsMessage(envelope))
        return std::nullopt;
    // The cache took it, so it names its student.
    return json::ObjectReader(envelope.payloadObject()).text("student_client_id");
}

void TeacherAnswerBoards::applyJoined(const RoomJoinedPayload &joined)
{
    if (joined.studentQuestionList)
        m_cache.applyJoinedStudentQuestions(*joined.studentQuestionList);
}
