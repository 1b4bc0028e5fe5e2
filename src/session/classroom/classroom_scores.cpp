#include "session/classroom/classroom_scores.h"

namespace {

// Replaces the entries of the same (student, item) pair in the list by the score, at the end.
void replaceScore(QList<StudentScore> &scores, const StudentScore &score, bool byStudent)
{
    scores.removeIf([&](const StudentScore &held) {
        return held.itemId == score.itemId && (!byStudent || held.studentClientId == score.studentClientId);
    });
    scores.append(score);
}

} // namespace

void apply(ClassroomScores &scores, const RoomJoinedPayload &joined, WhiteboardRole role)
{
    if (role == WhiteboardRole::teacher)
        scores.scores = joined.scores;
    else
        scores.myScores = joined.myScores;
}

void apply(ClassroomScores &scores, const ScoreReceived &event)
{
    replaceScore(scores.myScores, event.score, false);
    scores.scoreNotification = QStringLiteral("得分 %1 分").arg(event.score.score);
}

void apply(ClassroomScores &scores, const StudentScoreUpdated &event)
{
    replaceScore(scores.scores, event.score, true);
}
