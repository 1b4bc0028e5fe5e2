/*
 * Reads a health answer, where a protocol_version that parseProtocolVersionValue cannot turn into
 * an int, such as "abc", leaves the default of 1 in place.
 */
#include "wire/records/health_info.h"

#include "wire/json/json_read.h"
#include "wire/records/agora_room_options.h"

HealthInfo HealthInfo::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    HealthInfo health;
    if (const auto version = reader.value("protocol_version"))
        health.protocolVersion = parseProtocolVersionValue(*version).value_or(health.protocolVersion);
    health.whiteboardProvider = reader.optionalText("whiteboard_provider");
    return health;
}
