#pragma once

#include "session/classroom/classroom_events.h"
#include "session/classroom/classroom_slice.h"
#include "session/classroom/room_member_list.h"
#include "wire/records/question_snapshot.h"

#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class BoardsSlice;
class LessonSlice;
class QuestionsSlice;
class ScoresSlice;
struct RoomSnapshot;

enum class TeacherPatrolView { shared, student };

// Who is in the room and whom the teacher looks at: the member count, the
// names the room knows, the teacher's focused student and patrol view, the
// member list built from every student the room has shown, and the teacher's
// commands that focus and rename members.
class MembersSlice : public ClassroomSlice
{
    Q_OBJECT

public:
    // Reads the other slices for the member list and the focused student's
    // question, and loads that student's answer board through the boards.
    MembersSlice(ClassroomSliceContext context, qint64 memberCount, const LessonSlice &lesson,
                 const QuestionsSlice &questions, const ScoresSlice &scores, BoardsSlice &boards);

    qint64 memberCount() const { return m_memberCount; }
    // By client id.
    const QMap<QString, QString> &memberDisplayNames() const { return m_displayNames; }
    // The teacher's.
    const std::optional<QString> &focusedStudentClientId() const { return m_focusedStudentClientId; }
    TeacherPatrolView patrolView() const { return m_patrolView; }
    // From level 2: the teacher focuses students, patrols their answer boards
    // and renames them.
    bool supportsPatrol() const;
    // The teacher patrols a student: the level offers it and a student is focused.
    bool patrolling() const;
    // The question assigned to the focused student, if any.
    std::optional<QuestionSnapshot> focusedStudentQuestion() const;
    // The teacher's member list; empty for a student.
    QList<RoomMemberInfo> memberList() const;
    // Its rows of students known by id.
    QList<RoomMemberInfo> studentMembers() const;

    void apply(const RoomJoinedPayload &joined);
    void apply(const RoomSnapshot &snapshot);
    // The names are the teacher's to replace.
    void apply(const MemberCountChanged &event);
    void apply(const MemberRenamed &event);
    // A join without focus keeps the current one.
    void apply(const FocusChanged &event);
    // Names a student the room has not named yet "学生"; returns whether it
    // was new. This client is never named so.
    bool addStudentName(const QString &studentClientId);

    // --- The teacher's commands; request failures throw ApiException ---
    // An absent id returns to the shared board.
    QCoro::Task<> focusStudent(std::optional<QString> studentClientId);
    QCoro::Task<> updateMemberNickname(QString displayName, QString memberClientId);

private:
    const LessonSlice &m_lesson;
    const QuestionsSlice &m_questions;
    const ScoresSlice &m_scores;
    BoardsSlice &m_boards;
    qint64 m_memberCount;
    QMap<QString, QString> m_displayNames;
    std::optional<QString> m_focusedStudentClientId;
    TeacherPatrolView m_patrolView = TeacherPatrolView::shared;
};
