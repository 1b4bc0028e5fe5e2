#pragma once

#include "lessons/lesson_records.h"
#include "time/clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace server {

class LessonRepository;
class QuestionBank;
class RoomRepository;
class RoomService;
struct RoomView;

// A lesson command the rules refuse. A room that is unknown or no longer open
// is refused with RoomRefusal(roomNotFound) instead.
class LessonRefusal : public std::runtime_error
{
public:
    enum class Reason {
        unknownStudent, // a student id that is not a student of the room
        unknownMember, // neither a student of the room nor its teacher
        unknownItem, // not an item of the question bank
        invalidItemId, // empty or overlong
        noStudents, // an assignment to nobody
        emptyDisplayName,
        scoreOutOfRange,
        commentTooLong,
    };

    explicit LessonRefusal(Reason reason);
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

struct ScoreSubmission
{
    QString studentClientId;
    QString itemId;
    qint64 score = 0;
    // Empty counts as none.
    std::optional<QString> comment;
};

// The teacher's lesson commands: focus, names, questions for the room and for
// students, and scores. Identities are checked by the caller (the teacher's
// id) and here (the students named). No HTTP and no SQL here; each accepted
// change is committed in one transaction before it returns, so the caller
// broadcasts only what is stored.
class LessonService
{
public:
    static constexpr int kMinScore = 0;
    static constexpr int kMaxScore = 100;
    static constexpr int kMaxCommentLength = 500;
    static constexpr int kMaxItemIdLength = 128;

    LessonService(RoomService &rooms, RoomRepository &roomRepository, LessonRepository &lessons,
                  const QuestionBank &bank, Clock clock = systemClock());

    // A student of the room, or none to clear the focus.
    void setFocus(const QString &roomId, const std::optional<QString> &studentClientId);
    // Renames a student of the room or the teacher itself (by its own id);
    // returns the name as stored (see cleanedDisplayName).
    QString renameMember(const QString &roomId, const QString &memberClientId, const QString &displayName);

    RoomQuestion displayQuestion(const QString &roomId, const QString &itemId);
    void closeQuestion(const QString &roomId);
    // Assigns the item to every listed student (duplicates once), all or none.
    QList<StudentQuestion> assignQuestion(const QString &roomId, const QStringList &studentClientIds,
                                          const QString &itemId);

    // Stores the score, replacing the student's earlier score for the item.
    ScoreRecord submitScore(const QString &roomId, const ScoreSubmission &submission);

    // Reads, also of ended rooms.
    QList<ScoreRecord> scores(const QString &roomId) const;
    std::optional<RoomQuestion> currentQuestion(const QString &roomId) const;
    LessonState lessonState(const QString &roomId) const;

private:
    QByteArray itemSnapshot(const QString &itemId) const;

    RoomService &m_rooms;
    RoomRepository &m_roomRepository;
    LessonRepository &m_lessons;
    const QuestionBank &m_bank;
    Clock m_clock;
};

} // namespace server
