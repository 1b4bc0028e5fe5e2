/*
 * Keeps the member count, the display names and the teacher's focus, which the apply() overloads
 * fill from joins, snapshots and room events. The member list is not stored: memberList() rebuilds
 * it on every call from the questions, boards and scores slices, and studentMembers() filters that
 * result. The two commands await the server and notify once the local state is up to date.
 */
#include "session/classroom/classroom_members.h"

#include "session/classroom/classroom_boards.h"
#include "session/classroom/classroom_lesson.h"
#include "session/classroom/classroom_questions.h"
#include "session/classroom/classroom_scores.h"
#include "session/classroom/room_api.h"
#include "wire/records/protocol_level.h"
#include "wire/records/room_records.h"

#include <QSet>

// The other slices are held by reference and must outlive this one. The questions and scores flags
// stand beside the slice's own because the member list and the focused question are read from
// there.
MembersSlice::MembersSlice(ClassroomSliceContext context, qint64 memberCount, const LessonSlice &lesson,
                           const QuestionsSlice &questions, const ScoresSlice &scores, BoardsSlice &boards)
    : ClassroomSlice(std::move(context), ClassroomChange::members, ClassroomChange::questions | ClassroomChange::scores)
    , m_lesson(lesson)
    , m_questions(questions)
    , m_scores(scores)
    , m_boards(boards)
    , m_memberCount(memberCount)
{
}

bool MembersSlice::supportsPatrol() const
{
    return m_lesson.offers(protocol_level::lessonTools);
}

bool MembersSlice::patrolling() const
{
    return supportsPatrol() && m_focusedStudentClientId.has_value();
}

std::optional<QuestionSnapshot> MembersSlice::focusedStudentQuestion() const
{
    if (!m_focusedStudentClientId)
        return std::nullopt;
    const QMap<QString, QuestionSnapshot> &questions = m_questions.studentQuestions();
    const auto it = questions.constFind(*m_focusedStudentClientId);
    if (it == questions.cend())
        return std::nullopt;
    return *it;
}

QList<RoomMemberInfo> MembersSlice::memberList() const
{
    const QStringList studentIds = m_questions.studentQuestions().keys() + m_boards.knownStudentIds();
    // A set, so a student scored on several items counts once.
    QSet<QString> scored;
    for (const StudentScore &score : m_scores.scores())
        scored.insert(score.studentClientId);
    return buildMemberList(studentIds, m_displayNames, isTeacher(), m_memberCount, scored, clientId(), role());
}

QList<RoomMemberInfo> MembersSlice::studentMembers() const
{
    QList<RoomMemberInfo> students;
    for (const RoomMemberInfo &member : memberList()) {
        if (!member.isTeacher && member.clientId)
            students.append(member);
    }
    return students;
}

// Fields absent from the join keep their current values.
void MembersSlice::apply(const RoomJoinedPayload &joined)
{
    if (joined.memberCount)
        m_memberCount = *joined.memberCount;
    if (joined.memberDisplayNames)
        m_displayNames = *joined.memberDisplayNames;
    // Going through FocusChanged sets the focused id and the patrol view together.
    if (isTeacher() && joined.focusedStudentClientId)
        apply(FocusChanged{joined.focusedStudentClientId});
}

void MembersSlice::apply(const RoomSnapshot &snapshot)
{
    m_memberCount = snapshot.memberCount;
}

void MembersSlice::apply(const MemberCountChanged &event)
{
    if (event.memberCount)
        m_memberCount = *event.memberCount;
    // A replacement, not a merge: names missing from the event are dropped, placeholders from
    // addStudentName() included.
    if (isTeacher() && event.memberDisplayNames)
        m_displayNames = *event.memberDisplayNames;
}

void MembersSlice::apply(const MemberRenamed &event)
{
    m_displayNames.insert(event.clientId, event.displayName);
}

void MembersSlice::apply(const FocusChanged &event)
{
    // The view is derived from the id, so the two cannot disagree.
    m_patrolView = event.studentClientId ? TeacherPatrolView::student : TeacherPatrolView::shared;
    m_focusedStudentClientId = event.studentClientId;
}

bool MembersSlice::addStudentName(const QString &studentClientId)
{
    // The contains() test keeps the placeholder from overwriting a real name. For a new id the
    // first call returns true and a second false; a later MemberRenamed replaces the placeholder.
    if (studentClientId == clientId() || m_displayNames.contains(studentClientId))
        return false;
    m_displayNames.insert(studentClientId, QStringLiteral("学生"));
    return true;
}

QCoro::Task<> MembersSlice::focusStudent(std::optional<QString> studentClientId)
{
    const QPointer<MembersSlice> self(this);
    // Set before the request, so the getters already answer for the new student while it is
    // awaited. Below the patrol level this local change is all that happens.
    apply(FocusChanged{studentClientId});
    if (supportsPatrol()) {
        co_await roomApi().setFocusedStudent(studentClientId);
        // The slice may be gone after an await, so no member may be touched before this check.
        if (!isLive(self))
            co_return;
        if (studentClientId && !m_boards.useAgoraWhiteboard()) {
            co_await m_boards.loadStudentWhiteboardPage(*studentClientId);
            if (!isLive(self))
                co_return;
        }
    }
    notify(ClassroomChange::members);
}

QCoro::Task<> MembersSlice::updateMemberNickname(QString displayName, QString memberClientId)
{
    const QPointer<MembersSlice> self(this);
    // renameMember() takes the id first, the reverse of this method's order; both are QString, so
    // a swap would still compile.
    co_await roomApi().renameMember(memberClientId, displayName);
    if (!isLive(self))
        co_return;
    apply(MemberRenamed{memberClientId, displayName});
    notify(ClassroomChange::members);
}
