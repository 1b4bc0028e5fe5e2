#pragma once

#include "lessons/lesson_broadcasts.h"

namespace server {

class RoomBroadcaster;

// The room channel events of the teacher's lesson commands, each sent to its
// audience: questions for the room to everyone, a student's question to that
// student and the teacher, a score to that student ("score_received") and the
// teacher ("student_score_updated"), a new name to the teacher and the renamed
// member, the focus to the teacher only.
class LessonEvents : public LessonBroadcasts
{
public:
    explicit LessonEvents(const RoomBroadcaster &broadcaster);

    void focusChanged(const QString &roomId, const std::optional<QString> &studentClientId) const override;
    void memberRenamed(const QString &roomId, const QString &memberClientId, const QString &displayName) const override;
    void questionDisplayed(const QString &roomId, const RoomQuestion &question) const override;
    void questionClosed(const QString &roomId) const override;
    void studentQuestionDisplayed(const QString &roomId, const StudentQuestion &question) const override;
    void scoreSubmitted(const QString &roomId, const ScoreRecord &score) const override;

private:
    const RoomBroadcaster &m_broadcaster;
};

} // namespace server
