/*
 * Copies a parsed simdjson tree into values that own their data, and writes such values back as
 * JSON text. fromElement() and fromObject() call each other down the nesting and convert every
 * string and key to QString, so the result no longer depends on the parser's next parse. The
 * variant alternative chosen there then decides what kind(), the typed accessors and writeTo() do.
 * writeTo() recurses the same way into a single Writer, which keeps track of separators across the
 * levels.
 */
#include "wire/json/json_value.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/util/overloaded.h"

#include <string>

namespace json {
namespace {

using simdjson::dom::element_type;

} // namespace

Value Value::fromElement(simdjson::dom::element element)
{
    // The case labels establish the type before each value_unsafe(), which skips simdjson's own
    // error check. Recursion goes as deep as the JSON nests.
    switch (element.type()) {
    case element_type::NULL_VALUE:
        return Value();
    case element_type::BOOL:
        return Value(Storage(element.get_bool().value_unsafe()));
    case element_type::INT64:
        return Value(Storage(qint64(element.get_int64().value_unsafe())));
    case element_type::UINT64:
        // simdjson reports this type only for integers above the signed maximum, so
        // 9223372036854775807 is stored as qint64 and 9223372036854775808 as quint64.
        return Value(Storage(quint64(element.get_uint64().value_unsafe())));
    case element_type::DOUBLE:
        return Value(Storage(element.get_double().value_unsafe()));
    case element_type::STRING:
        return Value(Storage(toQString(element.get_string().value_unsafe())));
    case element_type::ARRAY: {
        const auto array = element.get_array().value_unsafe();
        QList<Value> items;
        // A hint only: simdjson's size() saturates for very large containers, and append() grows
        // the list past it.
        items.reserve(qsizetype(array.size()));
        for (const simdjson::dom::element item : array)
            items.append(fromElement(item));
        return Value(Storage(std::make_shared<const QList<Value>>(std::move(items))));
    }
    case element_type::OBJECT:
        return fromObject(element.get_object().value_unsafe());
    }
    throw FormatError("unsupported JSON value");
}

// Repeated keys are all kept: {"a":1,"a":2} gives two members, which writeTo() writes back in that
// order.
Value Value::fromObject(simdjson::dom::object object)
{
    QList<Member> members;
    members.reserve(qsizetype(object.size()));
    for (const auto field : object)
        members.append(Member(toQString(field.key), fromElement(field.value)));
    return Value(Storage(std::make_shared<const QList<Member>>(std::move(members))));
}

Value::Kind Value::kind() const
{
    // Both integer alternatives report Integer, so that kind does not guarantee a result from
    // toInteger(). Each needs its own exact overload, as a quint64 would otherwise convert equally
    // well to bool, qint64 or double.
    return std::visit(Overloaded{
                          [](std::monostate) { return Kind::Null; },
                          [](bool) { return Kind::Boolean; },
                          [](qint64) { return Kind::Integer; },
                          [](quint64) { return Kind::Integer; },
                          [](double) { return Kind::Real; },
                          [](const QString &) { return Kind::Text; },
                          [](const std::shared_ptr<const QList<Value>> &) { return Kind::Array; },
                          [](const std::shared_ptr<const QList<Member>> &) { return Kind::Object; },
                      },
                      m_storage);
}

std::optional<bool> Value::toBool() const
{
    if (const auto *flag = std::get_if<bool>(&m_storage))
        return *flag;
    return std::nullopt;
}

std::optional<qint64> Value::toInteger() const
{
    // No conversion takes place: a real 2.0 gives nothing, and neither does an integer held as
    // quint64.
    if (const auto *number = std::get_if<qint64>(&m_storage))
        return *number;
    return std::nullopt;
}

std::optional<double> Value::toReal() const
{
    if (const auto *number = std::get_if<double>(&m_storage))
        return *number;
    return std::nullopt;
}

std::optional<QString> Value::toText() const
{
    if (const auto *text = std::get_if<QString>(&m_storage))
        return *text;
    return std::nullopt;
}

const QList<Value> &Value::elements() const
{
    // Static because a reference is returned. A reference to a real list instead lives only as
    // long as some Value shares that list.
    static const QList<Value> none;
    if (const auto *items = std::get_if<std::shared_ptr<const QList<Value>>>(&m_storage))
        return **items;
    return none;
}

const QList<Value::Member> &Value::members() const
{
    static const QList<Member> none;
    if (const auto *fields = std::get_if<std::shared_ptr<const QList<Member>>>(&m_storage))
        return **fields;
    return none;
}

// A linear search, so of repeated keys the first wins. A member holding JSON null gives a pointer
// to a null Value, while an absent key gives nullptr.
const Value *Value::member(QStringView key) const
{
    for (const Member &field : members()) {
        if (field.first == key)
            return &field.second;
    }
    return nullptr;
}

void Value::writeTo(Writer &writer) const
{
    // Writer has no overload for quint64, so those numbers go in as decimal text through raw();
    // cast to qint64, 18446744073709551615 would come out as -1.
    std::visit(Overloaded{
                   [&](std::monostate) { writer.null(); },
                   [&](bool flag) { writer.value(flag); },
                   [&](qint64 number) { writer.value(number); },
                   [&](quint64 number) { writer.raw(std::to_string(number)); },
                   [&](double number) { writer.value(number); },
                   [&](const QString &text) { writer.value(text); },
                   [&](const std::shared_ptr<const QList<Value>> &items) {
                       writer.beginArray();
                       for (const Value &item : *items)
                           item.writeTo(writer);
                       writer.endArray();
                   },
                   [&](const std::shared_ptr<const QList<Member>> &fields) {
                       writer.beginObject();
                       for (const Member &field : *fields) {
                           // Named so that the bytes outlive the view handed to key().
                           const QByteArray key = field.first.toUtf8();
                           writer.key(bytesView(key));
                           field.second.writeTo(writer);
                       }
                       writer.endObject();
                   },
               },
               m_storage);
}

QByteArray Value::toJson() const
{
    Writer writer;
    writeTo(writer);
    return writer.toByteArray();
}

QByteArray rewrittenJson(std::optional<simdjson::dom::element> value, const QByteArray &absent)
{
    // A JSON null is still an element and gives "null"; only an empty optional gives `absent`,
    // which is returned as it is.
    return value ? Value::fromElement(*value).toJson() : absent;
}

} // namespace json
