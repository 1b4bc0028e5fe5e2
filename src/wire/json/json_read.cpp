/*
 * Turns JSON text into simdjson elements and reads typed values from them, reporting each mismatch
 * as a FormatError. Text passes the size cap, then the parser, then, for parseObject(), a check
 * that the top level is an object. ObjectReader builds on value(), which folds absent and null
 * into one case: the required forms throw on it, the optional ones return nothing or a fallback.
 * The kind checks sit in small helpers such as stringOf() and integerOf(), so both families refuse
 * a wrong kind alike. Elements point into the parser's memory and must be used before its next
 * parse.
 */
#include "wire/json/json_read.h"

#include <QStringEncoder>

#include <algorithm>
#include <string>

namespace json {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string kindName(element value)
{
    switch (value.type()) {
    case element_type::ARRAY:
        return "an array";
    case element_type::OBJECT:
        return "an object";
    case element_type::INT64:
    case element_type::UINT64:
        return "an integer";
    case element_type::DOUBLE:
        return "a real";
    case element_type::STRING:
        return "a string";
    case element_type::BOOL:
        return "a boolean";
    case element_type::NULL_VALUE:
        return "null";
    }
    return "an unknown value";
}

[[noreturn]] void failOversize(std::size_t size, const char *unit, std::size_t maxBytes)
{
    throw FormatError("JSON text of " + std::to_string(size) + " " + unit + " exceeds the limit of "
                      + std::to_string(maxBytes) + " bytes");
}

simdjson::dom::object objectAtTop(element root)
{
    if (!root.is_object())
        throw FormatError("expected a JSON object at the top level, got " + kindName(root));
    return root.get_object().value_unsafe();
}

// The kind check comes first because value_unsafe() skips simdjson's own error check; the helpers
// below follow the same pattern.
std::string_view stringOf(element value, std::string_view key)
{
    if (!value.is_string())
        failKind(key, "a string", value);
    return value.get_string().value_unsafe();
}

// Accepts up to 9223372036854775807; one more arrives as UINT64 and is refused. A value written
// 1.0 is a DOUBLE and is refused as well.
qint64 integerOf(element value, std::string_view key)
{
    // simdjson classifies only integers above the signed range as UINT64.
    if (value.type() == element_type::UINT64)
        failKey(key, "integer is out of the signed 64-bit range");
    if (value.type() != element_type::INT64)
        failKind(key, "an integer", value);
    return value.get_int64().value_unsafe();
}

bool booleanOf(element value, std::string_view key)
{
    if (!value.is_bool())
        failKind(key, "a boolean", value);
    return value.get_bool().value_unsafe();
}

simdjson::dom::array arrayOf(element value, std::string_view key)
{
    if (!value.is_array())
        failKind(key, "an array", value);
    return value.get_array().value_unsafe();
}

} // namespace

void failKey(std::string_view key, std::string_view problem)
{
    throw FormatError("key \"" + std::string(key) + "\": " + std::string(problem));
}

void failKind(std::string_view key, std::string_view expected, element value)
{
    failKey(key, "expected " + std::string(expected) + ", got " + kindName(value));
}

void failMissing(std::string_view key)
{
    failKey(key, "required value is missing or null");
}

DocumentParser::DocumentParser(std::size_t maxBytes)
    // simdjson refuses every text when its cap is below its minimal document
    // size; the cap itself is enforced in parse().
    : m_parser(std::max(maxBytes, simdjson::dom::MINIMAL_DOCUMENT_CAPACITY))
    , m_maxBytes(maxBytes)
{
}

std::string_view PaddedUtf8Buffer::encode(QStringView text)
{
    // Stateless, so that a high surrogate ending one text isn't held back to be joined with the
    // next.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // requiredSpace() gives an upper bound, so the append below can't run past the buffer, and the
    // padding stays allocated behind the text.
    const auto needed = std::size_t(encoder.requiredSpace(text.size())) + simdjson::SIMDJSON_PADDING;
    // The buffer only grows. Its old content needn't be copied, as the new text overwrites it from
    // the start.
    if (needed > m_capacity) {
        m_data = std::make_unique_for_overwrite<char[]>(needed);
        m_capacity = needed;
    }
    const char *end = encoder.appendToBuffer(m_data.get(), text);
    // Taken from the end pointer, since the space reserved is usually more than the text fills.
    m_size = std::size_t(end - m_data.get());
    return {m_data.get(), m_size};
}

simdjson::dom::element DocumentParser::parseText(std::string_view text, bool padded)
{
    // A text of exactly the limit passes.
    if (text.size() > m_maxBytes)
        failOversize(text.size(), "bytes", m_maxBytes);
    // Unpadded text is copied into the parser's own padded buffer, which is kept between parses.
    const auto result = m_parser.parse(text.data(), text.size(), !padded);
    if (result.error() != simdjson::SUCCESS)
        throw FormatError(std::string("invalid JSON: ") + simdjson::error_message(result.error()));
    return result.value_unsafe();
}

simdjson::dom::element DocumentParser::parse(const QByteArray &text)
{
    return parseText(std::string_view(text.constData(), std::size_t(text.size())), false);
}

simdjson::dom::object DocumentParser::parseObject(const QByteArray &text)
{
    return objectAtTop(parse(text));
}

simdjson::dom::object DocumentParser::parseObject(PaddedUtf8Buffer &buffer, QStringView text)
{
    // A UTF-8 text is at least as long as its UTF-16 form, so a text over the
    // limit is refused before it is encoded.
    if (std::size_t(text.size()) > m_maxBytes)
        failOversize(std::size_t(text.size()), "characters", m_maxBytes);
    // parseText() checks the limit again, now in bytes: with a limit of 10, six "é" pass as 6
    // characters but are refused as 12 bytes.
    return objectAtTop(parseText(buffer.encode(text), true));
}

