/*
 * Decodes and encodes the small payloads that tell of lesson changes, the requests that ask for
 * them and the errors that refuse them. Most readers go through json::ObjectReader and throw on a
 * value of the wrong kind, while fromAnswer and fromBody work on simdjson error codes and return
 * none instead. The writers share objectJson, which supplies the outer braces. Events and requests
 * about the same thing may use different keys, so each JSON form has to be read by its matching
 * method.
 */
#include "wire/records/room_events.h"

#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"

namespace {

// Opens and closes the outer object around `fill`, so the callback writes keys and values only and
// must close whatever it opens inside.
template<typename Fill>
QByteArray objectJson(Fill fill)
{
    json::Writer writer;
    writer.beginObject();
    fill(writer);
    writer.endObject();
    return writer.toByteArray();
}

// The caller must have written the key already. None becomes an explicit null, so the key stays in
// the payload.
void writeOptionalText(json::Writer &writer, const std::optional<QString> &text)
{
    if (text)
        writer.value(*text);
    else
        writer.null();
}

// "client_ids": an array of texts. Anything else is malformed.
QStringList clientIdsOf(const json::ObjectReader &body)
{
    const std::optional<simdjson::dom::element> value = body.value(room_key::clientIds);
    // An absent list fails just like one of another kind, but an empty array passes and gives no
    // ids. Testing for absence first keeps the dereference valid.
    if (!value || !value->is_array())
        json::failKey(room_key::clientIds, "an array is required");
    // value_unsafe skips the error check, which is allowed only because is_array has just held;
    // the is_string test below does the same for the elements.
    const simdjson::dom::array elements = value->get_array().value_unsafe();
    QStringList ids;
    for (const simdjson::dom::element element : elements) {
        // One bad element refuses the whole list. Order and duplicates are kept as sent.
        if (!element.is_string())
            json::failKey(room_key::clientIds, "every element must be text");
        ids.append(json::toQString(element.get_string().value_unsafe()));
    }
    return ids;
}

} // namespace

void writeClientTexts(json::Writer &writer, const ClientTexts &texts)
{
    writer.beginObject();
    for (const auto &[clientId, text] : texts)
        writer.key(clientId.toStdString()).value(text);
    writer.endObject();
}

std::optional<ClientTexts> clientTextsFrom(const json::ObjectReader &reader, std::string_view key)
{
    const auto object = reader.optionalObject(key);
    if (!object)
        return std::nullopt;
    ClientTexts texts;
    // Pairs are appended in document order, so a repeated key stays in the list twice.
    for (const auto field : *object)
        texts.append({json::toQString(field.key), json::textForm(field.value)});
    return texts;
}

std::optional<QMap<QString, QString>> displayNamesFrom(const json::ObjectReader &payload)
{
    const std::optional<ClientTexts> names = clientTextsFrom(payload, room_key::memberDisplayNames);
    if (!names)
        return std::nullopt;
    QMap<QString, QString> result;
    // The map sorts by client id and so loses the written order. A repeated id keeps its last
    // name: "a":"Ann" followed by "a":"Bo" leaves "Bo".
    for (const auto &[clientId, name] : *names)
        result.insert(clientId, name);
    return result;
}

MemberCountChanged MemberCountChanged::fromJson(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    return MemberCountChanged{reader.optionalInteger(room_key::memberCount), displayNamesFrom(reader)};
}

QByteArray MemberCountChanged::toJson(qint64 memberCount, const std::optional<ClientTexts> &memberDisplayNames)
{
    return objectJson([&](json::Writer &writer) {
        writer.key(room_key::memberCount).value(memberCount);
        // No names and an empty list differ: the first leaves the key out, the second writes an
        // empty object.
        if (!memberDisplayNames)
            return;
        writer.key(room_key::memberDisplayNames);
        writeClientTexts(writer, *memberDisplayNames);
    });
}

CollaborationChanged CollaborationChanged::fromJson(simdjson::dom::object payload)
{
    return CollaborationChanged{json::ObjectReader(payload).boolean(room_key::enabled, false)};
}

std::optional<bool> CollaborationChanged::requestedFromJson(simdjson::dom::object body)
{
    // Unlike fromJson, this keeps "not stated" apart from "off", so the caller can tell an
    // incomplete request from one that switches collaboration off.
    return json::ObjectReader(body).optionalBoolean(room_key::enabled);
}

QByteArray CollaborationChanged::toJson() const
{
    return objectJson([&](json::Writer &writer) { writer.key(room_key::enabled).value(enabled); });
}

QByteArray CollaborationChanged::answerJson() const
{
    // The same value under another key. fromJson would not find it and would report off, so this
    // form is read back with fromAnswer.
    return objectJson([&](json::Writer &writer) { writer.key(room_key::collaborationEnabled).value(enabled); });
}

std::optional<bool> CollaborationChanged::fromAnswer(simdjson::dom::element answer)
{
    simdjson::dom::object object;
    bool stated = false;
    // Each step yields an error code instead of throwing, and the key is looked up only once
    // `object` has been filled. An answer that is no object, lacks the key or holds a number there
    // gives none.
    if (answer.get_object().get(object) != simdjson::SUCCESS
        || object.at_key(room_key::collaborationEnabled).get_bool().get(stated) != simdjson::SUCCESS)
        return std::nullopt;
    return stated;
}

