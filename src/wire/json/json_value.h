#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <simdjson.h>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace json {

class Writer;

// An immutable JSON value that outlives the parsed document it came from.
// Integers and reals stay distinct, object keys keep their order, and arrays
// and objects are shared between copies, so copying a Value is cheap.
class Value
{
public:
    enum class Kind { Null, Boolean, Integer, Real, Text, Array, Object };
    using Member = std::pair<QString, Value>;

    Value() = default; // null

    // Throws FormatError only for a number simdjson could not classify.
    static Value fromElement(simdjson::dom::element element);
    static Value fromObject(simdjson::dom::object object);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }

    // Typed access: a value of the asked kind, or nothing. Integers above the
    // signed 64-bit range are kept for writing but give nothing here.
    std::optional<bool> toBool() const;
    std::optional<qint64> toInteger() const;
    std::optional<double> toReal() const;
    std::optional<QString> toText() const;

    // The elements of an array, or an empty list for any other kind.
    const QList<Value> &elements() const;
    // The members of an object in their original order, or an empty list.
    const QList<Member> &members() const;
    // The value of the first member named `key`, or nullptr.
    const Value *member(QStringView key) const;

    // Writes the value back unchanged in kind and key order.
    void writeTo(Writer &writer) const;
    QByteArray toJson() const;

private:
    using Storage = std::variant<std::monostate, bool, qint64, quint64, double, QString,
                                 std::shared_ptr<const QList<Value>>, std::shared_ptr<const QList<Member>>>;
    explicit Value(Storage storage)
        : m_storage(std::move(storage))
    {
    }

    Storage m_storage;
};

// The JSON text of a parsed value as Writer spells it (keys in their order,
// integers and reals as the server writes them); `absent` when there is none.
QByteArray rewrittenJson(std::optional<simdjson::dom::element> value, const QByteArray &absent);

} // namespace json
