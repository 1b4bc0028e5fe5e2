/*
 * Applies the rules of the lesson commands between the caller and storage. A command first opens
 * the room view, which refuses a room that is not open, then checks its input, and only then
 * writes inside the room repository's transaction. Refusals are thrown before that transaction
 * starts, so a refused command changes nothing. Commands that build a record return the same
 * values they stored, ready for broadcasting. The plain reads go straight to the lesson repository
 * without opening the room.
 */
#include "lessons/lesson_service.h"

#include "lessons/lesson_repository.h"
#include "questions/question_bank.h"
#include "rooms/display_name.h"
#include "rooms/room_repository.h"
#include "rooms/room_service.h"
#include "rooms/secrets.h"

#include <algorithm>

namespace server {
namespace {

// Without a default label the compiler can warn when a new reason has no text here; the return
// after the switch covers a value outside the enumerators.
const char *refusalText(LessonRefusal::Reason reason)
{
    switch (reason) {
    case LessonRefusal::Reason::unknownStudent:
        return "unknown student";
    case LessonRefusal::Reason::unknownMember:
        return "unknown member";
    case LessonRefusal::Reason::unknownItem:
        return "unknown item";
    case LessonRefusal::Reason::invalidItemId:
        return "invalid item id";
    case LessonRefusal::Reason::noStudents:
        return "no students";
    case LessonRefusal::Reason::emptyDisplayName:
        return "empty display name";
    case LessonRefusal::Reason::scoreOutOfRange:
        return "score out of range";
    case LessonRefusal::Reason::commentTooLong:
        return "comment too long";
    }
    return "refused";
}

bool isStudentOf(const RoomView &view, const QString &clientId)
{
    return std::any_of(view.students.cbegin(), view.students.cend(),
                       [&](const MemberRecord &student) { return student.clientId == clientId; });
}

// The room keeps only a hash of the teacher's id, so the id is matched against that hash instead
// of compared directly. A room without a stored hash has no teacher to match, and the first
// operand keeps the empty optional from being dereferenced.
bool isTeacherOf(const RoomView &view, const QString &clientId)
{
    return view.room.teacherClientIdHash && secrets::matchesHash(clientId, *view.room.teacherClientIdHash);
}

// The length is in UTF-16 units, unlike that of comments: 128 units pass, 129 are refused.
void checkItemId(const QString &itemId)
{
    if (itemId.isEmpty() || itemId.size() > LessonService::kMaxItemIdLength)
        throw LessonRefusal(LessonRefusal::Reason::invalidItemId);
}

// The comment to store: trimmed, none when empty.
std::optional<QString> checkedComment(const std::optional<QString> &comment)
{
    if (!comment)
        return std::nullopt;
    // Trimming comes before the length check, so surrounding blanks don't count: 500 letters with
    // ten trailing spaces are accepted.
    const QString trimmed = comment->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Counted in characters, not UTF-16 units.
    if (trimmed.toUcs4().size() > LessonService::kMaxCommentLength)
        throw LessonRefusal(LessonRefusal::Reason::commentTooLong);
    return trimmed;
}

// Keeps the first occurrence of each id and the order of the list: b, a, b becomes b, a.
QStringList withoutDuplicates(const QStringList &ids)
{
    QStringList unique;
    for (const QString &id : ids) {
        if (!unique.contains(id))
            unique.append(id);
    }
    return unique;
}

} // namespace

LessonRefusal::LessonRefusal(Reason reason)
    : std::runtime_error(refusalText(reason))
    , m_reason(reason)
{
}

LessonService::LessonService(RoomService &rooms, RoomRepository &roomRepository, LessonRepository &lessons,
                             const QuestionBank &bank, Clock clock)
    : m_rooms(rooms)
    , m_roomRepository(roomRepository)
    , m_lessons(lessons)
    , m_bank(bank)
    , m_clock(std::move(clock))
{
}

void LessonService::setFocus(const QString &roomId, const std::optional<QString> &studentClientId)
{
    const RoomView view = m_rooms.openRoomView(roomId);
    // An absent id skips the check and is passed on as it is, which clears the focus.
    if (studentClientId && !isStudentOf(view, *studentClientId))
        throw LessonRefusal(LessonRefusal::Reason::unknownStudent);
    m_roomRepository.transaction([&] { m_roomRepository.setFocusedStudent(roomId, studentClientId); });
}

QString LessonService::renameMember(const QString &roomId, const QString &memberClientId, const QString &displayName)
{
    const RoomView view = m_rooms.openRoomView(roomId);
    // Decided once and used twice: to accept an id that is not a student's, and to choose which
    // name is written below.
    const bool isTeacher = isTeacherOf(view, memberClientId);
    if (!isTeacher && !isStudentOf(view, memberClientId))
        throw LessonRefusal(LessonRefusal::Reason::unknownMember);
    const std::optional<QString> cleaned = cleanedDisplayName(displayName);
    if (!cleaned)
        throw LessonRefusal(LessonRefusal::Reason::emptyDisplayName);
    m_roomRepository.transaction([&] {
        if (isTeacher)
            m_roomRepository.setTeacherDisplayName(roomId, *cleaned);
        else
            m_roomRepository.setStudentDisplayName(roomId, memberClientId, *cleaned);
    });
    return *cleaned;
}

RoomQuestion LessonService::displayQuestion(const QString &roomId, const QString &itemId)
{
    // Called for its refusal alone; the view itself is not needed.
    m_rooms.openRoomView(roomId);
    const RoomQuestion question{itemId, itemSnapshot(itemId), true};
    const qint64 now = m_clock();
    m_roomRepository.transaction([&] { m_lessons.storeRoomQuestion(roomId, question, now); });
    return question;
}

void LessonService::closeQuestion(const QString &roomId)
{
    m_rooms.openRoomView(roomId);
    m_roomRepository.transaction([&] { m_lessons.hideRoomQuestion(roomId); });
}

QList<StudentQuestion> LessonService::assignQuestion(const QString &roomId, const QStringList &studentClientIds,
                                                     const QString &itemId)
{
    const RoomView view = m_rooms.openRoomView(roomId);
    const QStringList students = withoutDuplicates(studentClientIds);
    if (students.isEmpty())
        throw LessonRefusal(LessonRefusal::Reason::noStudents);
    // Every student is checked before anything is written, so one unknown id refuses the whole
    // assignment.
    for (const QString &student : students) {
        if (!isStudentOf(view, student))
            throw LessonRefusal(LessonRefusal::Reason::unknownStudent);
    }
    const QByteArray snapshot = itemSnapshot(itemId);
    QList<StudentQuestion> assigned;
    for (const QString &student : students)
        assigned.append(StudentQuestion{student, itemId, snapshot});
    // One time for the whole batch; the repository's insertion order then keeps the students in
    // the order listed.
    const qint64 now = m_clock();
    m_roomRepository.transaction([&] {
        for (const StudentQuestion &question : assigned)
            m_lessons.storeStudentQuestion(roomId, question, now);
    });
    return assigned;
}

ScoreRecord LessonService::submitScore(const QString &roomId, const ScoreSubmission &submission)
{
    const RoomView view = m_rooms.openRoomView(roomId);
    if (!isStudentOf(view, submission.studentClientId))
        throw LessonRefusal(LessonRefusal::Reason::unknownStudent);
    checkItemId(submission.itemId);
    // Checked while still 64 bits wide. Narrowed first, 4294967396 would typically become 100 and
    // pass; after the check the conversion to int loses nothing.
    if (submission.score < kMinScore || submission.score > kMaxScore)
        throw LessonRefusal(LessonRefusal::Reason::scoreOutOfRange);
    // Items no longer in the bank can still be scored; they have no preview.
    const ScoreRecord score{submission.studentClientId,
                            submission.itemId,
                            int(submission.score),
                            checkedComment(submission.comment),
                            m_bank.stemPreview(submission.itemId),
                            m_clock()};
    m_roomRepository.transaction([&] { m_lessons.storeScore(roomId, score); });
    return score;
}

QList<ScoreRecord> LessonService::scores(const QString &roomId) const
{
    return m_lessons.scores(roomId);
}

// May return a closed question, so callers must look at isVisible before treating it as shown.
std::optional<RoomQuestion> LessonService::currentQuestion(const QString &roomId) const
{
    return m_lessons.roomQuestion(roomId);
}

LessonState LessonService::lessonState(const QString &roomId) const
{
    return LessonState{m_lessons.roomQuestion(roomId), m_lessons.studentQuestions(roomId), m_lessons.scores(roomId)};
}

// Tells a malformed id (invalidItemId) from a well-formed one that the bank doesn't have
// (unknownItem). The returned copy is what gets stored with the question, so later reads don't
// consult the bank.
QByteArray LessonService::itemSnapshot(const QString &itemId) const
{
    checkItemId(itemId);
    std::optional<QByteArray> snapshot = m_bank.snapshotJson(itemId);
    if (!snapshot)
        throw LessonRefusal(LessonRefusal::Reason::unknownItem);
    return *snapshot;
}

} // namespace server
