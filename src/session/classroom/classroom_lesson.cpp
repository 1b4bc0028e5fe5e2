#include "session/classroom/classroom_lesson.h"

#include "wire/records/health_info.h"
#include "wire/records/protocol_level.h"
#include "wire/records/room_records.h"

namespace {

constexpr qint64 kCollaborationHintThreshold = 5;

} // namespace

bool ClassroomLesson::useAgoraWhiteboard() const
{
    return protocolVersion >= protocol_level::capabilitiesAndExport
        && capabilities.contains(capability::agoraWhiteboard);
}

bool ClassroomLesson::supportsBatchQuestion() const
{
    return protocolVersion >= protocol_level::capabilitiesAndExport && capabilities.contains(capability::batchQuestion);
}

bool ClassroomLesson::supportsDualTrack() const
{
    return protocolVersion >= protocol_level::lessonTools;
}

bool ClassroomLesson::supportsPatrol() const
{
    return protocolVersion >= protocol_level::lessonTools;
}

bool ClassroomLesson::supportsScoreboard() const
{
    return protocolVersion >= protocol_level::lessonTools;
}

bool ClassroomLesson::supportsScoreExport() const
{
    return protocolVersion >= protocol_level::capabilitiesAndExport;
}

bool ClassroomLesson::patrolling() const
{
    return supportsPatrol() && focusedStudentClientId.has_value();
}

void apply(ClassroomLesson &lesson, const RoomJoinedPayload &joined, WhiteboardRole role)
{
    lesson.currentQuestion = joined.currentQuestion;
    if (joined.protocolVersion)
        lesson.protocolVersion = *joined.protocolVersion;
    if (joined.capabilities)
        lesson.capabilities = *joined.capabilities;
    if (lesson.protocolVersion < 2)
        lesson.serverOutdated = true;
    if (joined.agoraWhiteboards)
        lesson.agoraWhiteboards = *joined.agoraWhiteboards;
    if (role == WhiteboardRole::teacher) {
        // A join without focus keeps the current one.
        if (joined.focusedStudentClientId)
            apply(lesson, FocusChanged{joined.focusedStudentClientId});
        lesson.studentQuestions = joined.studentQuestions;
    } else {
        lesson.myStudentQuestion = joined.myStudentQuestion;
    }
    lesson.collaborationEnabled = joined.collaborationEnabled;
    lesson.maxWhiteboardPages = joined.maxWhiteboardPages;
}

void apply(ClassroomLesson &lesson, const HealthInfo &health)
{
    if (health.protocolVersion < protocol_level::capabilitiesAndExport) {
        lesson.serverOutdated = true;
        return;
    }
    lesson.protocolVersion = health.protocolVersion;
    if (health.usesAgoraWhiteboard())
        lesson.capabilities.unite({capability::agoraWhiteboard, capability::latexSnapshot, capability::batchQuestion});
}

void apply(ClassroomLesson &lesson, const RoomSnapshot &snapshot)
{
    lesson.currentQuestion = snapshot.currentQuestion;
    lesson.collaborationEnabled = snapshot.collaborationEnabled;
    lesson.maxWhiteboardPages = snapshot.maxPages;
}

void apply(ClassroomLesson &lesson, const CollaborationChanged &event)
{
    lesson.collaborationEnabled = event.enabled;
}

void apply(ClassroomLesson &lesson, const QuestionDisplayed &event)
{
    lesson.currentQuestion = event.question;
}

void apply(ClassroomLesson &lesson, const QuestionClosed &)
{
    lesson.currentQuestion.reset();
}

bool apply(ClassroomLesson &lesson, const StudentQuestionDisplayed &event, WhiteboardRole role)
{
    if (role != WhiteboardRole::teacher) {
        lesson.myStudentQuestion = event.question;
        return true;
    }
    if (!event.studentClientId)
        return false;
    lesson.studentQuestions.insert(*event.studentClientId, event.question);
    return true;
}

bool apply(ClassroomLesson &lesson, const StudentQuestionClosed &event, WhiteboardRole role)
{
    if (role != WhiteboardRole::teacher) {
        lesson.myStudentQuestion.reset();
        return true;
    }
    return event.studentClientId && lesson.studentQuestions.remove(*event.studentClientId) > 0;
}

void apply(ClassroomLesson &lesson, const FocusChanged &event)
{
    lesson.patrolView = event.studentClientId ? TeacherPatrolView::student : TeacherPatrolView::shared;
    lesson.focusedStudentClientId = event.studentClientId;
}

void apply(ClassroomLesson &lesson, const RoomEnded &)
{
    lesson.roomEnded = true;
}

bool applyMemberCountChange(ClassroomLesson &lesson, qint64 previous, qint64 current)
{
    if (!lesson.collaborationEnabled || previous > kCollaborationHintThreshold
        || current <= kCollaborationHintThreshold)
        return false;
    lesson.collaborationHint = QStringLiteral("在线人数已超过 5 人，协作书写仍保持开启");
    return true;
}
