#pragma once

#include "wire/records/agora_whiteboard_scope.h"

#include <QString>

#include <simdjson.h>

#include <optional>

// Data centres of the interactive whiteboard service.
enum class FastRegion { cnHz, usSv, sg, inMum, gbLon };

// The service's own name of a region: "cn-hz", "us-sv", "sg", "in-mum", "gb-lon".
QString wireText(FastRegion region);
// The scope as sent in token requests: "shared" or "student_answer".
QString wireText(AgoraWhiteboardScope scope);
// The scope a token request names; nothing for any other text.
std::optional<AgoraWhiteboardScope> agoraWhiteboardScopeFromWireText(const QString &text);

// A region as servers write it: case, surrounding blanks and "-" versus "_"
// do not matter. Anything unknown is cnHz.
FastRegion parseFastRegion(const QString &text);

// A protocol version as servers send it: an integer unchanged, another number
// truncated toward zero, text trimmed and parsed as a decimal integer. Anything
// else, text that does not parse and numbers outside int range give nothing.
std::optional<int> parseProtocolVersionValue(simdjson::dom::element value);

// What the interactive-whiteboard room component needs to join one room.
struct FastRoomOptions
{
    QString appIdentifier;
    QString roomUuid;
    QString roomToken; // secret: never shown or logged
    QString uid; // this member inside the room
    // The classroom room whose board this is. When set, the board socket is
    // joined at /api/v0/rooms/<id>/whiteboard/ws, so that a proxy routing by
    // room id brings it to the process serving that classroom room.
    QString classroomRoomId;
    FastRegion region = FastRegion::cnHz;
    bool writable = false;
    // The room's scene is shown in the component's multi-page view, which the
    // page indicator and the zoom control act on. This client always sets it.
    bool useMultiViews = true;
    // Height divided by width of the area the room is shown in; absent lets
    // the component choose its default.
    std::optional<double> containerSizeRatio;
};
