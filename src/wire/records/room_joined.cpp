#include "wire/records/room_joined.h"

#include "wire/json/json_write.h"
#include "wire/records/agora_room_options.h"
#include "wire/records/room_keys.h"

namespace {

std::optional<QSet<QString>> capabilitiesFrom(const json::ObjectReader &payload)
{
    if (!payload.has(room_key::capabilities))
        return std::nullopt;
    const QStringList names = payload.textList(room_key::capabilities);
    return QSet<QString>(names.cbegin(), names.cend());
}

// Elements that are objects with a "student_client_id" and a "snapshot" object;
// other elements assign nothing.
QMap<QString, QuestionSnapshot> assignedQuestions(std::optional<simdjson::dom::array> list)
{
    QMap<QString, QuestionSnapshot> questions;
    if (!list)
        return questions;
    for (const simdjson::dom::element element : *list) {
        if (auto entry = AssignedQuestion::entryOf(element))
            questions.insert(std::move(entry->first), std::move(entry->second));
    }
    return questions;
}

void readStudentKeys(const json::ObjectReader &reader, RoomJoinedPayload &joined)
{
    if (const auto question = reader.optionalObject(room_key::myStudentQuestion))
        joined.myStudentQuestion = QuestionSnapshot::fromWsPayload(*question);
    joined.myStudentWhiteboardPages = WhiteboardPageSnapshot::listFromJson(reader, room_key::myStudentWhiteboardPages);
    joined.myScores = StudentScore::listFromJson(reader, room_key::myScores);
}

void readTeacherKeys(const json::ObjectReader &reader, RoomJoinedPayload &joined)
{
    joined.focusedStudentClientId = reader.optionalText(room_key::focusedStudentClientId);
    joined.studentQuestionList = reader.optionalArray(room_key::studentQuestions);
    joined.studentQuestions = assignedQuestions(joined.studentQuestionList);
    joined.scores = StudentScore::listFromJson(reader, room_key::scores);
}

void writeTeacherKeys(json::Writer &writer, const RoomJoinedText::TeacherKeys &keys)
{
    writer.key(room_key::focusedStudentClientId);
    if (keys.focusedStudentClientId)
        writer.value(*keys.focusedStudentClientId);
    else
        writer.null();
    writer.key(room_key::studentQuestions).beginArray();
    for (const StudentQuestion &question : keys.studentQuestions)
        question.writeTo(writer);
    writer.endArray().key(room_key::scores);
    StudentScore::writeListTo(writer, keys.scores);
}

void writeStudentKeys(json::Writer &writer, const RoomJoinedText::StudentKeys &keys)
{
    writer.key(room_key::myStudentQuestion);
    if (keys.myStudentQuestion)
        keys.myStudentQuestion->writeTo(writer);
    else
        writer.null();
    writer.key(room_key::myStudentWhiteboardPages);
    StrokePageText::writeListTo(writer, keys.myStudentWhiteboardPages);
    writer.key(room_key::myScores);
    StudentScore::writeListTo(writer, keys.myScores);
}

} // namespace

RoomJoinedPayload RoomJoinedPayload::fromJson(simdjson::dom::object payload, bool forTeacher)
{
    const json::ObjectReader reader(payload);
    RoomJoinedPayload joined;
    joined.memberCount = reader.optionalInteger(room_key::memberCount);
    if (const auto question = reader.optionalObject(room_key::currentQuestion))
        joined.currentQuestion = QuestionSnapshot::fromShownRoomQuestionJson(*question);
    if (const auto version = reader.value(room_key::protocolVersion))
        joined.protocolVersion = parseProtocolVersionValue(*version);
    joined.capabilities = capabilitiesFrom(reader);
    if (const auto whiteboards = reader.optionalObject(room_key::agoraWhiteboards))
        joined.agoraWhiteboards = AgoraWhiteboardsSummary::fromJson(*whiteboards);
    joined.memberDisplayNames = displayNamesFrom(reader);
    joined.collaborationEnabled = reader.boolean(room_key::collaborationEnabled, false);
    joined.maxWhiteboardPages = reader.integer(room_key::maxWhiteboardPages, 10);
    joined.currentPageIndex = reader.integer(room_key::currentPageIndex, 0);
    if (forTeacher)
        readTeacherKeys(reader, joined);
    else
        readStudentKeys(reader, joined);
    return joined;
}

