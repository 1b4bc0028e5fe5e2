#pragma once

#include "wire/json/json_read.h"
#include "wire/records/question_snapshot.h"
#include "wire/strokes/stroke_record.h"

#include <QList>
#include <QString>

#include <simdjson.h>

#include <optional>
#include <string_view>

// Records of the room REST operations. Each is an immutable value created only
// by its fromJson factory, which throws json::FormatError when the object does
// not have the required form.

struct RoomCreated
{
    QString roomId;
    QString code;
    QString wsUrl; // a path on the server

    static RoomCreated fromJson(simdjson::dom::object object);
};

struct JoinResult
{
    QString roomId;
    QString code;
    QString clientId; // the identity the server assigned to this student
    qint64 memberCount = 1;
    QString wsUrl; // a path on the server

    static JoinResult fromJson(simdjson::dom::object object);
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
