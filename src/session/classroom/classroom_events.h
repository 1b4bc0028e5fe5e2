#pragma once

#include "session/classroom/room_joined_payload.h"
#include "wire/records/room_events.h"
#include "wire/records/whiteboard_role.h"

#include <simdjson.h>

#include <optional>
#include <variant>

// The room's lesson events, each decoded in full before any state changes,
// so that a payload of the wrong form changes nothing. The payloads of their
// own (member count, collaboration, renaming, focus) are records of the wire
// layer.

struct QuestionDisplayed
{
    QuestionSnapshot question;
};

struct QuestionClosed
{
};

// For the teacher a student's question; a student takes it as its own.
struct StudentQuestionDisplayed
{
    std::optional<QString> studentClientId;
    QuestionSnapshot question;
};

struct StudentQuestionClosed
{
    std::optional<QString> studentClientId;
};

// A student's own score.
struct ScoreReceived
{
    StudentScore score;
};

// Any student's score, for the teacher.
struct StudentScoreUpdated
{
    StudentScore score;
};

struct RoomEnded
{
};

using ClassroomEvent = std::variant<RoomJoinedPayload, MemberCountChanged, CollaborationChanged, QuestionDisplayed,
                                    QuestionClosed, StudentQuestionDisplayed, StudentQuestionClosed, ScoreReceived,
                                    StudentScoreUpdated, MemberRenamed, FocusChanged, RoomEnded>;

// The lesson event of a room message of this type, read for the receiver's
// role. None for other types and for a rename without both keys; a payload of
// the wrong form throws json::FormatError. A decoded "room_joined" refers to
// the payload's document, so it is applied while that lives.
std::optional<ClassroomEvent> decodeClassroomEvent(const QString &type, simdjson::dom::object payload,
                                                   WhiteboardRole role);
