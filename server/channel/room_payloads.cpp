#include "channel/room_payloads.h"

#include "lessons/lesson_json.h"
#include "wire/json/json_write.h"
#include "wire/records/protocol_level.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace server {
namespace {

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

// Level 1 servers send neither "protocol_version" nor "capabilities".
void writeProtocolLevel(json::Writer &writer, const ProtocolLevel &level)
{
    if (level.version < protocol_level::lessonTools)
        return;
    writer.key("protocol_version").value(level.version).key("capabilities").beginArray();
    for (const QString &capability : capabilities(level))
        writer.value(capability);
    writer.endArray();
}

// The students the receiver may know about: all of them for the teacher, itself for a student.
QList<MemberRecord> visibleStudents(const RoomView &view, const ChannelMember &receiver)
{
    if (receiver.role == WhiteboardRole::teacher)
        return view.students;
    QList<MemberRecord> own;
    for (const MemberRecord &student : view.students) {
        if (student.clientId == receiver.clientId)
            own.append(student);
    }
    return own;
}

// The receiver's view of the names: a student its own; the teacher every
// student's, and its own once it has renamed itself.
void writeDisplayNames(json::Writer &writer, const RoomView &view, const QList<MemberRecord> &students,
                       const ChannelMember &receiver)
{
    writer.key("member_display_names").beginObject();
    if (receiver.role == WhiteboardRole::teacher && view.room.teacherDisplayName)
        writer.key(receiver.clientId.toStdString()).value(*view.room.teacherDisplayName);
    for (const MemberRecord &student : students)
        writer.key(student.clientId.toStdString()).value(student.displayName);
    writer.endObject();
}

void writeWhiteboards(json::Writer &writer, const RoomView &view, const QList<MemberRecord> &students)
{
    // clang-format off
    writer.key("agora_whiteboards").beginObject()
        .key("shared_uuid").value(view.room.sharedBoardUuid)
        .key("answer_uuids").beginObject();
    // clang-format on
    for (const MemberRecord &student : students)
        writer.key(student.clientId.toStdString()).value(student.answerBoardUuid);
    writer.endObject().endObject();
}

void writeStudentKeys(json::Writer &writer, const BoardsForMember &boards, const LessonState &lesson,
                      const QString &studentClientId)
{
    writer.key("my_student_question");
    const auto own = std::find_if(
        lesson.studentQuestions.cbegin(), lesson.studentQuestions.cend(),
        [&](const StudentQuestion &question) { return question.studentClientId == studentClientId; });
    if (own != lesson.studentQuestions.cend())
        writeStudentQuestion(writer, *own);
    else
        writer.null();
    writer.key("my_student_whiteboard_pages");
    writeBoardPages(writer, boards.ownAnswerPages);
    QList<ScoreRecord> ownScores;
    std::copy_if(lesson.scores.cbegin(), lesson.scores.cend(), std::back_inserter(ownScores),
                 [&](const ScoreRecord &score) { return score.studentClientId == studentClientId; });
    writer.key("my_scores");
    writeScoreList(writer, ownScores);
}

void writeTeacherKeys(json::Writer &writer, const RoomView &view, const LessonState &lesson)
{
    writer.key("focused_student_client_id");
    if (view.room.focusedStudentClientId)
        writer.value(*view.room.focusedStudentClientId);
    else
        writer.null();
    writer.key("student_questions").beginArray();
    for (const StudentQuestion &question : lesson.studentQuestions)
        writeStudentQuestion(writer, question);
    writer.endArray();
    writer.key("scores");
    writeScoreList(writer, lesson.scores);
}

} // namespace

QByteArray roomJoinedPayload(const RoomView &view, const BoardsForMember &boards, const LessonState &lesson,
                             const ChannelMember &member, int memberCount, const ProtocolLevel &level)
{
    const QList<MemberRecord> students = visibleStudents(view, member);
    json::Writer writer;
    writer.beginObject().key("member_count").value(memberCount).key("current_question");
    writeCurrentQuestion(writer, lesson.currentQuestion);
    writeProtocolLevel(writer, level);
    writeWhiteboards(writer, view, students);
    writeDisplayNames(writer, view, students, member);
    // clang-format off
    writer.key("collaboration_enabled").value(view.room.collaborationEnabled)
        .key("max_whiteboard_pages").value(kMaxWhiteboardPages)
        .key("current_page_index").value(view.room.currentPageIndex)
        .key("pages");
    // clang-format on
    writeBoardPages(writer, boards.lecturePages);
    if (member.role == WhiteboardRole::teacher)
        writeTeacherKeys(writer, view, lesson);
    else
        writeStudentKeys(writer, boards, lesson, member.clientId);
    writer.endObject();
    return writer.toByteArray();
}

QByteArray memberCountChangedPayload(const RoomView &view, int memberCount, const ChannelMember &receiver)
{
    json::Writer writer;
    writer.beginObject().key("member_count").value(memberCount);
    if (receiver.role == WhiteboardRole::teacher)
        writeDisplayNames(writer, view, view.students, receiver);
    writer.endObject();
    return writer.toByteArray();
}

} // namespace server
