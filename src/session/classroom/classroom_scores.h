#pragma once

#include "session/classroom/classroom_events.h"
#include "wire/records/student_score.h"
#include "wire/records/whiteboard_role.h"

#include <QList>
#include <QString>

#include <optional>

// The scores given in the room: every student's for the teacher, a student's
// own with the notice of its latest. Changed only by the apply functions below.
struct ClassroomScores
{
    QList<StudentScore> scores; // the teacher's
    QList<StudentScore> myScores; // a student's
    std::optional<QString> scoreNotification;
};

void apply(ClassroomScores &scores, const RoomJoinedPayload &joined, WhiteboardRole role);
// Replaces the student's earlier score of the same item and sets the notice.
void apply(ClassroomScores &scores, const ScoreReceived &event);
// Replaces the earlier score of the same student and item.
void apply(ClassroomScores &scores, const StudentScoreUpdated &event);
