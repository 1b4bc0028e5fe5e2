/*
 * Turns the outcome of a lesson command into room channel events: each method builds a payload,
 * pairs it with its wire type and hands it to RoomBroadcaster::send with the audience that may see
 * it. Nothing is kept or repeated here, so a member without an open channel at that moment gets
 * nothing from this class. Only a reference to the broadcaster is held, which therefore has to
 * outlive this object.
 */
#include "channel/lesson_events.h"

#include "channel/room_broadcaster.h"
#include "lessons/score_records.h"
#include "wire/records/room_events.h"
#include "wire/records/wire_types.h"

namespace server {

LessonEvents::LessonEvents(const RoomBroadcaster &broadcaster)
    : m_broadcaster(broadcaster)
{
}

void LessonEvents::focusChanged(const QString &roomId, const std::optional<QString> &studentClientId) const
{
    // Sent without a focused student too: the empty optional goes into the payload like an id.
    m_broadcaster.send(roomId, Audience::teacher(),
                       ServerEvent{wire_types::focusChanged, FocusChanged{studentClientId}.toJson()});
}

void LessonEvents::memberRenamed(const QString &roomId, const QString &memberClientId, const QString &displayName) const
{
    // For the teacher's own id this reaches the teacher alone: no student has that id.
    m_broadcaster.send(roomId, Audience::studentAndTeacher(memberClientId),
                       ServerEvent{wire_types::memberRenamed, MemberRenamed{memberClientId, displayName}.toJson()});
}

void LessonEvents::questionDisplayed(const QString &roomId, const RoomQuestion &question) const
{
    m_broadcaster.send(roomId, Audience::everyone(),
                       ServerEvent{wire_types::questionDisplayed, question.displayedJson()});
}

void LessonEvents::questionClosed(const QString &roomId) const
{
    m_broadcaster.send(roomId, Audience::everyone(), ServerEvent{wire_types::questionClosed});
}

void LessonEvents::studentQuestionDisplayed(const QString &roomId, const StudentQuestion &question) const
{
    m_broadcaster.send(roomId, Audience::studentAndTeacher(question.studentClientId),
                       ServerEvent{wire_types::studentQuestionDisplayed, question.toJson()});
}

void LessonEvents::scoreSubmitted(const QString &roomId, const ScoreRecord &score) const
{
    // Built once for both events. Their types differ, so each send still writes a frame of its own
    // around these bytes.
    const QByteArray payload = studentScoreOf(score).toJson();
    m_broadcaster.send(roomId, Audience::student(score.studentClientId),
                       ServerEvent{wire_types::scoreReceived, payload});
    m_broadcaster.send(roomId, Audience::teacher(), ServerEvent{wire_types::studentScoreUpdated, payload});
}

} // namespace server
