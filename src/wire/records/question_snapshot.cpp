/*
 * Reads and writes questions in two forms. QuestionSnapshot holds the decoded fields, while
 * RoomQuestion and StudentQuestion carry the snapshot as finished JSON text and insert it into
 * their payloads without decoding it. The decoding paths for room questions, event payloads and
 * list entries meet in fromSnapshotJson, which takes the item id separately because the id lies
 * outside the snapshot. A student question written here can be read back as an AssignedQuestion.
 */
#include "wire/records/question_snapshot.h"

#include "wire/json/json_read.h"
#include "wire/json/json_value.h"
#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"

namespace {

// A snapshot object read back as the server keeps it; "{}" when absent.
QByteArray snapshotTextOf(const json::ObjectReader &reader)
{
    (void)reader.optionalObject(room_key::snapshot);
    // The result of the call above is dropped on purpose: it is made for its check, which throws
    // when the snapshot is of another kind, before any text is taken from it.
    return json::rewrittenJson(reader.value(room_key::snapshot), QByteArrayLiteral("{}"));
}

// Runs `fill` on a fresh writer and returns the bytes. The callback must write one complete value,
// opening and closing its object itself.
template<typename Fill>
QByteArray objectJson(Fill fill)
{
    json::Writer writer;
    fill(writer);
    return writer.toByteArray();
}

} // namespace

QuestionSnapshot QuestionSnapshot::fromSnapshotJson(QString itemId, simdjson::dom::object snapshot)
{
    const json::ObjectReader reader(snapshot);
    QuestionSnapshot question;
    question.itemId = std::move(itemId);
    question.type = reader.text(room_key::type, question.type);
    // Two keys are named, the stem and its preview, and the stem ends up empty when neither gives
    // a text.
    question.stem = reader.optionalText(room_key::stem, room_key::stemPreview).value_or(QString());
    question.stemImages = reader.textList(room_key::stemImages);
    question.options = reader.textList(room_key::options);
    question.stemLatex = reader.optionalText(room_key::stemLatex);
    question.optionsLatex = reader.textList(room_key::optionsLatex);
    return question;
}

QuestionSnapshot QuestionSnapshot::fromRoomQuestionJson(simdjson::dom::object json)
{
    const json::ObjectReader reader(json);
    QString itemId = reader.text(room_key::itemId);
    // Without a snapshot object the question still carries its item id, with the remaining fields
    // at their defaults, such as type "unknown".
    if (const auto snapshot = reader.objectIfAny(room_key::snapshot))
        return fromSnapshotJson(std::move(itemId), *snapshot);
    QuestionSnapshot question;
    question.itemId = std::move(itemId);
    return question;
}

std::optional<QuestionSnapshot> QuestionSnapshot::fromShownRoomQuestionJson(simdjson::dom::object json)
{
    // Visibility is tested first, so a hidden question is not decoded and a malformed snapshot
    // inside it does not throw.
    if (!json::ObjectReader(json).boolean(room_key::isVisible, true))
        return std::nullopt;
    return fromRoomQuestionJson(json);
}

QuestionSnapshot QuestionSnapshot::fromWsPayload(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    // The item id comes from the payload in both cases. For {"item_id":"q1","stem":"2+2"} there is
    // no snapshot object, so the payload itself is read and gives itemId "q1" and stem "2+2".
    return fromSnapshotJson(reader.text(room_key::itemId), reader.objectIfAny(room_key::snapshot).value_or(payload));
}

void QuestionSnapshot::writeSnapshotTo(json::Writer &writer) const
{
    writer.beginObject();
    writeSnapshotKeysTo(writer);
    writer.endObject();
}

void QuestionSnapshot::writeSnapshotKeysTo(json::Writer &writer) const
{
    writer.key(room_key::type).value(type).key(room_key::stem).value(stem).key(room_key::stemImages);
    writer.value(stemImages);
    writer.key(room_key::options);
    writer.value(options);
    // An absent stem_latex leaves its key out, while options_latex is written even when empty, so
    // a reader can tell a missing formula from an empty one.
    if (stemLatex)
        writer.key(room_key::stemLatex).value(*stemLatex);
    writer.key(room_key::optionsLatex);
    writer.value(optionsLatex);
}

QByteArray QuestionSnapshot::snapshotJson() const
{
    return objectJson([&](json::Writer &writer) { writeSnapshotTo(writer); });
}

