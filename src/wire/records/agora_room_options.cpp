/*
 * Converts between the whiteboard enums and their names on the wire, and reads protocol versions
 * from loosely typed JSON. The names are kept in the wireText overloads alone: both parsing
 * functions for names compare against their output instead of holding a second table. Unknown
 * scope text gives nothing, whereas unknown region text falls back to a default.
 */
#include "wire/records/agora_room_options.h"

#include "wire/json/json_read.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

// Regions in the order in which a text is matched against them.
constexpr std::array kRegions{FastRegion::cnHz, FastRegion::usSv, FastRegion::sg, FastRegion::inMum, FastRegion::gbLon};

std::optional<int> intIfInRange(double number)
{
    const double truncated = std::trunc(number);
    // NaN fails both comparisons.
    if (!(truncated >= std::numeric_limits<int>::min() && truncated <= std::numeric_limits<int>::max()))
        return std::nullopt;
    // Converting an out-of-range double to int is undefined, hence the check first. It tests the
    // truncated value, so 2147483647.9 passes as 2147483647 and 2147483648.0 is refused.
    return int(truncated);
}

} // namespace

QString wireText(FastRegion region)
{
    // A new region needs a case here and an entry in kRegions; without the entry parseFastRegion
    // never tries it and returns cnHz.
    switch (region) {
    case FastRegion::cnHz:
        return QStringLiteral("cn-hz");
    case FastRegion::usSv:
        return QStringLiteral("us-sv");
    case FastRegion::sg:
        return QStringLiteral("sg");
    case FastRegion::inMum:
        return QStringLiteral("in-mum");
    case FastRegion::gbLon:
        return QStringLiteral("gb-lon");
    }
    Q_UNREACHABLE();
    return {};
}

QString wireText(AgoraWhiteboardScope scope)
{
    switch (scope) {
    case AgoraWhiteboardScope::shared:
        return QStringLiteral("shared");
    case AgoraWhiteboardScope::studentAnswer:
        return QStringLiteral("student_answer");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<AgoraWhiteboardScope> agoraWhiteboardScopeFromWireText(const QString &text)
{
    for (const AgoraWhiteboardScope scope : {AgoraWhiteboardScope::shared, AgoraWhiteboardScope::studentAnswer}) {
        if (text == wireText(scope))
            return scope;
    }
    return std::nullopt;
}

FastRegion parseFastRegion(const QString &text)
{
    // Both sides are brought to underscores before comparing: " US-SV " becomes "us_sv", and so
    // does the wire name "us-sv".
    const QString name = text.trimmed().toLower().replace(u'-', u'_');
    for (const FastRegion region : kRegions) {
        if (name == wireText(region).replace(u'-', u'_'))
            return region;
    }
    return FastRegion::cnHz;
}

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
        // toInt accepts whole numbers only, so the text "2.9" gives nothing although the JSON
        // number 2.9 gives 2. Text beyond int range also clears ok.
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
