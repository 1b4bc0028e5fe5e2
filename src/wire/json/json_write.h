#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <optional>
#include <string_view>

namespace json {

// The bytes of a QByteArray as a view, for text already in UTF-8.
inline std::string_view bytesView(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// A sender's JSON text to be passed on as sent, without its insignificant
// whitespace (simdjson's text minifier): every value as it was spelt. Nullopt
// when the text ends inside a string or has a number outside the forms a copy
// keeps (json::isKeptNumberText, json_numbers.h); the caller then writes the
// value anew from its parsed form, as the server's own writer spells it.
std::optional<QByteArray> minifiedAsSent(std::string_view jsonText);
// The same, appended to `out`; false (and `out` as it was) when it is nullopt.
bool appendMinifiedAsSent(QByteArray &out, std::string_view jsonText);

// Writes JSON text with RapidJSON's Writer: keys come out in the order written,
// integers as integers, reals as the shortest text that reads back to the same
// double, always with a fraction or exponent ("2.0", "0.1", "1e21",
// "7.0710678118654755"); a float widened to double keeps its exact value
// ("7.300000190734863").
class Writer
{
public:
    Writer();

    Writer &beginObject();
    Writer &endObject();
    Writer &beginArray();
    Writer &endArray();
    Writer &key(std::string_view name);

    Writer &value(const QString &text);
    Writer &value(std::string_view text);
    Writer &value(const char *text) { return value(std::string_view(text)); }
    Writer &value(qint64 number);
    Writer &value(int number) { return value(qint64(number)); }
    // Throws FormatError for NaN and infinities, which JSON cannot express.
    Writer &value(double number);
    Writer &value(bool flag);
    // An array of the texts, in order.
    Writer &value(const QStringList &texts);
    Writer &null();
    // Inserts already valid JSON text (for example a record kept as raw JSON).
    Writer &raw(std::string_view jsonText);
    Writer &raw(const QByteArray &jsonText) { return raw(bytesView(jsonText)); }
    Writer &raw(const char *jsonText) { return raw(std::string_view(jsonText)); }

    // The text written so far; complete once every object and array is closed.
    QByteArray toByteArray() const;
    // Its length in bytes.
    qsizetype size() const { return qsizetype(m_buffer.GetSize()); }

private:
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};

} // namespace json
