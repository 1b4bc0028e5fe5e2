/*
 * Feeds the teacher's answer cache and tells the caller which student a message concerned.
 */
#include "session/classroom/teacher_answer_boards.h"

#include "session/classroom/room_joined_payload.h"
#include "wire/records/room_records.h"

std::optional<QString> TeacherAnswerBoards::take(const WsEnvelope &envelope)
{
    if (!m_cache.handleWsMessage(envelope))
        return std::nullopt;
    // The cache took it, so it names its student.
    return StrokePageHeader::fromJson(envelope.payloadObject()).studentClientId;
}

void TeacherAnswerBoards::applyJoined(const RoomJoinedPayload &joined)
{
    // A join without the list leaves the cache as it was instead of emptying it.
    if (joined.studentQuestionList)
        m_cache.applyJoinedStudentQuestions(*joined.studentQuestionList);
}