std::optional<MemberRenamed> MemberRenamed::fromJson(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    std::optional<QString> memberId = reader.optionalText(room_key::clientId);
    std::optional<QString> name = reader.optionalText(room_key::displayName);
    // A payload with only one of the two gives no rename at all, so callers never see a
    // half-filled record.
    if (!memberId || !name)
        return std::nullopt;
    return MemberRenamed{std::move(*memberId), std::move(*name)};
}

QByteArray MemberRenamed::toJson() const
{
    return objectJson([&](json::Writer &writer) {
        writer.key(room_key::clientId).value(clientId).key(room_key::displayName).value(displayName);
    });
}

RenameRequest RenameRequest::fromJson(simdjson::dom::object body)
{
    return RenameRequest{json::ObjectReader(body).requiredText(room_key::displayName)};
}

QByteArray RenameRequest::toJson() const
{
    return objectJson([&](json::Writer &writer) { writer.key(room_key::displayName).value(displayName); });
}

FocusChanged FocusChanged::fromJson(simdjson::dom::object payload)
{
    return FocusChanged{json::ObjectReader(payload).optionalText(room_key::focusedStudentClientId)};
}

QByteArray FocusChanged::toJson() const
{
    return objectJson([&](json::Writer &writer) {
        // The event names the student under focusedStudentClientId and FocusRequest under
        // studentClientId, so the two forms cannot be read in place of each other.
        writer.key(room_key::focusedStudentClientId);
        writeOptionalText(writer, studentClientId);
    });
}

FocusRequest FocusRequest::fromJson(simdjson::dom::object body)
{
    return FocusRequest{json::ObjectReader(body).optionalText(room_key::studentClientId)};
}

QByteArray FocusRequest::toJson() const
{
    return objectJson([&](json::Writer &writer) {
        writer.key(room_key::studentClientId);
        writeOptionalText(writer, studentClientId);
    });
}

QuestionRequest QuestionRequest::fromJson(simdjson::dom::object body)
{
    // The student list stays empty even if the body carries one; only batchFromJson reads it.
    return QuestionRequest{json::ObjectReader(body).requiredText(room_key::itemId), {}};
}

QuestionRequest QuestionRequest::batchFromJson(simdjson::dom::object body)
{
    const json::ObjectReader reader(body);
    // The students are read before the item id, so when both are malformed the error names the
    // client ids.
    QStringList students = clientIdsOf(reader);
    return QuestionRequest{reader.requiredText(room_key::itemId), std::move(students)};
}

QByteArray QuestionRequest::toJson() const
{
    // Any students in the record are dropped here; a batch has to be written with batchJson.
    return objectJson([&](json::Writer &writer) { writer.key(room_key::itemId).value(itemId); });
}

QByteArray QuestionRequest::batchJson() const
{
    return objectJson([&](json::Writer &writer) {
        writer.key(room_key::clientIds).beginArray();
        for (const QString &id : studentClientIds)
            writer.value(id);
        writer.endArray().key(room_key::itemId).value(itemId);
    });
}

std::optional<ApiErrorBody> ApiErrorBody::fromBody(simdjson::dom::element body)
{
    simdjson::dom::object error;
    // The lookup also works on a body that is no object: it yields an error that passes through
    // the chain and ends as none.
    if (body[room_key::error].get_object().get(error) != simdjson::SUCCESS)
        return std::nullopt;
    const auto textOf = [&](std::string_view key) -> std::optional<QString> {
        std::string_view text;
        if (error.at_key(key).get_string().get(text) != simdjson::SUCCESS)
            return std::nullopt;
        return json::toQString(text);
    };
    // Each text is judged by itself: {"error":{"code":404,"message":"gone"}} gives no code but the
    // message "gone". An empty error object still gives a body, with both unset.
    return ApiErrorBody{textOf(room_key::code), textOf(room_key::message)};
}

QByteArray ApiErrorBody::toJson() const
{
    return objectJson([&](json::Writer &writer) {
        // This opens the inner object under "error"; the outer one is already open, and only the
        // inner one is closed below.
        writer.key(room_key::error).beginObject();
        if (code)
            writer.key(room_key::code).value(*code);
        if (message)
            writer.key(room_key::message).value(*message);
        writer.endObject();
    });
}

WriteRefused WriteRefused::fromJson(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    WriteRefused refused;
    refused.code = reader.text(room_key::code);
    refused.message = reader.text(room_key::message);
    refused.refusedType = reader.text(room_key::refusedType);
    // An absent index falls back to 0, which a reader cannot tell from a refusal on page 0.
    refused.pageIndex = reader.integer(room_key::pageIndex, refused.pageIndex);
    return refused;
}

QByteArray WriteRefused::toJson() const
{
    return objectJson([&](json::Writer &writer) {
        // clang-format off
        writer.key(room_key::code).value(code)
            .key(room_key::message).value(message)
            .key(room_key::refusedType).value(refusedType)
            .key(room_key::pageIndex).value(pageIndex);
        // clang-format on
    });
}