ObjectReader::ObjectReader(simdjson::dom::object object)
    : m_object(object)
{
}

// The lookup walks the object's members in order, so its cost grows with their number, and for a
// duplicated key the first one counts.
std::optional<simdjson::dom::element> ObjectReader::value(std::string_view key) const
{
    const auto found = m_object.at_key(key);
    if (found.error() != simdjson::SUCCESS || found.value_unsafe().is_null())
        return std::nullopt;
    return found.value_unsafe();
}

simdjson::dom::element ObjectReader::required(std::string_view key) const
{
    const auto found = value(key);
    if (!found)
        failMissing(key);
    return *found;
}

QString ObjectReader::requiredText(std::string_view key) const
{
    return toQString(requiredStringView(key));
}

// The view points into the parsed document; requiredText() copies it into a QString instead.
std::string_view ObjectReader::requiredStringView(std::string_view key) const
{
    return stringOf(required(key), key);
}

qint64 ObjectReader::requiredInteger(std::string_view key) const
{
    return integerOf(required(key), key);
}

double ObjectReader::requiredReal(std::string_view key) const
{
    return realOf(required(key), key);
}

bool ObjectReader::requiredBoolean(std::string_view key) const
{
    return booleanOf(required(key), key);
}

simdjson::dom::object ObjectReader::requiredObject(std::string_view key) const
{
    return objectOf(required(key), key);
}

simdjson::dom::array ObjectReader::requiredArray(std::string_view key) const
{
    return arrayOf(required(key), key);
}

// The fallback replaces only an absent or null value; an empty string is returned as it is.
QString ObjectReader::text(std::string_view key, const QString &fallback) const
{
    return optionalText(key).value_or(fallback);
}

std::optional<QString> ObjectReader::optionalText(std::string_view key) const
{
    const auto found = value(key);
    if (!found)
        return std::nullopt;
    return toQString(stringOf(*found, key));
}

// The second key is tried only when the first is absent or null. A first value of the wrong kind
// throws even if the second would be valid.
std::optional<QString> ObjectReader::optionalText(std::string_view key, std::string_view fallbackKey) const
{
    if (auto text = optionalText(key))
        return text;
    return optionalText(fallbackKey);
}

std::optional<qint64> ObjectReader::optionalInteger(std::string_view key, std::string_view fallbackKey) const
{
    // Tests whether a number is present, not its value, so a 0 under the first key is returned.
    if (const auto number = optionalInteger(key))
        return number;
    return optionalInteger(fallbackKey);
}

qint64 ObjectReader::integer(std::string_view key, qint64 fallback) const
{
    return optionalInteger(key).value_or(fallback);
}

std::optional<qint64> ObjectReader::optionalInteger(std::string_view key) const
{
    const auto found = value(key);
    if (!found)
        return std::nullopt;
    return integerOf(*found, key);
}

// An integer isn't converted: 2 throws where 2.0 is accepted.
double ObjectReader::real(std::string_view key, double fallback) const
{
    const auto found = value(key);
    return found ? realOf(*found, key) : fallback;
}

bool ObjectReader::boolean(std::string_view key, bool fallback) const
{
    return optionalBoolean(key).value_or(fallback);
}

std::optional<bool> ObjectReader::optionalBoolean(std::string_view key) const
{
    const auto found = value(key);
    if (!found)
        return std::nullopt;
    return booleanOf(*found, key);
}

// Absent, null and an empty array all give an empty list. Elements of any kind are accepted, so
// ["a", 1, null] becomes "a", "1", "null".
QStringList ObjectReader::textList(std::string_view key) const
{
    const auto array = optionalArray(key);
    if (!array)
        return {};
    QStringList texts;
    texts.reserve(qsizetype(array->size()));
    for (const element item : *array)
        texts.append(textForm(item));
    return texts;
}

std::vector<simdjson::dom::object> ObjectReader::objectList(std::string_view key) const
{
    const auto array = optionalArray(key);
    if (!array)
        return {};
    std::vector<simdjson::dom::object> objects;
    objects.reserve(array->size());
    for (const element item : *array) {
        if (!item.is_object()) {
            // Each earlier element was appended, so the size of the list is the index of the
            // failing one: [{}, 5] reports element 1. failKey() doesn't return, which keeps the
            // unchecked access below limited to objects.
            failKey(key,
                    "element " + std::to_string(objects.size()) + " is " + kindName(item) + ", expected an object");
        }
        objects.push_back(item.get_object().value_unsafe());
    }
    return objects;
}

std::optional<simdjson::dom::object> ObjectReader::optionalObject(std::string_view key) const
{
    const auto found = value(key);
    if (!found)
        return std::nullopt;
    return objectOf(*found, key);
}

std::optional<simdjson::dom::array> ObjectReader::optionalArray(std::string_view key) const
{
    const auto found = value(key);
    if (!found)
        return std::nullopt;
    return arrayOf(*found, key);
}

// Unlike optionalObject(), this doesn't throw on another kind: a string or number under the key
// gives nothing.
std::optional<simdjson::dom::object> ObjectReader::objectIfAny(std::string_view key) const
{
    const auto found = value(key);
    if (!found || !found->is_object())
        return std::nullopt;
    return found->get_object().value_unsafe();
}

QString textForm(simdjson::dom::element element)
{
    // Strings are taken directly because to_string() would write them as JSON, with quotes and
    // escapes.
    if (element.is_string())
        return toQString(element.get_string().value_unsafe());
    return QString::fromStdString(simdjson::to_string(element));
}

} // namespace json
