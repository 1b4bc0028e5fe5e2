/*
 * Spreads one decoded event or REST snapshot over the parts of ClassroomState and reports which
 * parts moved. std::visit picks an applyTo() overload by the event's type, which calls the parts'
 * own apply() functions and joins their flags. Listeners learn of changes through these flags, so
 * an overload that touches a further part must report it as well.
 */
#include "session/classroom/classroom_state.h"

#include "wire/records/room_records.h"

#include <concepts>
#include <variant>

namespace {

bool isTeacher(const ClassroomState &state)
{
    return state.role == WhiteboardRole::teacher;
}

ClassroomChanges applyTo(ClassroomState &state, const RoomJoinedPayload &joined)
{
    apply(state.lesson, joined, state.role);
    apply(state.members, joined);
    apply(state.scores, joined, state.role);
    return ClassroomChange::lesson | ClassroomChange::members | ClassroomChange::scores;
}

ClassroomChanges applyTo(ClassroomState &state, const MemberCountChanged &event)
{
    // Saved before apply() overwrites it: when the count goes from 3 to 4, the lesson is handed
    // both 3 and 4.
    const qint64 previous = state.members.memberCount;
    apply(state.members, event, state.role);
    ClassroomChanges changes = ClassroomChange::members;
    if (isTeacher(state) && applyMemberCountChange(state.lesson, previous, state.members.memberCount))
        changes |= ClassroomChange::lesson;
    return changes;
}

ClassroomChanges applyTo(ClassroomState &state, const StudentQuestionDisplayed &event)
{
    if (!apply(state.lesson, event, state.role))
        return {};
    ClassroomChanges changes = ClassroomChange::lesson;
    // The id is dereferenced unchecked, so an event the lesson accepts for a teacher must carry
    // one.
    if (isTeacher(state) && addStudentName(state.members, *event.studentClientId))
        changes |= ClassroomChange::members;
    return changes;
}

ClassroomChanges applyTo(ClassroomState &state, const StudentQuestionClosed &event)
{
    return apply(state.lesson, event, state.role) ? ClassroomChanges(ClassroomChange::lesson) : ClassroomChanges();
}

ClassroomChanges applyTo(ClassroomState &state, const MemberRenamed &event)
{
    apply(state.members, event);
    return ClassroomChange::members;
}

// The constraint makes this template win over the general one below for the two score events.
template<typename ScoreEvent>
requires std::same_as<ScoreEvent, ScoreReceived> || std::same_as<ScoreEvent, StudentScoreUpdated> ClassroomChanges
applyTo(ClassroomState &state, const ScoreEvent &event)
{
    apply(state.scores, event);
    return ClassroomChange::scores;
}

// The remaining events concern the lesson alone.
template<typename LessonEvent>
ClassroomChanges applyTo(ClassroomState &state, const LessonEvent &event)
{
    apply(state.lesson, event);
    return ClassroomChange::lesson;
}

} // namespace

ClassroomChanges apply(ClassroomState &state, const ClassroomEvent &event)
{
    return std::visit([&state](const auto &alternative) { return applyTo(state, alternative); }, event);
}

ClassroomChanges apply(ClassroomState &state, const RoomSnapshot &snapshot)
{
    // Scores and connection keep their values, as the snapshot is applied to neither.
    apply(state.lesson, snapshot);
    apply(state.members, snapshot);
    return ClassroomChange::lesson | ClassroomChange::members;
}
