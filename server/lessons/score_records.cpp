/*
 * Converts stored scores to the form that is sent, keeping their order and turning the millisecond
 * time into a UTC date and time.
 */
#include "lessons/score_records.h"

#include <QDateTime>

namespace server {

StudentScore studentScoreOf(const ScoreRecord &score)
{
    // The values are positional: here the time precedes the stem preview, the reverse of
    // ScoreRecord.
    return StudentScore{score.studentClientId,
                        score.itemId,
                        score.score,
                        score.comment,
                        QDateTime::fromMSecsSinceEpoch(score.scoredAt, Qt::UTC),
                        score.stemPreview};
}

QList<StudentScore> studentScoresOf(const QList<ScoreRecord> &scores)
{
    QList<StudentScore> sent;
    sent.reserve(scores.size());
    for (const ScoreRecord &score : scores)
        sent.append(studentScoreOf(score));
    return sent;
}

} // namespace server
