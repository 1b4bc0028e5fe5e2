/*
 * Decodes the health answer: a missing or unparsable protocol version keeps the struct's default
 * of 1, and the whiteboard provider may be absent.
 */
#include "core/models/health_info.h"

#include "core/agora/agora_room_options.h"
#include "core/models/json_read.h"

HealthInfo HealthInfo::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    HealthInfo health;
    if (const auto version = reader.value("protocol_version"))
        health.protocolVersion = parseProtocolVersionValue(*version).value_or(health.protocolVersion);
    health.whiteboardProvider = reader.optionalText("whiteboard_provider");
    return health;
}
