/*
 * Turns a room message's type and JSON payload into one typed ClassroomEvent by comparing the type
 * with the known names in turn. Simple fields are read through a shared ObjectReader, while
 * questions, scores and joins are left to their records' own readers. No classroom state is
 * touched here; the apply functions do that with the returned event.
 */
#include "session/classroom/classroom_events.h"

#include "wire/json/json_read.h"
#include "wire/records/wire_types.h"

std::optional<ClassroomEvent> decodeClassroomEvent(const QString &type, simdjson::dom::object payload,
                                                   WhiteboardRole role)
{
    const json::ObjectReader reader(payload);
    // The role matters only for this event; the others are decoded alike for teacher and student.
    if (type == wire_types::roomJoined)
        return RoomJoinedPayload::fromJson(payload, role == WhiteboardRole::teacher);
    if (type == wire_types::memberCountChanged)
        return MemberCountChanged{reader.optionalInteger("member_count"), displayNamesFrom(reader)};
    if (type == wire_types::wbCollaborationChanged)
        return CollaborationChanged{reader.boolean("enabled", false)};
    if (type == wire_types::questionDisplayed)
        return QuestionDisplayed{QuestionSnapshot::fromWsPayload(payload)};
    if (type == wire_types::questionClosed)
        return QuestionClosed{};
    // A missing student id still gives an event: a student takes the question without one, and the
    // teacher's apply function rejects it.
    if (type == wire_types::studentQuestionDisplayed) {
        std::optional<QString> studentId = reader.optionalText("student_client_id");
        return StudentQuestionDisplayed{std::move(studentId), QuestionSnapshot::fromWsPayload(payload)};
    }
    if (type == wire_types::studentQuestionClosed)
        return StudentQuestionClosed{reader.optionalText("student_client_id")};
    if (type == wire_types::scoreReceived)
        return ScoreReceived{StudentScore::fromJson(payload)};
    if (type == wire_types::studentScoreUpdated)
        return StudentScoreUpdated{StudentScore::fromJson(payload)};
    if (type == wire_types::memberRenamed) {
        std::optional<QString> memberId = reader.optionalText("client_id");
        std::optional<QString> name = reader.optionalText("display_name");
        // The id selects the entry and the name is its new value, so neither is of use alone.
        if (!memberId || !name)
            return std::nullopt;
        return MemberRenamed{std::move(*memberId), std::move(*name)};
    }
    if (type == wire_types::focusChanged)
        return FocusChanged{reader.optionalText("focused_student_client_id")};
    if (type == wire_types::roomEnded)
        return RoomEnded{};
    return std::nullopt;
}
