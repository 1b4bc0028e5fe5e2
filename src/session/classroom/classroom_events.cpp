#include "session/classroom/classroom_events.h"

#include "wire/json/json_read.h"

std::optional<ClassroomEvent> decodeClassroomEvent(const QString &type, simdjson::dom::object payload,
                                                   WhiteboardRole role)
{
    const json::ObjectReader reader(payload);
    if (type == QLatin1String("room_joined"))
        return RoomJoinedPayload::fromJson(payload, role == WhiteboardRole::teacher);
    if (type == QLatin1String("member_count_changed"))
        return MemberCountChanged{reader.optionalInteger("member_count"), displayNamesFrom(reader)};
    if (type == QLatin1String("wb_collaboration_changed"))
        return CollaborationChanged{reader.boolean("enabled", false)};
    if (type == QLatin1String("question_displayed"))
        return QuestionDisplayed{QuestionSnapshot::fromWsPayload(payload)};
    if (type == QLatin1String("question_closed"))
        return QuestionClosed{};
    if (type == QLatin1String("student_question_displayed")) {
        std::optional<QString> studentId = reader.optionalText("student_client_id");
        return StudentQuestionDisplayed{std::move(studentId), QuestionSnapshot::fromWsPayload(payload)};
    }
    if (type == QLatin1String("student_question_closed"))
        return StudentQuestionClosed{reader.optionalText("student_client_id")};
    if (type == QLatin1String("score_received"))
        return ScoreReceived{StudentScore::fromJson(payload)};
    if (type == QLatin1String("student_score_updated"))
        return StudentScoreUpdated{StudentScore::fromJson(payload)};
    if (type == QLatin1String("member_renamed")) {
        std::optional<QString> memberId = reader.optionalText("client_id");
        std::optional<QString> name = reader.optionalText("display_name");
        if (!memberId || !name)
            return std::nullopt;
        return MemberRenamed{std::move(*memberId), std::move(*name)};
    }
    if (type == QLatin1String("focus_changed"))
        return FocusChanged{reader.optionalText("focused_student_client_id")};
    if (type == QLatin1String("room_ended"))
        return RoomEnded{};
    return std::nullopt;
}
