#pragma once

#include "core/network/api_client.h"
#include "session/classroom/classroom_events.h"
#include "session/classroom/classroom_slice.h"
#include "wire/records/student_score.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class LessonSlice;

// The scores given in the room: every student's for the teacher, a student's
// own with the notice of its latest; the teacher's commands that give, reload
// and export them.
class ScoresSlice : public ClassroomSlice
{
    Q_OBJECT

public:
    ScoresSlice(ClassroomSliceContext context, const LessonSlice &lesson);

    // The teacher's.
    const QList<StudentScore> &scores() const { return m_scores; }
    // A student's.
    const QList<StudentScore> &myScores() const { return m_myScores; }
    const std::optional<QString> &scoreNotification() const { return m_scoreNotification; }
    // From level 2.
    bool supportsScoreboard() const;
    // From level 3: the scoreboard's CSV file.
    bool supportsScoreExport() const;

    void apply(const RoomJoinedPayload &joined);
    // Replaces the student's earlier score of the same item and sets the notice.
    void apply(const ScoreReceived &event);
    // Replaces the earlier score of the same student and item.
    void apply(const StudentScoreUpdated &event);

    // --- The teacher's commands; request failures throw ApiException ---
    // The saved score replaces the earlier one at once.
    QCoro::Task<StudentScore> submitScore(std::optional<QString> comment, QString itemId, int score,
                                          QString studentClientId);
    // Replaces the scores with the server's list.
    QCoro::Task<QList<StudentScore>> refreshRoomScores();
    QCoro::Task<CsvDownloadResult> exportScoresCsv();
    // A student's.
    void dismissScoreNotification();

private:
    const LessonSlice &m_lesson;
    QList<StudentScore> m_scores;
    QList<StudentScore> m_myScores;
    std::optional<QString> m_scoreNotification;
};
