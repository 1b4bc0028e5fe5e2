#pragma once

#include "wire/json/json_read.h"
#include "wire/records/question_snapshot.h"
#include "wire/strokes/stroke_record.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <simdjson.h>

#include <optional>
#include <string_view>

namespace json {
class Writer;
}

// Records of the room REST operations and of the room socket's stroke pages.
// Each is an immutable value read by its fromJson factory, which throws
// json::FormatError when the object does not have the required form, and
// written by the side that sends it.

struct RoomCreated
{
    QString roomId;
    QString code;
    QString wsUrl; // a path on the server
    QString status;

    bool operator==(const RoomCreated &) const = default;

    static RoomCreated fromJson(simdjson::dom::object object);
    QByteArray toJson() const;
};

// What a student sends to join a room by its code.
struct RoomJoinRequest
{
    QString role; // required; only "student" is accepted
    QString displayName;

    bool operator==(const RoomJoinRequest &) const = default;

    static RoomJoinRequest fromJson(simdjson::dom::object object);
    QByteArray toJson() const;
};

struct JoinResult
{
    QString roomId;
    QString code;
    QString clientId; // the identity the server assigned to this student
    qint64 memberCount = 1;
    QString wsUrl; // a path on the server

    bool operator==(const JoinResult &) const = default;

    static JoinResult fromJson(simdjson::dom::object object);
    // With "role" "student": only students join by code.
    QByteArray toJson() const;
};

// A stroke page as the server keeps it and sends it: its records as the JSON
// array text that is stored, so that one text goes to every receiver.
struct StrokePageText
{
    qint64 pageIndex = 0;
    qint64 revision = 0;
    QByteArray strokesJson = QByteArrayLiteral("[]");

    bool operator==(const StrokePageText &) const = default;

    // Read back with the strokes as the server's writer spells them.
    static StrokePageText fromJson(simdjson::dom::object object);
    static QList<StrokePageText> listFromJson(const json::ObjectReader &reader, std::string_view key);
    // {"page_index","revision","strokes"}
    void writeTo(json::Writer &writer) const;
    static void writeListTo(json::Writer &writer, const QList<StrokePageText> &pages);
};

// What every stroke-page message of the room socket ("wb_*", "student_wb_*")
// carries besides its strokes: whose answer board (none on the lecture
// board), the page and, from the server, its revision. The strokes of a
// snapshot are read by WhiteboardPageSnapshot.
struct StrokePageHeader
{
    std::optional<QString> studentClientId;
    qint64 pageIndex = 0;
    std::optional<qint64> revision;

    bool operator==(const StrokePageHeader &) const = default;

    // Absent keys: no student, page 0, no revision.
    static StrokePageHeader fromJson(simdjson::dom::object object);

    // "student_client_id", "page_index", "revision", each when present, then
    // "strokes" when given: through the stroke codec, or as kept JSON text.
    QByteArray toJson() const;
    QByteArray toJson(const StrokeList &strokes) const;
    QByteArray toJson(std::string_view strokesJson) const;
};

// One page of the shared lecture board.
struct WhiteboardPageSnapshot
{
    qint64 pageIndex = 0;
    qint64 revision = 0;
    StrokeList strokes; // decoded once; records that do not decode are kept as written

    static WhiteboardPageSnapshot fromJson(simdjson::dom::object object);
    // Every element of the list under `key` (absent or null: none); each must be an object.
    static QList<WhiteboardPageSnapshot> listFromJson(const json::ObjectReader &reader, std::string_view key);
    // The same, skipping elements that are not objects.
    static QList<WhiteboardPageSnapshot> objectsFromJson(const json::ObjectReader &reader, std::string_view key);
};

// One page of a student's answer board.
struct StudentWhiteboardPageSnapshot
{
    QString studentClientId;
    qint64 pageIndex = 0;
    qint64 revision = 0;
    StrokeList strokes; // decoded once; records that do not decode are kept as written

    static StudentWhiteboardPageSnapshot fromJson(simdjson::dom::object object);
};

// The answer to clearing a student's answer board: {"cleared":[pages]}, the
// pages without their student. Elements that are not objects are skipped.
struct ClearedAnswerPages
{
    static QList<StudentWhiteboardPageSnapshot> fromJson(simdjson::dom::object object);
    static QByteArray toJson(const QList<StrokePageText> &pages);
};

// What clearing an answer board asks for: "scope", only "all" exists.
struct ClearAnswerBoardRequest
{
    static inline const QString kAllPages = QStringLiteral("all");
    QString scope = kAllPages;

    bool operator==(const ClearAnswerBoardRequest &) const = default;

    static ClearAnswerBoardRequest fromJson(simdjson::dom::object object);
    QByteArray toJson() const;
};

// The state of a room, used to restore a classroom after its socket failed.
struct RoomSnapshot
{
    qint64 currentPageIndex = 0;
    QList<WhiteboardPageSnapshot> pages;
    qint64 memberCount = 1;
    std::optional<QuestionSnapshot> currentQuestion;
    bool collaborationEnabled = false;
    qint64 maxPages = 10;

    static RoomSnapshot fromJson(simdjson::dom::object object);
};

// The same state as the server writes it.
struct RoomSnapshotText
{
    QString roomId;
    QString status;
    qint64 currentPageIndex = 0;
    QList<StrokePageText> pages;
    qint64 memberCount = 0;
    std::optional<RoomQuestion> currentQuestion;
    bool collaborationEnabled = false;
    qint64 maxWhiteboardPages = 10;

    static RoomSnapshotText fromJson(simdjson::dom::object object);
    QByteArray toJson() const;
};
