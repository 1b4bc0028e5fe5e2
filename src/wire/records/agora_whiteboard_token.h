#pragma once

#include "wire/records/agora_room_options.h"

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <optional>

// Credentials for one room of the interactive whiteboard service. Immutable;
// fromJson throws json::FormatError.
struct AgoraWhiteboardToken
{
    QString appIdentifier;
    QString uuid; // the service's room id
    QString roomToken; // secret: never shown or logged
    QString uid; // the user id inside the service's room
    QString region = QStringLiteral("cn-hz");
    bool writable = false;

    // True when every credential needed to join is present (region aside).
    bool isComplete() const;

    bool operator==(const AgoraWhiteboardToken &) const = default;

    // The options for joining this room; the region goes through
    // parseFastRegion. `ratio` is the display area's height over its width,
    // absent for the component's default.
    FastRoomOptions toFastRoomOptions(std::optional<double> ratio) const;

    static AgoraWhiteboardToken fromJson(simdjson::dom::object object);
    QByteArray toJson() const;
};

// The interactive-whiteboard room ids of a room, as carried in the joined
// payload. Only checked: rooms are reached through the token operation, so
// the summary keeps nothing.
struct AgoraWhiteboardsSummary
{
    static AgoraWhiteboardsSummary fromJson(simdjson::dom::object object);
};
