#pragma once

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <optional>

// The server's health answer. Immutable; fromJson throws json::FormatError.
struct HealthInfo
{
    // By parseProtocolVersionValue; 1 when absent or unreadable.
    int protocolVersion = 1;
    std::optional<QString> whiteboardProvider;

    bool operator==(const HealthInfo &) const = default;

    // The provider of the interactive whiteboard this system offers.
    static inline const QString kAgoraProvider = QStringLiteral("agora");

    bool usesAgoraWhiteboard() const { return whiteboardProvider == kAgoraProvider; }

    static HealthInfo fromJson(simdjson::dom::object object);
    // With "status" "ok": a server that answers is up.
    QByteArray toJson() const;
};
