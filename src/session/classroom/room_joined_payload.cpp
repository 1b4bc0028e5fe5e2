/*
 * Decodes the JSON a client gets on joining a room into one RoomJoinedPayload value. fromJson
 * reads the keys common to both roles, then passes the same reader and the partly filled struct to
 * the function for the receiver's role. The helpers keep "absent" apart from "empty" where the
 * struct has an optional, so whoever applies the result can tell the two apart.
 */
#include "session/classroom/room_joined_payload.h"

#include "wire/json/json_read.h"
#include "wire/records/agora_room_options.h"

namespace {

std::optional<QSet<QString>> capabilitiesFrom(const json::ObjectReader &payload)
{
    // A missing key gives none, while an empty list gives an empty set: the first says nothing
    // about capabilities, the second says there are none.
    if (!payload.has("capabilities"))
        return std::nullopt;
    const QStringList names = payload.textList("capabilities");
    return QSet<QString>(names.cbegin(), names.cend());
}

// Elements that are objects with a "student_client_id" and a "snapshot" object;
// other elements assign nothing.
QMap<QString, QuestionSnapshot> assignedQuestions(std::optional<simdjson::dom::array> list)
{
    // Keyed by student, so a student listed twice keeps the question of the later entry, because
    // insert replaces the value.
    QMap<QString, QuestionSnapshot> questions;
    if (!list)
        return questions;
    for (const simdjson::dom::element element : *list) {
        simdjson::dom::object entry;
        if (element.get(entry) != simdjson::SUCCESS)
            continue;
        // "item_id" is read from the entry itself and not from its "snapshot", and only once both
        // required keys are found.
        const json::ObjectReader reader(entry);
        const std::optional<QString> studentId = reader.optionalText("student_client_id");
        const auto snapshot = reader.objectIfAny("snapshot");
        if (studentId && snapshot)
            questions.insert(*studentId, QuestionSnapshot::fromSnapshotJson(reader.text("item_id"), *snapshot));
    }
    return questions;
}

void readStudentKeys(const json::ObjectReader &reader, RoomJoinedPayload &joined)
{
    if (const auto question = reader.optionalObject("my_student_question"))
        joined.myStudentQuestion = QuestionSnapshot::fromWsPayload(*question);
    joined.myStudentWhiteboardPages = WhiteboardPageSnapshot::listFromJson(reader, "my_student_whiteboard_pages");
    joined.myScores = scoresFrom(reader, "my_scores");
}

void readTeacherKeys(const json::ObjectReader &reader, RoomJoinedPayload &joined)
{
    joined.focusedStudentClientId = reader.optionalText("focused_student_client_id");
    // A simdjson array is a view into the parsed document, so this copies no elements; the line
    // below walks the same view to build questions that own their data.
    joined.studentQuestionList = reader.optionalArray("student_questions");
    joined.studentQuestions = assignedQuestions(joined.studentQuestionList);
    joined.scores = scoresFrom(reader, "scores");
}

} // namespace

std::optional<QMap<QString, QString>> displayNamesFrom(const json::ObjectReader &payload)
{
    const auto names = payload.optionalObject("member_display_names");
    if (!names)
        return std::nullopt;
    // An object without fields gives an empty map, not none. If a key occurs twice, the later
    // value stays.
    QMap<QString, QString> result;
    for (const auto field : *names)
        result.insert(json::toQString(field.key), json::textForm(field.value));
    return result;
}

QList<StudentScore> scoresFrom(const json::ObjectReader &payload, std::string_view key)
{
    QList<StudentScore> scores;
    // The scores keep the order of the list, and duplicates are not merged.
    for (const simdjson::dom::object score : payload.objectList(key))
        scores.append(StudentScore::fromJson(score));
    return scores;
}

RoomJoinedPayload RoomJoinedPayload::fromJson(simdjson::dom::object payload, bool forTeacher)
{
    const json::ObjectReader reader(payload);
    RoomJoinedPayload joined;
    joined.memberCount = reader.optionalInteger("member_count");
    if (const auto question = reader.optionalObject("current_question"))
        joined.currentQuestion = QuestionSnapshot::fromShownRoomQuestionJson(*question);
    // Takes the raw value rather than an integer, which leaves it to the parser to decide what
    // counts as a version.
    if (const auto version = reader.value("protocol_version"))
        joined.protocolVersion = parseProtocolVersionValue(*version);
    joined.capabilities = capabilitiesFrom(reader);
    if (const auto whiteboards = reader.optionalObject("agora_whiteboards"))
        joined.agoraWhiteboards = AgoraWhiteboardsSummary::fromJson(*whiteboards);
    joined.memberDisplayNames = displayNamesFrom(reader);
    joined.collaborationEnabled = reader.boolean("collaboration_enabled", false);
    // The fallbacks here repeat the struct's member defaults; change both together, or a
    // default-built payload will differ from one decoded without these keys.
    joined.maxWhiteboardPages = reader.integer("max_whiteboard_pages", 10);
    joined.currentPageIndex = reader.integer("current_page_index", 0);
    // The other role's fields keep their defaults, so an empty list there does not mean that the
    // room has none.
    if (forTeacher)
        readTeacherKeys(reader, joined);
    else
        readStudentKeys(reader, joined);
    return joined;
}
