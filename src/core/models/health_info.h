#pragma once

#include <QString>

#include <simdjson.h>

#include <optional>

// The server's health answer. Immutable; fromJson throws json::FormatError.
struct HealthInfo
{
    int protocolVersion = 1;
    std::optional<QString> whiteboardProvider;

    bool usesAgoraWhiteboard() const { return whiteboardProvider == QLatin1String("agora"); }

    static HealthInfo fromJson(simdjson::dom::object object);
};

// A protocol version as servers send it: an integer unchanged, another number
// truncated toward zero, text trimmed and parsed as a decimal integer. Anything
// else, text that does not parse and numbers outside int range give nothing.
std::optional<int> parseProtocolVersionValue(simdjson::dom::element value);
