/*
 * Routes decoded room events, REST snapshots and health answers to the slices they concern, and
 * returns the union of the parts they changed. An event enters through apply(), which picks the
 * applyTo() overload for its type; raw answer-board messages come through takeAnswerMessage()
 * instead. Effects that cross from one slice to another are handled here, such as a student id
 * from the boards becoming a name among the members. An empty result means that no part has to be
 * reported.
 */
#include "session/classroom/classroom_slices.h"

#include "core/detached_task.h"
#include "session/classroom/room_joined_payload.h"

#include <variant>

// Members are initialized in the header's declaration order, so m_members must stay declared last:
// it is handed the other four slices, which must exist by then and are destroyed after it.
ClassroomSlices::ClassroomSlices(const ClassroomSliceContext &context, qint64 memberCount, ApiClient &apiClient,
                                 QString roomId)
    : m_teacher(context.role == WhiteboardRole::teacher)
    , m_lesson(context)
    , m_questions(context, m_lesson)
    , m_scores(context, m_lesson)
    , m_boards(context, m_lesson, apiClient, std::move(roomId))
    , m_members(context, memberCount, m_lesson, m_questions, m_scores, m_boards)
{
}

ClassroomChanges ClassroomSlices::apply(const ClassroomEvent &event)
{
    // The generic lambda is instantiated for every alternative of the variant, so an event type
    // without a matching applyTo() fails to compile.
    return std::visit([this](const auto &alternative) { return applyTo(alternative); }, event);
}

ClassroomChanges ClassroomSlices::apply(const RoomSnapshot &snapshot)
{
    m_questions.apply(snapshot);
    m_members.apply(snapshot);
    m_boards.apply(snapshot);
    // Reported even if the snapshot equals the state already held; the lesson and scores are left
    // as they were.
    return ClassroomChange::questions | ClassroomChange::members | ClassroomChange::boards;
}

ClassroomChanges ClassroomSlices::apply(const HealthInfo &health)
{
    m_lesson.apply(health);
    // applyLevel() gets no argument, so the lesson must have taken the health answer first. The
    // lesson's part alone reaches the boards too, as every slice shows it.
    m_boards.applyLevel();
    return ClassroomChange::lesson;
}

ClassroomChanges ClassroomSlices::takeAnswerMessage(const WsEnvelope &envelope)
{
    const std::optional<QString> student = m_boards.takeAnswerMessage(envelope);
    if (!student)
        return {};
    // A student whose name entry is new changes the member list as well as the answers.
    if (m_members.addStudentName(*student))
        return ClassroomChange::answers | ClassroomChange::members;
    return ClassroomChange::answers;
}

std::array<ClassroomSlice *, 5> ClassroomSlices::all()
{
    return {&m_lesson, &m_questions, &m_members, &m_scores, &m_boards};
}

void ClassroomSlices::dispose()
{
    for (ClassroomSlice *slice : all())
        slice->dispose();
}

// The level first: what the boards do with a join depends on it.
ClassroomChanges ClassroomSlices::applyTo(const RoomJoinedPayload &joined)
{
    m_lesson.apply(joined);
    m_questions.apply(joined);
    m_members.apply(joined);
    m_scores.apply(joined);
    m_boards.apply(joined);
    // The patrolled student's answer page, on stroke pages.
    if (m_teacher && m_members.focusedStudentClientId() && !m_boards.useAgoraWhiteboard())
        startDetached(m_boards.loadStudentWhiteboardPage(*m_members.focusedStudentClientId()));
    return ClassroomChange::lesson | ClassroomChange::questions | ClassroomChange::members | ClassroomChange::scores
        | ClassroomChange::boards;
}

ClassroomChanges ClassroomSlices::applyTo(const MemberCountChanged &event)
{
    // Read before apply() replaces it: if 5 were held and the event leaves 6, the boards compare 5
    // with 6.
    const qint64 previous = m_members.memberCount();
    m_members.apply(event);
    ClassroomChanges changes = ClassroomChange::members;
    if (m_boards.applyMemberCountChange(previous, m_members.memberCount()))
        changes |= ClassroomChange::boards;
    return changes;
}

ClassroomChanges ClassroomSlices::applyTo(const MemberRenamed &event)
{
    m_members.apply(event);
    return ClassroomChange::members;
}

ClassroomChanges ClassroomSlices::applyTo(const FocusChanged &event)
{
    m_members.apply(event);
    return ClassroomChange::members;
}

ClassroomChanges ClassroomSlices::applyTo(const CollaborationChanged &event)
{
    m_boards.apply(event);
    return ClassroomChange::boards;
}

ClassroomChanges ClassroomSlices::applyTo(const QuestionDisplayed &event)
{
    m_questions.apply(event);
    return ClassroomChange::questions;
}

ClassroomChanges ClassroomSlices::applyTo(const QuestionClosed &event)
{
    m_questions.apply(event);
    return ClassroomChange::questions;
}

ClassroomChanges ClassroomSlices::applyTo(const StudentQuestionDisplayed &event)
{
    // A display the questions slice does not take ends here, before the student's id is read.
    if (!m_questions.apply(event))
        return {};
    ClassroomChanges changes = ClassroomChange::questions;
    // The role is tested first, so a student's client adds no name.
    if (m_teacher && m_members.addStudentName(*event.studentClientId))
        changes |= ClassroomChange::members;
    return changes;
}

ClassroomChanges ClassroomSlices::applyTo(const StudentQuestionClosed &event)
{
    return m_questions.apply(event) ? ClassroomChanges(ClassroomChange::questions) : ClassroomChanges();
}

ClassroomChanges ClassroomSlices::applyTo(const ScoreReceived &event)
{
    m_scores.apply(event);
    return ClassroomChange::scores;
}

ClassroomChanges ClassroomSlices::applyTo(const StudentScoreUpdated &event)
{
    m_scores.apply(event);
    return ClassroomChange::scores;
}

ClassroomChanges ClassroomSlices::applyTo(const RoomEnded &event)
{
    m_lesson.apply(event);
    return ClassroomChange::lesson;
}
