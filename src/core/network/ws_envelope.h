#pragma once

#include "core/models/json_value.h"

#include <QByteArray>
#include <QString>

#include <simdjson.h>

// Connection states of the room WebSocket, in their defined order.
enum class WsConnectionState { disconnected, connecting, connected, reconnecting, failed };

// One message of the room WebSocket, in either direction: an event name and
// its data. The payload is always a JSON object, shared between copies.
class WsEnvelope
{
public:
    // A null payload stands for an empty object.
    WsEnvelope(QString type, json::Value payload);

    // Decodes an incoming message object: "type" must be text; "payload" an
    // object, or absent or null for an empty one; "ts" an integer or absent
    // (it is checked, not kept). Throws json::FormatError otherwise.
    static WsEnvelope fromJson(simdjson::dom::object object);

    // The outgoing text: exactly {"type":…,"payload":…,"ts":…} in that order,
    // ts being the sender's clock in whole milliseconds since the Unix epoch.
    QByteArray toJson(qint64 tsMillis) const;

    const QString &type() const { return m_type; }
    const json::Value &payload() const { return m_payload; }

private:
    QString m_type;
    json::Value m_payload;
};
