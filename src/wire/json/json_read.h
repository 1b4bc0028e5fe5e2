#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace json {

// A value that does not have the form a record or message requires. Distinct
// from ApiException: REST callers pass it on unchanged.
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Largest JSON text accepted from the network (bodies and frames).
inline constexpr std::size_t kMaxDocumentBytes = 16 * 1024 * 1024;

// UTF-16 text as UTF-8 in one buffer kept between texts, with the padding
// simdjson reads past the end: a large frame then costs neither a fresh
// buffer nor the parser's copy of it.
class PaddedUtf8Buffer
{
public:
    // Lone surrogates become U+FFFD, as in QString::toUtf8(). The text is valid
    // until the next call.
    std::string_view encode(QStringView text);
    // The UTF-8 size of the last text encoded.
    std::size_t size() const { return m_size; }
    // The last text encoded, followed by simdjson's padding.
    std::string_view text() const { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// Parses JSON text with one reused simdjson parser (fresh memory per document
// would cost far more than the parse). Elements returned stay valid until the
// next parse() on the same parser. Not thread-safe; one per connection or client.
class DocumentParser
{
public:
    explicit DocumentParser(std::size_t maxBytes = kMaxDocumentBytes);

    // Throws FormatError for invalid JSON (simdjson also refuses invalid UTF-8,
    // lone surrogates and out-of-range numbers) and for texts above the cap.
    simdjson::dom::element parse(const QByteArray &text);
    // As parse(), and the top level must be an object.
    simdjson::dom::object parseObject(const QByteArray &text);
    // As parseObject(), for the text a PaddedUtf8Buffer holds, read in place.
    simdjson::dom::object parseObject(PaddedUtf8Buffer &buffer, QStringView text);

private:
    simdjson::dom::element parseText(std::string_view text, bool padded);

    simdjson::dom::parser m_parser;
    std::size_t m_maxBytes;
};

// Reads the keys of one JSON object by the record rules, once for every record:
// absent and null take the default, a value of another JSON kind throws
// FormatError naming the key. Integers are JSON integers only (no fraction or
// exponent), reals JSON reals only.
class ObjectReader
{
public:
    explicit ObjectReader(simdjson::dom::object object);

    simdjson::dom::object object() const { return m_object; }
    // The key's value when present and not null.
    std::optional<simdjson::dom::element> value(std::string_view key) const;
    bool has(std::string_view key) const { return value(key).has_value(); }

    // Required forms: absent or null throws FormatError naming the key, as does
    // a value of another kind.
    simdjson::dom::element required(std::string_view key) const;
    QString requiredText(std::string_view key) const;
    // The UTF-8 bytes of a required string, valid as long as the parsed document.
    std::string_view requiredStringView(std::string_view key) const;
    qint64 requiredInteger(std::string_view key) const;
    double requiredReal(std::string_view key) const;
    bool requiredBoolean(std::string_view key) const;
    simdjson::dom::object requiredObject(std::string_view key) const;
    simdjson::dom::array requiredArray(std::string_view key) const;

    QString text(std::string_view key, const QString &fallback = QString()) const;
    std::optional<QString> optionalText(std::string_view key) const;
    qint64 integer(std::string_view key, qint64 fallback) const;
    std::optional<qint64> optionalInteger(std::string_view key) const;
    // The first of two keys that is present and not null: "stem", else "stem_preview".
    std::optional<QString> optionalText(std::string_view key, std::string_view fallbackKey) const;
    std::optional<qint64> optionalInteger(std::string_view key, std::string_view fallbackKey) const;
    double real(std::string_view key, double fallback) const;
    bool boolean(std::string_view key, bool fallback) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    // An array whose elements become their text form (strings unchanged).
    QStringList textList(std::string_view key) const;
    // An array whose elements must all be objects.
    std::vector<simdjson::dom::object> objectList(std::string_view key) const;
    // An object, or nothing when absent or null; another kind throws.
    std::optional<simdjson::dom::object> optionalObject(std::string_view key) const;
    // An array, or nothing when absent or null; another kind throws.
    std::optional<simdjson::dom::array> optionalArray(std::string_view key) const;
    // An object when the key holds one; any other value counts as absent.
    std::optional<simdjson::dom::object> objectIfAny(std::string_view key) const;

    // "Discarded" keys: checked like the named kind, then dropped.
    void discardRequiredText(std::string_view key) const { (void)requiredText(key); }
    void discardText(std::string_view key) const { (void)optionalText(key); }
    void discardInteger(std::string_view key) const { (void)optionalInteger(key); }
    void discardTextList(std::string_view key) const { (void)textList(key); }

private:
    simdjson::dom::object m_object;
};

// Throws FormatError naming the key: 'expected <expected>, got <the value's kind>'.
[[noreturn]] void failKind(std::string_view key, std::string_view expected, simdjson::dom::element value);

// One element read by the rules of ObjectReader, for values that are not looked
// up by key (array entries, members walked in one pass): a value of another kind
// throws FormatError naming `key`. Inline, as stroke points call them per number.
inline double realOf(simdjson::dom::element value, std::string_view key)
{
    if (value.type() != simdjson::dom::element_type::DOUBLE) [[unlikely]]
        failKind(key, "a real", value);
    return value.get_double().value_unsafe();
}

inline simdjson::dom::object objectOf(simdjson::dom::element value, std::string_view key)
{
    if (!value.is_object()) [[unlikely]]
        failKind(key, "an object", value);
    return value.get_object().value_unsafe();
}

// Throws FormatError naming the key at fault: 'key "color": <problem>'.
[[noreturn]] void failKey(std::string_view key, std::string_view problem);
// Throws FormatError: the required `key` is absent or null.
[[noreturn]] void failMissing(std::string_view key);

// Text form of a JSON element as used by text lists: strings unchanged, integers
// in decimal, reals in their shortest round-trip form, true/false/null as written,
// arrays and objects as compact JSON.
QString textForm(simdjson::dom::element element);

// A JSON string as QString (UTF-8 → UTF-16).
inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace json
