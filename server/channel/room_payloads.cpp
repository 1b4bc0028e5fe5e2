/*
 * Builds the JSON payloads of the "room_joined" and "member_count_changed" events, one receiver at
 * a time. The receiver's role decides what goes in: the student list is narrowed first and the
 * board and name lists are built from the result, so those lists hold nobody else's entries in a
 * student's copy. The role then picks one of two key sets cut from the same lesson state. No state
 * is kept between calls; the wire records write the final text.
 */
#include "channel/room_payloads.h"

#include "lessons/score_records.h"
#include "wire/records/protocol_level.h"
#include "wire/records/room_events.h"
#include "wire/records/room_joined.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace server {
namespace {

// Below the capabilities level the list is empty whatever the whiteboard provider. From that level
// on, only the whiteboard entry depends on the provider.
QStringList capabilities(const ProtocolLevel &level)
{
    if (level.version < protocol_level::capabilitiesAndExport)
        return {};
    QStringList offered;
    if (level.whiteboardProvider == WhiteboardProvider::agora)
        offered.append(capability::agoraWhiteboard);
    offered << capability::latexSnapshot << capability::batchQuestion;
    return offered;
}

// The students the receiver may know about: all of them for the teacher, itself for a student.
QList<MemberRecord> visibleStudents(const RoomView &view, const ChannelMember &receiver)
{
    if (receiver.role == WhiteboardRole::teacher)
        return view.students;
    // Stays empty if the view holds no record with the receiver's client id; the board and name
    // lists built from it are then empty as well.
    QList<MemberRecord> own;
    for (const MemberRecord &student : view.students) {
        if (student.clientId == receiver.clientId)
            own.append(student);
    }
    return own;
}

// The receiver's view of the names: a student its own; the teacher every
// student's, and its own once it has renamed itself.
ClientTexts displayNames(const RoomView &view, const QList<MemberRecord> &students, const ChannelMember &receiver)
{
    ClientTexts names;
    if (receiver.role == WhiteboardRole::teacher && view.room.teacherDisplayName)
        names.append({receiver.clientId, *view.room.teacherDisplayName});
    // Adds every student it is given without checking the receiver's role, so callers must pass a
    // list already narrowed for that receiver.
    for (const MemberRecord &student : students)
        names.append({student.clientId, student.displayName});
    return names;
}

ClientTexts answerBoards(const QList<MemberRecord> &students)
{
    ClientTexts boards;
    for (const MemberRecord &student : students)
        boards.append({student.clientId, student.answerBoardUuid});
    return boards;
}

RoomJoinedText::StudentKeys studentKeys(const BoardsForMember &boards, const LessonState &lesson,
                                        const QString &studentClientId)
{
    RoomJoinedText::StudentKeys keys;
    // The first question assigned to this student is taken; with none assigned, myStudentQuestion
    // keeps its default.
    const auto own = std::find_if(
        lesson.studentQuestions.cbegin(), lesson.studentQuestions.cend(),
        [&](const StudentQuestion &question) { return question.studentClientId == studentClientId; });
    if (own != lesson.studentQuestions.cend())
        keys.myStudentQuestion = *own;
    keys.myStudentWhiteboardPages = boards.ownAnswerPages;
    // Filtered before the conversion, so studentScoresOf sees this student's records alone. The
    // teacher's keys put the unfiltered list through the same function.
    QList<ScoreRecord> ownScores;
    std::copy_if(lesson.scores.cbegin(), lesson.scores.cend(), std::back_inserter(ownScores),
                 [&](const ScoreRecord &score) { return score.studentClientId == studentClientId; });
    keys.myScores = studentScoresOf(ownScores);
    return keys;
}

RoomJoinedText::TeacherKeys teacherKeys(const RoomView &view, const LessonState &lesson)
{
    // The values are positional: their order must follow the declaration of TeacherKeys.
    return RoomJoinedText::TeacherKeys{view.room.focusedStudentClientId, lesson.studentQuestions,
                                       studentScoresOf(lesson.scores)};
}

} // namespace

QByteArray roomJoinedPayload(const RoomView &view, const BoardsForMember &boards, const LessonState &lesson,
                             const ChannelMember &member, int memberCount, const ProtocolLevel &level)
{
    const QList<MemberRecord> students = visibleStudents(view, member);
    RoomJoinedText joined;
    joined.memberCount = memberCount;
    joined.currentQuestion = lesson.currentQuestion;
    // Level 1 servers send neither the level nor the capabilities.
    if (level.version >= protocol_level::lessonTools) {
        // A level that reaches lessonTools but not capabilitiesAndExport sets its version together
        // with an empty capability list.
        joined.protocolVersion = level.version;
        joined.capabilities = capabilities(level);
    }
    joined.sharedBoardUuid = view.room.sharedBoardUuid;
    joined.answerBoardUuids = answerBoards(students);
    joined.memberDisplayNames = displayNames(view, students, member);
    joined.collaborationEnabled = view.room.collaborationEnabled;
    joined.maxWhiteboardPages = kMaxWhiteboardPages;
    joined.currentPageIndex = view.room.currentPageIndex;
    joined.pages = boards.lecturePages;
    if (member.role == WhiteboardRole::teacher)
        joined.roleKeys = teacherKeys(view, lesson);
    else
        joined.roleKeys = studentKeys(boards, lesson, member.clientId);
    return joined.toJson();
}

QByteArray memberCountChangedPayload(const RoomView &view, int memberCount, const ChannelMember &receiver)
{
    // Left unset for a student, which differs from an empty list: a teacher without a display name
    // in a room without students gets a list with no entries.
    std::optional<ClientTexts> names;
    if (receiver.role == WhiteboardRole::teacher)
        names = displayNames(view, view.students, receiver);
    return MemberCountChanged::toJson(memberCount, names);
}

} // namespace server