RoomQuestion RoomQuestion::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    RoomQuestion question;
    question.isVisible = reader.boolean(room_key::isVisible, question.isVisible);
    question.itemId = reader.text(room_key::itemId);
    question.snapshotJson = snapshotTextOf(reader);
    return question;
}

QByteArray RoomQuestion::displayedJson() const
{
    return objectJson([&](json::Writer &writer) {
        // The stored text goes in as JSON, not as a quoted string, so snapshotJson must already
        // hold one complete value. Reading keeps to this by putting "{}" where a snapshot is
        // absent.
        writer.beginObject().key(room_key::itemId).value(itemId).key(room_key::snapshot).raw(snapshotJson).endObject();
    });
}

void RoomQuestion::writeTo(json::Writer &writer) const
{
    // clang-format off
    writer.beginObject()
        .key(room_key::isVisible).value(isVisible)
        .key(room_key::itemId).value(itemId)
        .key(room_key::snapshot).raw(snapshotJson)
        .endObject();
    // clang-format on
}

// Writes a value in both cases, so a key the caller has just written is never left without one.
void RoomQuestion::writeTo(json::Writer &writer, const std::optional<RoomQuestion> &question)
{
    if (question)
        question->writeTo(writer);
    else
        writer.null();
}

AssignedQuestion AssignedQuestion::fromJson(simdjson::dom::object payload)
{
    // A payload without a student is still accepted here and leaves the id unset; entryOf refuses
    // such an entry.
    std::optional<QString> studentId = json::ObjectReader(payload).optionalText(room_key::studentClientId);
    return AssignedQuestion{std::move(studentId), QuestionSnapshot::fromWsPayload(payload)};
}

std::optional<QString> AssignedQuestion::studentOf(simdjson::dom::element entry)
{
    std::string_view student;
    // The kind is checked before the key is looked up. A missing key and a value that is not text
    // both end as an error code, hence as none.
    if (!entry.is_object() || entry[room_key::studentClientId].get(student) != simdjson::SUCCESS)
        return std::nullopt;
    return json::toQString(student);
}

std::optional<std::pair<QString, QuestionSnapshot>> AssignedQuestion::entryOf(simdjson::dom::element entry)
{
    simdjson::dom::object object;
    if (entry.get(object) != simdjson::SUCCESS)
        return std::nullopt;
    const json::ObjectReader reader(object);
    std::optional<QString> studentId = reader.optionalText(room_key::studentClientId);
    const auto snapshot = reader.objectIfAny(room_key::snapshot);
    // Both parts are needed. {"student_client_id":"s1","item_id":"q1"} gives none here for want of
    // a snapshot, though studentOf returns "s1" for the same entry.
    if (!studentId || !snapshot)
        return std::nullopt;
    return std::pair{std::move(*studentId),
                     QuestionSnapshot::fromSnapshotJson(reader.text(room_key::itemId), *snapshot)};
}

StudentQuestion StudentQuestion::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    StudentQuestion question;
    question.studentClientId = reader.text(room_key::studentClientId);
    question.itemId = reader.text(room_key::itemId);
    question.snapshotJson = snapshotTextOf(reader);
    return question;
}

void StudentQuestion::writeTo(json::Writer &writer) const
{
    // clang-format off
    writer.beginObject()
        .key(room_key::studentClientId).value(studentClientId)
        .key(room_key::itemId).value(itemId)
        .key(room_key::snapshot).raw(snapshotJson)
        .endObject();
    // clang-format on
}

QByteArray StudentQuestion::toJson() const
{
    return objectJson([&](json::Writer &writer) { writeTo(writer); });
}

QByteArray StudentQuestion::listAnswerJson(const QList<StudentQuestion> &questions)
{
    return objectJson([&](json::Writer &writer) {
        // An empty list still produces the key, with an empty array.
        writer.beginObject().key(room_key::studentQuestions).beginArray();
        for (const StudentQuestion &question : questions)
            question.writeTo(writer);
        writer.endArray().endObject();
    });
}

AssignedQuestionClosed AssignedQuestionClosed::fromJson(simdjson::dom::object payload)
{
    return AssignedQuestionClosed{json::ObjectReader(payload).optionalText(room_key::studentClientId)};
}

QByteArray AssignedQuestionClosed::toJson() const
{
    return objectJson([&](json::Writer &writer) {
        writer.beginObject();
        // With no student the key is left out altogether, not written as null.
        if (studentClientId)
            writer.key(room_key::studentClientId).value(*studentClientId);
        writer.endObject();
    });
}
