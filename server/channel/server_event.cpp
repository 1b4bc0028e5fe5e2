/*
 * Wraps an event's type, its already serialized payload and a timestamp into one JSON text; the
 * payload goes in raw, not quoted again.
 */
#include "channel/server_event.h"

#include "wire/json/json_write.h"

namespace server {

QString eventFrame(const ServerEvent &event, qint64 tsMillis)
{
    json::Writer writer;
    // clang-format off
    writer.beginObject()
        .key("type").value(event.type)
        .key("payload").raw(event.payloadJson)
        .key("ts").value(tsMillis)
        .endObject();
    // clang-format on
    return QString::fromUtf8(writer.toByteArray());
}

} // namespace server
