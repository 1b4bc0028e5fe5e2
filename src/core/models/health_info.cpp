#include "core/models/health_info.h"

#include "core/models/json_read.h"

#include <cmath>
#include <limits>

namespace {

std::optional<int> intIfInRange(double number)
{
    const double truncated = std::trunc(number);
    // NaN fails both comparisons.
    if (!(truncated >= std::numeric_limits<int>::min() && truncated <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(truncated);
}

} // namespace

std::optional<int> parseProtocolVersionValue(simdjson::dom::element value)
{
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::INT64: {
        const int64_t number = value.get_int64().value_unsafe();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(number);
    }
    case element_type::DOUBLE:
        return intIfInRange(value.get_double().value_unsafe());
    case element_type::STRING: {
        bool ok = false;
        const int number = json::toQString(value.get_string().value_unsafe()).trimmed().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        return number;
    }
    default:
        // Integers above the signed 64-bit range are out of int range too.
        return std::nullopt;
    }
}

HealthInfo HealthInfo::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    HealthInfo health;
    if (const auto version = reader.value("protocol_version"))
        health.protocolVersion = parseProtocolVersionValue(*version).value_or(health.protocolVersion);
    health.whiteboardProvider = reader.optionalText("whiteboard_provider");
    return health;
}