JoinedLectureBoard JoinedLectureBoard::fromJson(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    JoinedLectureBoard board;
    board.currentPageIndex = reader.integer(room_key::currentPageIndex, board.currentPageIndex);
    board.collaborationEnabled = reader.boolean(room_key::collaborationEnabled, board.collaborationEnabled);
    board.pages = WhiteboardPageSnapshot::objectsFromJson(reader, room_key::pages);
    return board;
}

JoinedAnswerBoard JoinedAnswerBoard::fromJson(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    JoinedAnswerBoard board;
    if (reader.has(room_key::myStudentWhiteboardPages))
        board.pages = WhiteboardPageSnapshot::objectsFromJson(reader, room_key::myStudentWhiteboardPages);
    return board;
}

RoomJoinedText RoomJoinedText::fromJson(simdjson::dom::object payload, bool forTeacher)
{
    const json::ObjectReader reader(payload);
    RoomJoinedText joined;
    joined.memberCount = reader.integer(room_key::memberCount, joined.memberCount);
    if (const auto question = reader.optionalObject(room_key::currentQuestion))
        joined.currentQuestion = RoomQuestion::fromJson(*question);
    if (const auto version = reader.optionalInteger(room_key::protocolVersion))
        joined.protocolVersion = int(*version);
    joined.capabilities = reader.textList(room_key::capabilities);
    if (const auto whiteboards = reader.optionalObject(room_key::agoraWhiteboards)) {
        const json::ObjectReader boards(*whiteboards);
        joined.sharedBoardUuid = boards.text(room_key::sharedUuid);
        joined.answerBoardUuids = clientTextsFrom(boards, room_key::answerUuids).value_or(ClientTexts());
    }
    joined.memberDisplayNames = clientTextsFrom(reader, room_key::memberDisplayNames).value_or(ClientTexts());
    joined.collaborationEnabled = reader.boolean(room_key::collaborationEnabled, joined.collaborationEnabled);
    joined.maxWhiteboardPages = reader.integer(room_key::maxWhiteboardPages, joined.maxWhiteboardPages);
    joined.currentPageIndex = reader.integer(room_key::currentPageIndex, joined.currentPageIndex);
    joined.pages = StrokePageText::listFromJson(reader, room_key::pages);
    if (forTeacher) {
        TeacherKeys keys;
        keys.focusedStudentClientId = reader.optionalText(room_key::focusedStudentClientId);
        for (const simdjson::dom::object question : reader.objectList(room_key::studentQuestions))
            keys.studentQuestions.append(StudentQuestion::fromJson(question));
        keys.scores = StudentScore::listFromJson(reader, room_key::scores);
        joined.roleKeys = std::move(keys);
    } else {
        StudentKeys keys;
        if (const auto question = reader.optionalObject(room_key::myStudentQuestion))
            keys.myStudentQuestion = StudentQuestion::fromJson(*question);
        keys.myStudentWhiteboardPages = StrokePageText::listFromJson(reader, room_key::myStudentWhiteboardPages);
        keys.myScores = StudentScore::listFromJson(reader, room_key::myScores);
        joined.roleKeys = std::move(keys);
    }
    return joined;
}

QByteArray RoomJoinedText::toJson() const
{
    json::Writer writer;
    writer.beginObject().key(room_key::memberCount).value(memberCount).key(room_key::currentQuestion);
    RoomQuestion::writeTo(writer, currentQuestion);
    if (protocolVersion) {
        writer.key(room_key::protocolVersion).value(*protocolVersion).key(room_key::capabilities).beginArray();
        for (const QString &capability : capabilities)
            writer.value(capability);
        writer.endArray();
    }
    writer.key(room_key::agoraWhiteboards).beginObject().key(room_key::sharedUuid).value(sharedBoardUuid);
    writer.key(room_key::answerUuids);
    writeClientTexts(writer, answerBoardUuids);
    writer.endObject().key(room_key::memberDisplayNames);
    writeClientTexts(writer, memberDisplayNames);
    // clang-format off
    writer.key(room_key::collaborationEnabled).value(collaborationEnabled)
        .key(room_key::maxWhiteboardPages).value(maxWhiteboardPages)
        .key(room_key::currentPageIndex).value(currentPageIndex)
        .key(room_key::pages);
    // clang-format on
    StrokePageText::writeListTo(writer, pages);
    if (const auto *teacher = std::get_if<TeacherKeys>(&roleKeys))
        writeTeacherKeys(writer, *teacher);
    else
        writeStudentKeys(writer, std::get<StudentKeys>(roleKeys));
    writer.endObject();
    return writer.toByteArray();
}
