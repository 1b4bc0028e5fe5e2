#include "wire/json/json_write.h"

#include "wire/json/json_numbers.h"
#include "wire/json/json_read.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace json {

std::optional<QByteArray> minifiedAsSent(std::string_view jsonText)
{
    QByteArray text;
    if (!appendMinifiedAsSent(text, jsonText))
        return std::nullopt;
    return text;
}

bool appendMinifiedAsSent(QByteArray &out, std::string_view jsonText)
{
    const qsizetype start = out.size();
    out.resize(start + qsizetype(jsonText.size()));
    std::size_t length = 0;
    const simdjson::error_code minifying = simdjson::minify(jsonText.data(), jsonText.size(), out.data() + start,
                                                            length);
    // The numbers are checked in the minified text, which is shorter and has no white space.
    const bool done = minifying == simdjson::SUCCESS
        && hasOnlyKeptNumbers(std::string_view(out.constData() + start, length));
    out.truncate(start + (done ? qsizetype(length) : 0));
    return done;
}

Writer::Writer()
    : m_writer(m_buffer)
{
}

Writer &Writer::beginObject()
{
    m_writer.StartObject();
    return *this;
}

Writer &Writer::endObject()
{
    m_writer.EndObject();
    return *this;
}

Writer &Writer::beginArray()
{
    m_writer.StartArray();
    return *this;
}

Writer &Writer::endArray()
{
    m_writer.EndArray();
    return *this;
}

Writer &Writer::key(std::string_view name)
{
    m_writer.Key(name.data(), rapidjson::SizeType(name.size()));
    return *this;
}

Writer &Writer::value(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    m_writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
    return *this;
}

Writer &Writer::value(std::string_view text)
{
    m_writer.String(text.data(), rapidjson::SizeType(text.size()));
    return *this;
}

Writer &Writer::value(qint64 number)
{
    m_writer.Int64(number);
    return *this;
}

Writer &Writer::value(double number)
{
    // JSON cannot express these.
    if (!std::isfinite(number))
        throw FormatError("a non-finite number cannot be written as JSON");
    // The shortest text that reads back to the same double, as peers write it, so
    // a forwarded record keeps its bytes (RapidJSON's own 17-digit form does not).
    std::array<char, 40> buffer;
    char *const begin = buffer.data();
    char *end = std::to_chars(begin, begin + buffer.size(), number).ptr;
    // to_chars writes exponents as printf does ("1e+21", "1e-07"); JSON needs
    // neither the plus sign nor the leading zeros.
    if (char *const exponent = std::find(begin, end, 'e'); exponent != end) {
        char *digits = exponent + 1;
        char *out = *digits == '-' ? digits + 1 : digits;
        if (*digits == '-' || *digits == '+')
            ++digits;
        while (digits + 1 < end && *digits == '0')
            ++digits;
        end = std::copy(digits, end, out);
    } else if (std::find(begin, end, '.') == end) {
        // A real keeps a fraction so that it reads back as a real: "2.0".
        end = std::copy_n(".0", 2, end);
    }
    m_writer.RawValue(begin, std::size_t(end - begin), rapidjson::kNumberType);
    return *this;
}

Writer &Writer::value(bool flag)
{
    m_writer.Bool(flag);
    return *this;
}

Writer &Writer::value(const QStringList &texts)
{
    beginArray();
    for (const QString &text : texts)
        value(text);
    return endArray();
}

Writer &Writer::null()
{
    m_writer.Null();
    return *this;
}

Writer &Writer::raw(std::string_view jsonText)
{
    // The writer puts the separator and keeps its state; the text goes in as one
    // copy, as RapidJSON copies a raw value a character at a time (a server
    // broadcasting megabyte pages spent a sixth of its time there).
    m_writer.RawValue("", 0, rapidjson::kObjectType);
    std::memcpy(m_buffer.Push(jsonText.size()), jsonText.data(), jsonText.size());
    return *this;
}

QByteArray Writer::toByteArray() const
{
    return QByteArray(m_buffer.GetString(), qsizetype(m_buffer.GetSize()));
}

} // namespace json
