/*
 * Picks the decoder by message type and wraps its record in the matching alternative of
 * ClassroomEvent. It keeps no state and applies nothing; the caller gets either a complete event
 * or none. A new event needs both a branch here and an alternative in the variant.
 */
#include "session/classroom/classroom_events.h"

#include "wire/records/wire_types.h"

std::optional<ClassroomEvent> decodeClassroomEvent(const QString &type, simdjson::dom::object payload,
                                                   WhiteboardRole role)
{
    if (type == wire_types::roomJoined)
        return RoomJoinedPayload::fromJson(payload, role == WhiteboardRole::teacher);
    if (type == wire_types::memberCountChanged)
        return MemberCountChanged::fromJson(payload);
    if (type == wire_types::wbCollaborationChanged)
        return CollaborationChanged::fromJson(payload);
    if (type == wire_types::questionDisplayed)
        return QuestionDisplayed{QuestionSnapshot::fromWsPayload(payload)};
    // The type says everything here, so the payload is not read, and its form cannot make the
    // decoding fail.
    if (type == wire_types::questionClosed)
        return QuestionClosed{};
    if (type == wire_types::studentQuestionDisplayed) {
        AssignedQuestion assigned = AssignedQuestion::fromJson(payload);
        return StudentQuestionDisplayed{std::move(assigned.studentClientId), std::move(assigned.question)};
    }
    if (type == wire_types::studentQuestionClosed)
        return StudentQuestionClosed{AssignedQuestionClosed::fromJson(payload).studentClientId};
    if (type == wire_types::scoreReceived)
        return ScoreReceived{StudentScore::fromJson(payload)};
    if (type == wire_types::studentScoreUpdated)
        return StudentScoreUpdated{StudentScore::fromJson(payload)};
    if (type == wire_types::memberRenamed) {
        std::optional<MemberRenamed> renamed = MemberRenamed::fromJson(payload);
        if (!renamed)
            return std::nullopt;
        // The dereferenced optional is an lvalue, so without the move the record would be copied
        // into the variant.
        return std::move(*renamed);
    }
    if (type == wire_types::focusChanged)
        return FocusChanged::fromJson(payload);
    if (type == wire_types::roomEnded)
        return RoomEnded{};
    // An unknown type is not an error, unlike a malformed payload of a known one.
    return std::nullopt;
}
