#include "wire/json/json_write.h"
#include "wire/json/json_read.h"

#include <cmath>

namespace json {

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
    // RapidJSON would silently write nothing for these, leaving broken JSON.
    if (!std::isfinite(number))
        throw FormatError("a non-finite number cannot be written as JSON");
    m_writer.Double(number);
    return *this;
}

Writer &Writer::value(bool flag)
{
    m_writer.Bool(flag);
    return *this;
}

Writer &Writer::null()
{
    m_writer.Null();
    return *this;
}

Writer &Writer::raw(std::string_view jsonText)
{
    m_writer.RawValue(jsonText.data(), jsonText.size(), rapidjson::kObjectType);
    return *this;
}

QByteArray Writer::toByteArray() const
{
    return QByteArray(m_buffer.GetString(), qsizetype(m_buffer.GetSize()));
}

} // namespace json
