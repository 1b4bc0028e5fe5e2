#pragma once

#include "session/classroom/classroom_boards.h"
#include "session/classroom/classroom_events.h"
#include "session/classroom/classroom_lesson.h"
#include "session/classroom/classroom_members.h"
#include "session/classroom/classroom_questions.h"
#include "session/classroom/classroom_scores.h"

#include <array>

class ApiClient;
class WsEnvelope;
struct HealthInfo;
struct RoomSnapshot;

// The slices of one classroom and the routing of what the room says to the
// slices it concerns, with what a change of one means for another (a member
// count past five hints on the boards, an assignment names its student). The
// controller hands it the decoded events; it needs no socket itself.
class ClassroomSlices
{
public:
    // The client must outlive the slices.
    ClassroomSlices(const ClassroomSliceContext &context, qint64 memberCount, ApiClient &apiClient, QString roomId);

    LessonSlice &lesson() { return m_lesson; }
    QuestionsSlice &questions() { return m_questions; }
    MembersSlice &members() { return m_members; }
    ScoresSlice &scores() { return m_scores; }
    BoardsSlice &boards() { return m_boards; }

    // Each returns the parts changed.
    ClassroomChanges apply(const ClassroomEvent &event);
    // The room as the server's REST snapshot has it, after the socket gave up.
    ClassroomChanges apply(const RoomSnapshot &snapshot);
    ClassroomChanges apply(const HealthInfo &health);
    // A room message the teacher's answer-board cache may take.
    ClassroomChanges takeAnswerMessage(const WsEnvelope &envelope);

    // Every slice, in the order their changed() is delivered.
    std::array<ClassroomSlice *, 5> all();
    void dispose();

private:
    ClassroomChanges applyTo(const RoomJoinedPayload &joined);
    ClassroomChanges applyTo(const MemberCountChanged &event);
    ClassroomChanges applyTo(const MemberRenamed &event);
    ClassroomChanges applyTo(const FocusChanged &event);
    ClassroomChanges applyTo(const CollaborationChanged &event);
    ClassroomChanges applyTo(const QuestionDisplayed &event);
    ClassroomChanges applyTo(const QuestionClosed &event);
    ClassroomChanges applyTo(const StudentQuestionDisplayed &event);
    ClassroomChanges applyTo(const StudentQuestionClosed &event);
    ClassroomChanges applyTo(const ScoreReceived &event);
    ClassroomChanges applyTo(const StudentScoreUpdated &event);
    ClassroomChanges applyTo(const RoomEnded &event);

    const bool m_teacher;
    LessonSlice m_lesson;
    QuestionsSlice m_questions;
    ScoresSlice m_scores;
    BoardsSlice m_boards;
    MembersSlice m_members;
};
