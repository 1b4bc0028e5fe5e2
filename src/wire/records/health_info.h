#pragma once

#include <QString>

#include <simdjson.h>

#include <optional>

// The server's health answer. Immutable; fromJson throws json::FormatError.
struct HealthInfo
{
    // By parseProtocolVersionValue; 1 when absent or unreadable.
    int protocolVersion = 1;
    std::optional<QString> whiteboardProvider;

    bool usesAgoraWhiteboard() const { return whiteboardProvider == QLatin1String("agora"); }

    static HealthInfo fromJson(simdjson::dom::object object);
};
