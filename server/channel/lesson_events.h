#pragma once

#include "lessons/lesson_records.h"

#include <QString>

#include <optional>

namespace server {

class RoomBroadcaster;

// The room channel events of the teacher's lesson commands, each sent to its
// audience: questions for the room to everyone, a student's question to that
// student and the teacher, a score to that student ("score_received") and the
// teacher ("student_score_updated"), a new name to the teacher and the renamed
// member, the focus to the teacher only.
class LessonEvents
{
public:
    explicit LessonEvents(const RoomBroadcaster &broadcaster);

    void focusChanged(const QString &roomId, const std::optional<QString> &studentClientId) const;
    void memberRenamed(const QString &roomId, const QString &memberClientId, const QString &displayName) const;
    void questionDisplayed(const QString &roomId, const RoomQuestion &question) const;
    void questionClosed(const QString &roomId) const;
    void studentQuestionDisplayed(const QString &roomId, const StudentQuestion &question) const;
    void scoreSubmitted(const QString &roomId, const ScoreRecord &score) const;

private:
    const RoomBroadcaster &m_broadcaster;
};

} // namespace server
