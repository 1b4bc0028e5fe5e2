#pragma once

#include "wire/json/json_read.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <optional>
#include <utility>

namespace json {
class Writer;
}

// The small lesson payloads of the room socket and the REST requests and
// answers that repeat them. Each is decoded in full before any state changes,
// so that a payload of the wrong form changes nothing: fromJson throws
// json::FormatError for a value of the wrong kind.

// Client ids with a text each (display names, answer board ids), in the order written.
using ClientTexts = QList<std::pair<QString, QString>>;
// Writes them as one object, each client id a key.
void writeClientTexts(json::Writer &writer, const ClientTexts &texts);
// The object under `key` read back in its order, values in text form; none
// when absent or null, another kind throws json::FormatError.
std::optional<ClientTexts> clientTextsFrom(const json::ObjectReader &reader, std::string_view key);

// Reads a "member_display_names" object: keys and values in text form. None
// when absent or null; another kind throws json::FormatError.
std::optional<QMap<QString, QString>> displayNamesFrom(const json::ObjectReader &payload);

// "member_count_changed".
struct MemberCountChanged
{
    std::optional<qint64> memberCount;
    std::optional<QMap<QString, QString>> memberDisplayNames;

    bool operator==(const MemberCountChanged &) const = default;

    static MemberCountChanged fromJson(simdjson::dom::object payload);
    // "member_display_names" only when given (the teacher's copy).
    static QByteArray toJson(qint64 memberCount, const std::optional<ClientTexts> &memberDisplayNames);
};

// "wb_collaboration_changed", and the request that turns collaboration on or off.
struct CollaborationChanged
{
    bool enabled = false;

    bool operator==(const CollaborationChanged &) const = default;

    // Absent or null: off.
    static CollaborationChanged fromJson(simdjson::dom::object payload);
    // The request's "enabled": none when absent or null.
    static std::optional<bool> requestedFromJson(simdjson::dom::object body);
    QByteArray toJson() const;

    // The REST answer {"collaboration_enabled"}.
    QByteArray answerJson() const;
    // The answer's value when it is an object stating a boolean; none otherwise.
    static std::optional<bool> fromAnswer(simdjson::dom::element answer);
};

// "member_renamed" and the answer to a rename.
struct MemberRenamed
{
    QString clientId;
    QString displayName;

    bool operator==(const MemberRenamed &) const = default;

    // None unless both keys are there.
    static std::optional<MemberRenamed> fromJson(simdjson::dom::object payload);
    QByteArray toJson() const;
};

// What renaming a member asks for.
struct RenameRequest
{
    QString displayName; // required

    bool operator==(const RenameRequest &) const = default;

    static RenameRequest fromJson(simdjson::dom::object body);
    QByteArray toJson() const;
};

// "focus_changed" and the answer to a focus request. None returns to the shared board.
struct FocusChanged
{
    std::optional<QString> studentClientId;

    bool operator==(const FocusChanged &) const = default;

    static FocusChanged fromJson(simdjson::dom::object payload);
    QByteArray toJson() const;
};

// What focusing a student asks for; none (written as null) clears the focus.
struct FocusRequest
{
    std::optional<QString> studentClientId;

    bool operator==(const FocusRequest &) const = default;

    static FocusRequest fromJson(simdjson::dom::object body);
    QByteArray toJson() const;
};

// What displaying or assigning a question asks for: the item, and for a batch its students.
struct QuestionRequest
{
    QString itemId; // required
    QStringList studentClientIds; // a batch only

    bool operator==(const QuestionRequest &) const = default;

    static QuestionRequest fromJson(simdjson::dom::object body);
    // A batch: "client_ids" must be an array of texts.
    static QuestionRequest batchFromJson(simdjson::dom::object body);
    QByteArray toJson() const;
    QByteArray batchJson() const;
};

// The error object of a refused REST request: {"error":{"code","message"}}.
struct ApiErrorBody
{
    std::optional<QString> code;
    std::optional<QString> message;

    bool operator==(const ApiErrorBody &) const = default;

    // Read leniently: none unless the body is JSON with an "error" object; a
    // code or message that is not text counts as absent.
    static std::optional<ApiErrorBody> fromBody(simdjson::dom::element body);
    QByteArray toJson() const;
};

// The socket's "error" event: why the server refused a stroke-page write, to its sender.
struct WriteRefused
{
    QString code;
    QString message;
    QString refusedType; // the type of the refused message
    qint64 pageIndex = 0;

    bool operator==(const WriteRefused &) const = default;

    static WriteRefused fromJson(simdjson::dom::object payload);
    QByteArray toJson() const;
};
