#pragma once

#include "session/classroom/classroom_events.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/question_snapshot.h"
#include "wire/records/whiteboard_role.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

struct HealthInfo;
struct RoomSnapshot;

enum class TeacherPatrolView { shared, student };

// Where the lesson stands: the question shown, collaboration, the teacher's
// focus, the assigned questions and the server's protocol level. Changed only
// by the apply functions below, which touch nothing else.
struct ClassroomLesson
{
    bool roomEnded = false;
    bool collaborationEnabled = false;
    qint64 maxWhiteboardPages = 10;
    std::optional<QString> collaborationHint; // the teacher's
    std::optional<QuestionSnapshot> currentQuestion;
    int protocolVersion = 1;
    QSet<QString> capabilities;
    bool serverOutdated = false;
    AgoraWhiteboardsSummary agoraWhiteboards;
    std::optional<QuestionSnapshot> myStudentQuestion; // a student's
    QMap<QString, QuestionSnapshot> studentQuestions; // the teacher's, by student
    std::optional<QString> focusedStudentClientId; // the teacher's
    TeacherPatrolView patrolView = TeacherPatrolView::shared;

    // What the server's protocol level offers the screens.
    bool useAgoraWhiteboard() const;
    bool supportsBatchQuestion() const;
    // From level 2: the student's lecture and answer tracks side by side.
    bool supportsDualTrack() const;
    // From level 2: the teacher focuses students, patrols their answer boards
    // and renames them.
    bool supportsPatrol() const;
    // From level 2.
    bool supportsScoreboard() const;
    // From level 3: the scoreboard's CSV file.
    bool supportsScoreExport() const;
    // The teacher patrols a student: the level offers it and a student is focused.
    bool patrolling() const;
};

void apply(ClassroomLesson &lesson, const RoomJoinedPayload &joined, WhiteboardRole role);
// A server below level 3 is outdated; from level 3 its whiteboard provider adds capabilities.
void apply(ClassroomLesson &lesson, const HealthInfo &health);
void apply(ClassroomLesson &lesson, const RoomSnapshot &snapshot);
void apply(ClassroomLesson &lesson, const CollaborationChanged &event);
void apply(ClassroomLesson &lesson, const QuestionDisplayed &event);
void apply(ClassroomLesson &lesson, const QuestionClosed &event);
// Returns whether the lesson changed: the teacher ignores an event without a student.
bool apply(ClassroomLesson &lesson, const StudentQuestionDisplayed &event, WhiteboardRole role);
bool apply(ClassroomLesson &lesson, const StudentQuestionClosed &event, WhiteboardRole role);
void apply(ClassroomLesson &lesson, const FocusChanged &event);
void apply(ClassroomLesson &lesson, const RoomEnded &event);
// The teacher's hint when the room grows past five members while collaboration
// is on. Returns whether the hint was set.
bool applyMemberCountChange(ClassroomLesson &lesson, qint64 previous, qint64 current);
