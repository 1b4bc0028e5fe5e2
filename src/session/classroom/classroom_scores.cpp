/*
 * Keeps two score lists, the teacher's for all students and a student's own, and the text
 * announcing the latest own score. A join fills the list of the client's role, and later scores go
 * through replaceScore(), which keeps one entry per key. The teacher's commands apply the server's
 * answer themselves instead of waiting for an event.
 */
#include "session/classroom/classroom_scores.h"

#include "session/classroom/classroom_lesson.h"
#include "session/classroom/room_api.h"
#include "wire/records/protocol_level.h"

namespace {

// Replaces the entries of the same (student, item) pair in the list by the score, at the end.
void replaceScore(QList<StudentScore> &scores, const StudentScore &score, bool byStudent)
{
    // Without byStudent the item alone is the key. Given (s1, q1, 80) and (s2, q1, 70), a new (s1,
    // q1, 90) by student leaves s2's 70 followed by s1's 90; without it both old entries go.
    scores.removeIf([&](const StudentScore &held) {
        return held.itemId == score.itemId && (!byStudent || held.studentClientId == score.studentClientId);
    });
    scores.append(score);
}

} // namespace

ScoresSlice::ScoresSlice(ClassroomSliceContext context, const LessonSlice &lesson)
    : ClassroomSlice(std::move(context), ClassroomChange::scores)
    , m_lesson(lesson)
{
}

bool ScoresSlice::supportsScoreboard() const
{
    return m_lesson.offers(protocol_level::lessonTools);
}

bool ScoresSlice::supportsScoreExport() const
{
    return m_lesson.offers(protocol_level::capabilitiesAndExport);
}

void ScoresSlice::apply(const RoomJoinedPayload &joined)
{
    if (isTeacher())
        m_scores = joined.scores;
    else
        m_myScores = joined.myScores;
}

void ScoresSlice::apply(const ScoreReceived &event)
{
    // This list holds one student's scores, so the item is enough as key.
    replaceScore(m_myScores, event.score, false);
    m_scoreNotification = QStringLiteral("得分 %1 分").arg(event.score.score);
}

void ScoresSlice::apply(const StudentScoreUpdated &event)
{
    replaceScore(m_scores, event.score, true);
}

QCoro::Task<StudentScore> ScoresSlice::submitScore(std::optional<QString> comment, QString itemId, int score,
                                                   QString studentClientId)
{
    const QPointer<ScoresSlice> self(this);
    const StudentScore saved = co_await roomApi().submitScore(studentClientId, itemId, score, comment);
    // The caller gets the saved score even if the slice is gone; only the local update is skipped.
    // A StudentScoreUpdated event for the same score does no harm, as it replaces this entry.
    if (isLive(self)) {
        apply(StudentScoreUpdated{saved});
        notify(ClassroomChange::scores);
    }
    co_return saved;
}

QCoro::Task<QList<StudentScore>> ScoresSlice::refreshRoomScores()
{
    const QPointer<ScoresSlice> self(this);
    const QList<StudentScore> scores = co_await roomApi().scores();
    if (isLive(self)) {
        m_scores = scores;
        notify(ClassroomChange::scores);
    }
    co_return scores;
}

QCoro::Task<CsvDownloadResult> ScoresSlice::exportScoresCsv()
{
    co_return co_await roomApi().scoresCsv();
}

void ScoresSlice::dismissScoreNotification()
{
    m_scoreNotification.reset();
    notify(ClassroomChange::scores);
}
