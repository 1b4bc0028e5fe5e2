#include "channel/room_payloads.h"

#include "core/models/json_write.h"

#include <QStringList>

namespace server {
namespace {

QStringList capabilities(const ProtocolLevel &level)
{
    if (level.version < 3)
        return {};
    QStringList offered;
    if (level.whiteboardProvider == WhiteboardProvider::agora)
        offered.append(QStringLiteral("agora_whiteboard"));
    offered << QStringLiteral("latex_snapshot") << QStringLiteral("batch_question");
    return offered;
}

// Level 1 servers send neither "protocol_version" nor "capabilities".
void writeProtocolLevel(json::Writer &writer, const ProtocolLevel &level)
{
    if (level.version < 2)
        return;
    writer.key("protocol_version").value(level.version).key("capabilities").beginArray();
    for (const QString &capability : capabilities(level))
        writer.value(capability);
    writer.endArray();
}

// The students the receiver may know about: all of them for the teacher, itself for a student.
QList<MemberRecord> visibleStudents(const RoomView &view, const ChannelMember &receiver)
{
    if (receiver.role == MemberRole::teacher)
        return view.students;
    QList<MemberRecord> own;
    for (const MemberRecord &student : view.students) {
        if (student.clientId == receiver.clientId)
            own.append(student);
    }
    return own;
}

void writeDisplayNames(json::Writer &writer, const QList<MemberRecord> &students)
{
    writer.key("member_display_names").beginObject();
    for (const MemberRecord &student : students)
        writer.key(student.clientId.toStdString()).value(student.displayName);
    writer.endObject();
}

void writeWhiteboards(json::Writer &writer, const RoomView &view, const QList<MemberRecord> &students)
{
    writer.key("agora_whiteboards").beginObject()
        .key("shared_uuid").value(view.room.sharedBoardUuid)
        .key("answer_uuids").beginObject();
    for (const MemberRecord &student : students)
        writer.key(student.clientId.toStdString()).value(student.answerBoardUuid);
    writer.endObject().endObject();
}

void writeEmptyList(json::Writer &writer, std::string_view key)
{
    writer.key(key).beginArray().endArray();
}

// Assigned questions and scores are stored with the lesson commands; until
// one arrives, a student has none.
void writeStudentKeys(json::Writer &writer, const BoardsForMember &boards)
{
    writer.key("my_student_question").null();
    writer.key("my_student_whiteboard_pages");
    writeBoardPages(writer, boards.ownAnswerPages);
    writeEmptyList(writer, "my_scores");
}

void writeTeacherKeys(json::Writer &writer, const RoomView &view)
{
    writer.key("focused_student_client_id");
    if (view.room.focusedStudentClientId)
        writer.value(*view.room.focusedStudentClientId);
    else
        writer.null();
    writeEmptyList(writer, "student_questions");
    writeEmptyList(writer, "scores");
}

} // namespace

QByteArray roomJoinedPayload(const RoomView &view, const BoardsForMember &boards, const ChannelMember &member,
                             int memberCount, const ProtocolLevel &level)
{
    const QList<MemberRecord> students = visibleStudents(view, member);
    json::Writer writer;
    writer.beginObject().key("member_count").value(memberCount).key("current_question").null();
    writeProtocolLevel(writer, level);
    writeWhiteboards(writer, view, students);
    writeDisplayNames(writer, students);
    writer.key("collaboration_enabled").value(view.room.collaborationEnabled)
        .key("max_whiteboard_pages").value(kMaxWhiteboardPages)
        .key("current_page_index").value(view.room.currentPageIndex)
        .key("pages");
    writeBoardPages(writer, boards.lecturePages);
    if (member.role == MemberRole::teacher)
        writeTeacherKeys(writer, view);
    else
        writeStudentKeys(writer, boards);
    writer.endObject();
    return writer.toByteArray();
}

QByteArray memberCountChangedPayload(const RoomView &view, int memberCount, bool withDisplayNames)
{
    json::Writer writer;
    writer.beginObject().key("member_count").value(memberCount);
    if (withDisplayNames)
        writeDisplayNames(writer, view.students);
    writer.endObject();
    return writer.toByteArray();
}

} // namespace server
