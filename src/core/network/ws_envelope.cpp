/*
 * Checks incoming message objects and writes outgoing envelope text. Both directions rely on the
 * constructor, which swaps a null payload for one shared empty object: fromJson hands it null when
 * the payload is absent, and toJson can then write the payload without testing it.
 */
#include "core/network/ws_envelope.h"

#include "core/models/json_read.h"
#include "core/models/json_write.h"

#include <utility>

namespace {

const json::Value &emptyObject()
{
    static const json::Value value = [] {
        simdjson::dom::parser parser;
        return json::Value::fromObject(parser.parse("{}", 2).get_object().value());
    }();
    return value;
}

} // namespace

WsEnvelope::WsEnvelope(QString type, json::Value payload)
    : m_type(std::move(type)), m_payload(payload.isNull() ? emptyObject() : std::move(payload))
{
}

WsEnvelope WsEnvelope::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    QString type = reader.requiredText("type");
    const auto payload = reader.optionalObject("payload");
    // "ts" is absent or any JSON integer (null is not absent here).
    simdjson::dom::element ts;
    // A missing "ts" makes get() fail, which skips the check. 1.5 and 1.0 both parse as doubles
    // and are refused.
    if (object["ts"].get(ts) == simdjson::SUCCESS && !ts.is_int64() && !ts.is_uint64())
        throw json::FormatError("\"ts\" must be an integer");
    return WsEnvelope(std::move(type), payload ? json::Value::fromObject(*payload) : json::Value());
}

QByteArray WsEnvelope::toJson(qint64 tsMillis) const
{
    json::Writer writer;
    writer.beginObject().key("type").value(m_type).key("payload");
    m_payload.writeTo(writer);
    writer.key("ts").value(tsMillis).endObject();
    return writer.toByteArray();
}
