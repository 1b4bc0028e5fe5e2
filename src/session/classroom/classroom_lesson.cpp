#include "session/classroom/classroom_lesson.h"

#include "wire/records/health_info.h"
#include "wire/records/room_records.h"

namespace {

const QString kAgoraWhiteboard = QStringLiteral("agora_whiteboard");
const QString kLatexSnapshot = QStringLiteral("latex_snapshot");
const QString kBatchQuestion = QStringLiteral("batch_question");
constexpr qint64 kCollaborationHintThreshold = 5;
// The protocol levels: 2 brought the lesson's tools, 3 the CSV export and the
// capabilities (interactive whiteboard, batch questions).
constexpr int kLessonToolsLevel = 2;
constexpr int kScoreExportLevel = 3;
constexpr int kCapabilitiesLevel = 3;

} // namespace

bool ClassroomLesson::useAgoraWhiteboard() const
{
    return protocolVersion >= kCapabilitiesLevel && capabilities.contains(kAgoraWhiteboard);
}

bool ClassroomLesson::supportsBatchQuestion() const
{
    return protocolVersion >= kCapabilitiesLevel && capabilities.contains(kBatchQuestion);
}

bool ClassroomLesson::supportsDualTrack() const
{
    return protocolVersion >= kLessonToolsLevel;
}

bool ClassroomLesson::supportsPatrol() const
{
    return protocolVersion >= kLessonToolsLevel;
}

bool ClassroomLesson::supportsScoreboard() const
{
    return protocolVersion >= kLessonToolsLevel;
}

bool ClassroomLesson::supportsScoreExport() const
{
    return protocolVersion >= kScoreExportLevel;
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
    if (health.protocolVersion < 3) {
        lesson.serverOutdated = true;
        return;
    }
    lesson.protocolVersion = health.protocolVersion;
    if (health.usesAgoraWhiteboard())
        lesson.capabilities.unite({kAgoraWhiteboard, kLatexSnapshot, kBatchQuestion});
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
