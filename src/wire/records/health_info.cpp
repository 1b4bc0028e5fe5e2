/*
 * Reads the health answer from a parsed JSON object and writes it back, leaving the provider key
 * out when none is set.
 */
#include "wire/records/health_info.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/agora_room_options.h"
#include "wire/records/room_keys.h"

HealthInfo HealthInfo::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    HealthInfo health;
    if (const auto version = reader.value(room_key::protocolVersion))
        health.protocolVersion = parseProtocolVersionValue(*version).value_or(health.protocolVersion);
    health.whiteboardProvider = reader.optionalText(room_key::whiteboardProvider);
    return health;
}

QByteArray HealthInfo::toJson() const
{
    json::Writer writer;
    // "status" is a constant that fromJson does not read, so a round trip carries the version and
    // the provider alone.
    writer.beginObject().key(room_key::status).value("ok").key(room_key::protocolVersion).value(protocolVersion);
    if (whiteboardProvider)
        writer.key(room_key::whiteboardProvider).value(*whiteboardProvider);
    writer.endObject();
    return writer.toByteArray();
}
