/*
 * Wraps an event's ready-made JSON payload in the socket envelope; its replace key is not passed
 * on.
 */
#include "channel/server_event.h"

#include "wire/json/json_write.h"
#include "wire/records/ws_envelope.h"

namespace server {

QByteArray eventFrame(const ServerEvent &event, qint64 tsMillis)
{
    return WsEnvelope::toJson(event.type, json::bytesView(event.payloadJson), tsMillis);
}

} // namespace server
