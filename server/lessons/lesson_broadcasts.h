#pragma once

#include "lessons/lesson_records.h"

#include <QString>

#include <optional>

namespace server {

// The room channel events of the teacher's lesson commands. The channel's
// lesson events send them; the lessons only name them, as the channel is
// built on the lessons.
class LessonBroadcasts
{
public:
    virtual ~LessonBroadcasts() = default;

    virtual void focusChanged(const QString &roomId, const std::optional<QString> &studentClientId) const = 0;
    virtual void memberRenamed(const QString &roomId, const QString &memberClientId,
                               const QString &displayName) const = 0;
    virtual void questionDisplayed(const QString &roomId, const RoomQuestion &question) const = 0;
    virtual void questionClosed(const QString &roomId) const = 0;
    virtual void studentQuestionDisplayed(const QString &roomId, const StudentQuestion &question) const = 0;
    virtual void scoreSubmitted(const QString &roomId, const ScoreRecord &score) const = 0;
};

} // namespace server
