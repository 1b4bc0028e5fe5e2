/*
 * Exercises the JSON layer from raw text to typed values and back: parsing, reading keys by kind,
 * writing, copying into value trees, and judging number spellings. Most checks are tables: a slot
 * ending in _data declares columns and rows, and Qt Test then runs the slot of the same name once
 * per row, where QFETCH picks up the columns by name and type. Refusals are expected as
 * json::FormatError, and the tables with a text result mark them with one marker string. Parsed
 * results belong to their parser until its next parse, so tests that look at them later go through
 * json::Value or an envelope.
 */
#include "wire/json/json_numbers.h"
#include "wire/json/json_read.h"
#include "wire/json/json_value.h"
#include "wire/json/json_write.h"
#include "wire/records/ws_envelope.h"

#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Picks the reader call that readKey makes, so a table row can carry the call as plain data. A new
// enumerator needs a case in readKey as well.
enum class Accessor {
    RequiredText,
    Text,
    Integer,
    Real,
    Boolean,
    TextList,
    ObjectList,
    OptionalObject,
    ObjectIfAny,
    TextOfTwo,
    IntegerOfTwo,
    RequiredInteger,
    RequiredReal,
    RequiredBoolean,
    RequiredObject,
    RequiredArray
};

// Renders what an accessor returned, so one table can cover every kind.
QString readKey(const json::ObjectReader &reader, Accessor accessor, const std::string &key)
{
    // Works for the optional results of different types: an empty one becomes a marker text, a
    // filled one goes through the given renderer.
    const auto orAbsent = [](const auto &value, const auto &render) { return value ? render(*value) : u"<absent>"_s; };
    switch (accessor) {
    case Accessor::RequiredText:
        return reader.requiredText(key);
    case Accessor::Text:
        // The fallback differs from the empty string, so a row can tell an absent key from a
        // present but empty text.
        return reader.text(key, u"<fallback>"_s);
    case Accessor::Integer:
        // The fallback is -1, so a row expecting "-1" from a null value shows that the fallback
        // was taken.
        return QString::number(reader.integer(key, -1));
    case Accessor::Real:
        // Seventeen significant digits are enough to tell any two doubles apart, and the 'g'
        // format drops trailing zeros, so 2.0 is rendered as "2".
        return QString::number(reader.real(key, -1.5), 'g', 17);
    case Accessor::Boolean:
        return reader.boolean(key, false) ? u"true"_s : u"false"_s;
    case Accessor::TextList:
        // An absent list and an empty array both render as the empty string here; the separator
        // shows where one element ends and the next begins.
        return reader.textList(key).join(u'|');
    case Accessor::ObjectList:
        return QString::number(reader.objectList(key).size()) + u" objects"_s;
    case Accessor::OptionalObject:
        return orAbsent(reader.optionalObject(key), [](auto o) { return QString::number(o.size()) + u" keys"_s; });
    case Accessor::ObjectIfAny:
        return orAbsent(reader.objectIfAny(key), [](auto o) { return QString::number(o.size()) + u" keys"_s; });
    case Accessor::TextOfTwo:
        // The second key name is fixed here, so rows for the two-key accessors must spell their
        // alternative key "second".
        return orAbsent(reader.optionalText(key, "second"), [](const QString &t) { return t; });
    case Accessor::IntegerOfTwo:
        return orAbsent(reader.optionalInteger(key, "second"), [](qint64 n) { return QString::number(n); });
    case Accessor::RequiredInteger:
        return QString::number(reader.requiredInteger(key));
    case Accessor::RequiredReal:
        return QString::number(reader.requiredReal(key), 'g', 17);
    case Accessor::RequiredBoolean:
        return reader.requiredBoolean(key) ? u"true"_s : u"false"_s;
    case Accessor::RequiredObject:
        return QString::number(reader.requiredObject(key).size()) + u" keys"_s;
    case Accessor::RequiredArray:
        return QString::number(reader.requiredArray(key).size()) + u" elements"_s;
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when an enumerator has no case.
    return {};
}

// Marks a row whose input must be refused. It is compared with expected texts, so no row may use
// this string as a real decoded value.
const QString kFails = u"<FormatError>"_s;

} // namespace

class TestJsonLayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parserRefusesBadText_data()
    {
        // Each row holds a text that parseObject must refuse; the row name gives the reason.
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("invalid UTF-8 byte") << QByteArray("{\"a\":\"\xff\"}");
        // The bytes C0 AF spell "/" in two bytes where UTF-8 demands the one-byte form 2F.
        QTest::newRow("overlong UTF-8") << QByteArray("{\"a\":\"\xc0\xaf\"}");
        QTest::newRow("lone surrogate escape") << QByteArray("{\"a\":\"\\ud800\"}");
        QTest::newRow("garbage after the value") << QByteArray(R"({"a":1} x)");
        QTest::newRow("second value") << QByteArray(R"({"a":1}{})");
        // The explicit length of 11 is needed because a QByteArray built from a bare C string
        // stops at the first NUL, which would cut the text after x.
        QTest::newRow("raw NUL inside a string") << QByteArray("{\"a\":\"x\0y\"}", 11);
        QTest::newRow("raw NUL after the value") << QByteArray("{\"a\":1}\0", 8);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("number out of range") << QByteArray(R"({"a":1e400})");
        // One below the smallest qint64, -9223372036854775808.
        QTest::newRow("integer below int64") << QByteArray(R"({"a":-9223372036854775809})");
        QTest::newRow("unterminated") << QByteArray(R"({"a":[1,2)");
        QTest::newRow("deep nesting") << QByteArray(5000, '[') + QByteArray(5000, ']');
        // Valid JSON that parse itself takes, as valueTypedAccess does with the same text; only
        // parseObject insists on an object at the top.
        QTest::newRow("top level is an array") << QByteArray("[]");
    }

    void parserRefusesBadText()
    {
        QFETCH(QByteArray, text);
        json::DocumentParser parser;
        QVERIFY_THROWS_EXCEPTION(json::FormatError, parser.parseObject(text));
        // A refused text leaves the parser usable.
        QCOMPARE(json::ObjectReader(parser.parseObject(R"({"ok":1})")).integer("ok", 0), 1);
    }

    void parserCapsTheSize()
    {
        // The argument caps the input in bytes. The framing {"a":""} takes 8 of the 16, which
        // leaves 8 for the value.
        json::DocumentParser parser(16);
        const QByteArray atCap = R"({"a":"12345678"})";
        // Guards the test itself: if the literal were edited to another length, the boundary would
        // no longer be what is tested.
        QCOMPARE(atCap.size(), 16);
        QCOMPARE(json::ObjectReader(parser.parseObject(atCap)).text("a"), u"12345678"_s);
        try {
            // One digit more makes 17 bytes. The text is otherwise valid, so size is the only
            // ground for refusing it.
            parser.parse(R"({"a":"123456789"})");
            QFAIL("oversize text was accepted");
        } catch (const json::FormatError &error) {
            // Looks for the word "limit" in the message, so that a refusal for some other reason
            // does not pass as the size check.
            QVERIFY2(QByteArray(error.what()).contains("limit"), error.what());
        }
    }

    void utf16TextIsReadInPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // the value of "a"; kFails: refused

        // The parser's cap is 16 bytes of UTF-8.
        QTest::newRow("ascii at the cap") << u"{\"a\":\"12345678\"}"_s << u"12345678"_s;
        // 8 bytes of framing, 3 for the Chinese character and 4 for the surrogate pair make 15
        // bytes, just within the cap.
        QTest::newRow("Chinese and a surrogate pair") << u"{\"a\":\"中😀\"}"_s << u"中😀"_s;
        QTest::newRow("lone surrogate becomes U+FFFD") << u"{\"a\":\"\xD800\"}"_s << u"\uFFFD"_s;
        QTest::newRow("characters above the cap") << u"{\"a\":\"123456789\"}"_s << kFails;
        // Only 11 UTF-16 units, but 8 + 3 * 3 = 17 bytes in UTF-8. A check on the QString's length
        // alone would let it through.
        QTest::newRow("UTF-8 above the cap") << u"{\"a\":\"中文中\"}"_s << kFails;
        QTest::newRow("not JSON") << u"{\"a\":"_s << kFails;
    }

    void utf16TextIsReadInPlace()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        json::DocumentParser parser(16);
        json::PaddedUtf8Buffer buffer;
        // Another text first: the buffer is reused, and nothing of it may show through.
        (void)parser.parseObject(buffer, u"{\"a\":\"abcdefgh\"}"_s);
        // The throwing case ends here, because after a refusal there is no object to read a value
        // from.
        if (expected == kFails) {
            QVERIFY_THROWS_EXCEPTION(json::FormatError, parser.parseObject(buffer, text));
            return;
        }
        QCOMPARE(json::ObjectReader(parser.parseObject(buffer, text)).requiredText("a"), expected);
    }

    // Frames share the reader's UTF-8 buffer, never its parsed documents: an
    // envelope kept while later frames are read, or while the reader frees its
    // idle memory, still holds its own payload.
    void frameReaderKeepsEarlierEnvelopes()
    {
        WsFrameReader reader;
        // Each of these characters takes 3 bytes in UTF-8, so the value alone fills 15000 bytes of
        // the shared buffer.
        const QString longText = QString(5000, u'讲');
        const WsEnvelope first = reader.read(u"{\"type\":\"a\",\"payload\":{\"t\":\""_s + longText + u"\"}}"_s);
        (void)reader.read(u"{\"type\":\"dropped\",\"payload\":{}}"_s);
        // Released while the first envelope is still held, which is the moment its payload would
        // be lost if it lay in the reader's memory.
        reader.releaseIdleMemory();
        const WsEnvelope second = reader.read(u"{\"type\":\"b\",\"payload\":{\"t\":\"x\"}}"_s);
        QCOMPARE(first.type(), u"a"_s);
        // The first payload is read only after two further frames and a release, so leftovers of
        // the later frames would show up here.
        QCOMPARE(json::ObjectReader(first.payloadObject()).requiredText("t"), longText);
        QCOMPARE(second.type(), u"b"_s);
        QCOMPARE(json::ObjectReader(second.payloadObject()).requiredText("t"), u"x"_s);
    }

    void objectReaderKinds_data()
    {
        // Rows give an object, the accessor to call on key "k", and the rendered result or the
        // refusal marker. Together they fix three rules: null counts as absent for the accessors
        // with a fallback, the required ones refuse both, and a value of the wrong kind is refused
        // rather than converted, with textList and objectIfAny as the exceptions shown below.
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<QString>("expected");

        using enum Accessor;
        QTest::newRow("required text") << QByteArray(R"({"k":"汉字"})") << RequiredText << u"汉字"_s;
        QTest::newRow("required text absent") << QByteArray("{}") << RequiredText << kFails;
        QTest::newRow("required text null") << QByteArray(R"({"k":null})") << RequiredText << kFails;
        // Present but empty is a valid text; only absence, null or another kind is refused.
        QTest::newRow("required text empty is text") << QByteArray(R"({"k":""})") << RequiredText << QString();
        QTest::newRow("required text number") << QByteArray(R"({"k":1})") << RequiredText << kFails;
        // The escaped NUL must survive in the middle of the text. The _s literal carries its own
        // length, so the expected string does not end at the NUL either.
        QTest::newRow("text with escapes") << QByteArray("{\"k\":\"a\\\"\\u0000\\n\"}") << Text << u"a\"\0\n"_s;
        QTest::newRow("text absent") << QByteArray("{}") << Text << u"<fallback>"_s;
        QTest::newRow("text null") << QByteArray(R"({"k":null})") << Text << u"<fallback>"_s;
        QTest::newRow("text boolean") << QByteArray(R"({"k":false})") << Text << kFails;
        QTest::newRow("text array") << QByteArray(R"({"k":["a"]})") << Text << kFails;
        QTest::newRow("key is case sensitive") << QByteArray(R"({"K":"x"})") << Text << u"<fallback>"_s;
        QTest::newRow("integer") << QByteArray(R"({"k":-42})") << Integer << u"-42"_s;
        // An integer has no negative zero, so the sign is dropped; the real -0.0 keeps its sign in
        // the writer tests.
        QTest::newRow("integer minus zero") << QByteArray(R"({"k":-0})") << Integer << u"0"_s;
        QTest::newRow("integer int64 max")
            << QByteArray(R"({"k":9223372036854775807})") << Integer << u"9223372036854775807"_s;
        // This is 2^63, one above the largest qint64. It is refused instead of wrapping round to a
        // negative number.
        QTest::newRow("integer above int64") << QByteArray(R"({"k":9223372036854775808})") << Integer << kFails;
        // The spelling decides the kind, not the value: 2.0 and 1e2 are whole numbers, yet a
        // fraction or exponent makes them reals.
        QTest::newRow("integer written 2.0") << QByteArray(R"({"k":2.0})") << Integer << kFails;
        QTest::newRow("integer written 1e2") << QByteArray(R"({"k":1e2})") << Integer << kFails;
        QTest::newRow("integer as text") << QByteArray(R"({"k":"5"})") << Integer << kFails;
        QTest::newRow("integer null") << QByteArray(R"({"k":null})") << Integer << u"-1"_s;
        QTest::newRow("real") << QByteArray(R"({"k":2.0})") << Real << u"2"_s;
        QTest::newRow("real exponent") << QByteArray(R"({"k":25e-1})") << Real << u"2.5"_s;
        // The same rule the other way round: a bare 2 is an integer and is not widened to a real.
        QTest::newRow("real written 2") << QByteArray(R"({"k":2})") << Real << kFails;
        // Ten places after the point shift the exponent to -2147483649, one below the smallest
        // 32-bit int. The value is far too small for a double and must come out as zero.
        QTest::newRow("real with extreme exponent")
            << QByteArray(R"({"k":0.0000000001e-2147483639})") << Real << u"0"_s;
        QTest::newRow("real absent") << QByteArray("{}") << Real << u"-1.5"_s;
        QTest::newRow("boolean") << QByteArray(R"({"k":true})") << Boolean << u"true"_s;
        QTest::newRow("boolean as 1") << QByteArray(R"({"k":1})") << Boolean << kFails;
        QTest::newRow("boolean as text") << QByteArray(R"({"k":"true"})") << Boolean << kFails;
        // Text elements give their content without quotes, while the other kinds give their JSON
        // text. 2.0 keeps its fraction, and nested objects and arrays come out in compact form.
        QTest::newRow("text list of every kind") << QByteArray(R"({"k":["a",3,2.5,2.0,-7,true,null,{"x":[1,"y"]},[]]})")
                                                 << TextList << uR"(a|3|2.5|2.0|-7|true|null|{"x":[1,"y"]}|[])"_s;
        QTest::newRow("text list absent") << QByteArray("{}") << TextList << QString();
        QTest::newRow("text list not an array") << QByteArray(R"({"k":"a"})") << TextList << kFails;
        QTest::newRow("object list") << QByteArray(R"({"k":[{},{"a":1}]})") << ObjectList << u"2 objects"_s;
        QTest::newRow("object list null") << QByteArray(R"({"k":null})") << ObjectList << u"0 objects"_s;
        // One element of another kind refuses the whole list; it is not skipped.
        QTest::newRow("object list with a number") << QByteArray(R"({"k":[{},1]})") << ObjectList << kFails;
        QTest::newRow("object list is an object") << QByteArray(R"({"k":{}})") << ObjectList << kFails;
        QTest::newRow("optional object") << QByteArray(R"({"k":{"a":1}})") << OptionalObject << u"1 keys"_s;
        QTest::newRow("optional object wrong kind") << QByteArray(R"({"k":[]})") << OptionalObject << kFails;
        // Here a wrong kind counts as absent, whereas optionalObject refuses it in the row above.
        QTest::newRow("object if any, wrong kind") << QByteArray(R"({"k":"x"})") << ObjectIfAny << u"<absent>"_s;
        QTest::newRow("object if any") << QByteArray(R"({"k":{}})") << ObjectIfAny << u"0 keys"_s;
        QTest::newRow("first of two texts") << QByteArray(R"({"k":"a","second":"b"})") << TextOfTwo << u"a"_s;
        // A null under the first key counts as absent, so the second key is consulted.
        QTest::newRow("null falls to second text") << QByteArray(R"({"k":null,"second":"b"})") << TextOfTwo << u"b"_s;
        QTest::newRow("second text checked") << QByteArray(R"({"second":1})") << TextOfTwo << kFails;
        // A first value of the wrong kind is refused at once; the good second value does not cover
        // for it.
        QTest::newRow("first text wrong kind") << QByteArray(R"({"k":1,"second":"b"})") << TextOfTwo << kFails;
        QTest::newRow("neither integer") << QByteArray("{}") << IntegerOfTwo << u"<absent>"_s;
        QTest::newRow("second integer") << QByteArray(R"({"second":20})") << IntegerOfTwo << u"20"_s;
        QTest::newRow("required integer") << QByteArray(R"({"k":-3})") << RequiredInteger << u"-3"_s;
        QTest::newRow("required integer null") << QByteArray(R"({"k":null})") << RequiredInteger << kFails;
        QTest::newRow("required integer written 3.0") << QByteArray(R"({"k":3.0})") << RequiredInteger << kFails;
        QTest::newRow("required integer above int64")
            << QByteArray(R"({"k":9223372036854775808})") << RequiredInteger << kFails;
        QTest::newRow("required real") << QByteArray(R"({"k":0.5})") << RequiredReal << u"0.5"_s;
        QTest::newRow("required real absent") << QByteArray("{}") << RequiredReal << kFails;
        QTest::newRow("required real written 3") << QByteArray(R"({"k":3})") << RequiredReal << kFails;
        QTest::newRow("required boolean") << QByteArray(R"({"k":false})") << RequiredBoolean << u"false"_s;
        QTest::newRow("required boolean null") << QByteArray(R"({"k":null})") << RequiredBoolean << kFails;
        QTest::newRow("required boolean as 0") << QByteArray(R"({"k":0})") << RequiredBoolean << kFails;
        QTest::newRow("required object") << QByteArray(R"({"k":{"a":1}})") << RequiredObject << u"1 keys"_s;
        QTest::newRow("required object is an array") << QByteArray(R"({"k":[]})") << RequiredObject << kFails;
        QTest::newRow("required array") << QByteArray(R"({"k":[1,2]})") << RequiredArray << u"2 elements"_s;
        QTest::newRow("required array absent") << QByteArray("{}") << RequiredArray << kFails;
        QTest::newRow("required array is an object") << QByteArray(R"({"k":{}})") << RequiredArray << kFails;
    }

    void objectReaderKinds()
    {
        QFETCH(QByteArray, object);
        QFETCH(Accessor, accessor);
        QFETCH(QString, expected);

        json::DocumentParser parser;
        // The parser is a named local declared before the reader, so the parsed object stays alive
        // for as long as the reader looks into it.
        const json::ObjectReader reader(parser.parseObject(object));
        if (expected != kFails) {
            QCOMPARE(readKey(reader, accessor, "k"), expected);
            return;
        }
        try {
            // The result is kept so that a wrongly accepted value appears in the failure message.
            // An exception of another type is not caught here and fails the test.
            const QString unexpected = readKey(reader, accessor, "k");
            QFAIL(qPrintable(u"decoded as "_s + unexpected));
        } catch (const json::FormatError &error) {
            // The message names the key at fault, whichever key that is.
            const QByteArray message(error.what());
            // The two-key accessors may fail on either name: {"second":1} is at fault under
            // "second", not under "k".
            QVERIFY2(message.contains("\"k\"") || message.contains("\"second\""), error.what());
        }
    }

    void writerNumberFormsAndOrder()
    {
        // The keys are deliberately out of alphabetical order, since members must come out in the
        // order written. The double 2.0 keeps a fraction while the int 2 has none, the float 7.3f
        // widened to double shows its extra digits, and raw text is copied byte for byte, so 1.50
        // keeps its zero. The view has an explicit length of 3 to carry its NUL.
        json::Writer writer;
        // clang-format off
        writer.beginObject()
            .key("z").value(2.0)
            .key("a").value(2)
            .key("width").value(double(7.3f))
            .key("big").value(std::numeric_limits<qint64>::min())
            .key("tiny").value(1e-7)
            .key("huge").value(1e21)
            .key("neg0").value(-0.0)
            .key("text").value(u"引号\"\\\n\u0001"_s)
            .key("view").value(std::string_view("a\0b", 3))
            .key("none").null()
            .key("list").beginArray().value(true).value(false).raw(R"({"kept":[1.50]})").endArray()
            .endObject();
        // clang-format on
        const QByteArray expected = R"({"z":2.0,"a":2,"width":7.300000190734863,"big":-9223372036854775808,)"
                                    "\"tiny\":1e-7,\"huge\":1e21,\"neg0\":-0.0,\"text\":\"引号\\\"\\\\\\n\\u0001\","
                                    "\"view\":\"a\\u0000b\",\"none\":null,\"list\":[true,false,{\"kept\":[1.50]}]}";
        QCOMPARE(writer.toByteArray(), expected);
    }

    // Reals come out as the shortest text that reads back to the same double,
    // with a fraction or exponent, the exponent without plus sign or padding.
    void writerRealsInShortestForm_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("17 significant digits") << 7.0710678118654755 << QByteArray("7.0710678118654755");
        QTest::newRow("integral") << 1.0 << QByteArray("1.0");
        // 123456789.0 takes 11 characters and 1.23456789e8 takes 12, so the plain form wins.
        QTest::newRow("integral, 9 digits") << 123456789.0 << QByteArray("123456789.0");
        // Here the exponent wins: 1e5 has 3 characters against 8 for 100000.0. It still reads back
        // as a real, because an exponent is enough to mark one.
        QTest::newRow("integral, exponent shorter") << 100000.0 << QByteArray("1e5");
        QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
        // The sum is not the double nearest to 0.3, so it needs 17 digits; writing 0.3 would read
        // back as a different number.
        QTest::newRow("sum off by one ulp") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        QTest::newRow("minus zero") << -0.0 << QByteArray("-0.0");
        QTest::newRow("large exponent") << 1e21 << QByteArray("1e21");
        QTest::newRow("small exponent") << -2.5e-7 << QByteArray("-2.5e-7");
        QTest::newRow("largest") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e308");
        QTest::newRow("smallest normal") << std::numeric_limits<double>::min() << QByteArray("2.2250738585072014e-308");
        // The exact value is about 4.94e-324, but one digit is enough, since no other double lies
        // nearer to 5e-324.
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << QByteArray("5e-324");
    }

    void writerRealsInShortestForm()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, text);
        json::Writer writer;
        // Written twice, so the number is checked both at the start of an array and straight after
        // a comma.
        writer.beginArray().value(number).value(number).endArray();
        QCOMPARE(writer.toByteArray(), "[" + text + "," + text + "]");
        // Read back and written again, the text keeps its bytes.
        json::DocumentParser parser;
        QCOMPARE(json::Value::fromElement(parser.parse(writer.toByteArray())).toJson(), writer.toByteArray());
    }

    void writerRealsReadBackExactly_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("one third") << 1.0 / 3.0;
        QTest::newRow("pixel coordinate") << 1933.207485;
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("largest") << std::numeric_limits<double>::max();
        // A whole number must be written with a fraction or exponent, or the strict real accessor
        // would refuse it on the way back.
        QTest::newRow("integral") << 123456789.0;
    }

    void writerRealsReadBackExactly()
    {
        QFETCH(double, number);
        json::Writer writer;
        writer.beginObject().key("k").value(number).endObject();
        json::DocumentParser parser;
        // The fallback is 0 and none of the rows uses 0, so a lost key cannot pass for a correct
        // result.
        QCOMPARE(json::ObjectReader(parser.parseObject(writer.toByteArray())).real("k", 0), number);
    }

    void writerRefusesNonFiniteReals_data()
    {
        // JSON has no spelling for these three, so the writer has to throw instead of putting out
        // text that no parser takes.
        QTest::addColumn<double>("number");
        QTest::newRow("NaN") << std::nan("");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }

    void writerRefusesNonFiniteReals()
    {
        QFETCH(double, number);
        json::Writer writer;
        // Opened outside the checked expression, so the exception can only come from writing the
        // number.
        writer.beginArray();
        QVERIFY_THROWS_EXCEPTION(json::FormatError, writer.value(number));
    }

    // The number texts a copy of a sender's JSON keeps as sent; any other is written anew.
    void keptNumberTexts_data()
    {
        // The range is judged on the whole number, not on the written exponent: 10e307 is 1e308
        // and kept, while 100e307 is 1e309 and not. Likewise 0.01e-322 is 1e-324 and kept, but
        // 0.001e-322 is 1e-325 and not. Zero fits with any exponent of up to three digits, so
        // 0e999 is kept.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("number"); // has the JSON number grammar
        // Names the row after the text itself, cut to 40 bytes so that the very long numbers stay
        // readable. The last argument defaults to true, as only the final group is not JSON.
        const auto row = [](const QByteArray &text, bool kept, bool number = true) {
            QTest::addRow("%s", text.left(40).constData()) << text << kept << number;
        };
        // The writer's forms, and other short ones every reader takes.
        for (const char *text : {"0",
                                 "-0",
                                 "7",
                                 "-12",
                                 "1.5",
                                 "-0.25",
                                 "1.50",
                                 "2.0",
                                 "1933.207485",
                                 "0.30000000000000004",
                                 "7.300000190734863",
                                 "-9223372036854775808",
                                 "18446744073709551615",
                                 "1e-7",
                                 "1e21",
                                 "1e5",
                                 "-2.5e-7",
                                 "1e-07",
                                 "1e+21",
                                 "2.5E+3",
                                 "1.7976931348623157e308",
                                 "-2.2250738585072014e-308",
                                 "5e-324",
                                 "4.9406564584124654e-324",
                                 "10e307",
                                 "0.01e-322",
                                 "0e999",
                                 "-0.0e-999",
                                 "123456789012345678901234567890.5"})
            row(text, true);
        // RapidJSON 1.1.0 overflows reading this exponent (CVE-2024-38517).
        row("0.0000000001e-2147483639", false);
        // Exponents of more than three digits, whatever their value.
        row("1e0001", false);
        // Even a zero is refused with four exponent digits; the count of digits decides before the
        // value matters.
        row("0e0000", false);
        row("1e" + QByteArray(30, '0') + "5", false);
        // Decimal exponents no double has.
        for (const char *text : {"1e400", "1e-400", "1e309", "100e307", "0.001e-322", "1e-325"})
            row(text, false);
        // Longer than 32 bytes.
        row("1." + QByteArray(399, '3'), false);
        // 2 + 30 + 1 = 33 bytes, one over the limit, although the value is an ordinary small
        // number.
        row("0." + QByteArray(30, '0') + "1", false);
        // 33 bytes. The same number with a single 5 after the point has 32 and is among the kept
        // ones above.
        row("123456789012345678901234567890.55", false);
        row(QByteArray(40, '9'), false);
        // Not a JSON number.
        for (const char *text : {"", "-", "01", "-01", "1.", ".5", "1e", "1e+", "+1", "1.2.3", "1e5e5", "--1", "1-2"})
            row(text, false, false);
    }

    void keptNumberTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, kept);
        QFETCH(bool, number);
        QCOMPARE(json::isKeptNumberText(json::bytesView(text)), kept);
        if (!number)
            return; // a text that is not JSON is no case for the ways below
        // Within a JSON text, however it is read.
        const QByteArray inArray = "[" + text + "]";
        // Runs the available scan implementations in turn. They must agree with the check on the
        // bare text, and the name in the message tells which one did not.
        for (const json::detail::NumberScan &scan : json::detail::numberScans())
            QVERIFY2(scan.hasOnlyKeptNumbers(json::bytesView(inArray)) == kept, scan.name);
    }

    // Every number the writer and simdjson write is kept.
    void writtenNumbersAreKept()
    {
        // A fixed seed makes a failing number come up again on the next run.
        QRandomGenerator random(20260101);
        json::DocumentParser parser;
        for (int i = 0; i < 20000; ++i) {
            // Random bits taken as a double spread over the whole range of exponents, which random
            // decimal values would not. memcpy reads them without breaking the aliasing rules.
            const quint64 bits = random.generate64();
            double number;
            std::memcpy(&number, &bits, sizeof number);
            // About one pattern in 2048 is a NaN or an infinity, and the writer throws on those.
            if (!std::isfinite(number))
                continue;
            json::Writer writer;
            // The same bits also go in as a qint64, which gives long integers of up to 19 digits
            // and a sign.
            writer.beginArray().value(number).value(qint64(bits)).endArray();
            const QByteArray written = writer.toByteArray();
            QVERIFY2(json::hasOnlyKeptNumbers(json::bytesView(written)), written.constData());
            // simdjson formats the parsed numbers by its own rules, so its spelling may differ
            // from the writer's and has to be checked separately.
            const std::string again = simdjson::minify(parser.parse(written));
            QVERIFY2(json::hasOnlyKeptNumbers(again), again.c_str());
        }
        // The ends of the range, both zeros and the values where the notation changes are too rare
        // for random bits to hit, so they are listed.
        for (const double number : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                                    -std::numeric_limits<double>::denorm_min(), 0.0, -0.0, 1e21, 1e-7, 100000.0}) {
            json::Writer writer;
            writer.beginArray().value(number).endArray();
            const QByteArray written = writer.toByteArray();
            QVERIFY2(json::hasOnlyKeptNumbers(json::bytesView(written)), written.constData());
            const std::string again = simdjson::minify(parser.parse(written));
            QVERIFY2(json::hasOnlyKeptNumbers(again), again.c_str());
        }
    }

    void numbersAreFoundOutsideStringsOnly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("kept");
        // Refused wherever it stands as a number, so the rows can move it about and see whether it
        // is found.
        const QByteArray cve = "0.0000000001e-2147483639";
        // A text without a number has nothing to refuse, so even an empty one passes.
        QTest::newRow("none") << QByteArray() << true;
        QTest::newRow("kept") << QByteArray("{\"dx\":1.5,\"dy\":-0.25,\"w\":1e-7,\"n\":[7,-0,true,false,null]}")
                              << true;
        // The same characters within quotes are text and must not be judged as numbers.
        QTest::newRow("in a string") << QByteArray("[\"0.0000000001e-2147483639\",\"1e99999\"]") << true;
        QTest::newRow("in a key") << QByteArray("{\"1e99999\":1}") << true;
        QTest::newRow("a member") << QByteArray("{\"dx\":" + cve + "}") << false;
        // The escaped quote does not close the string, so 1e99999 is still text.
        QTest::newRow("after an escaped quote") << QByteArray("[\"a\\\"1e99999\"]") << true;
        // The two backslashes form one escaped backslash, so the following quote does close the
        // string and 1e99999 is a number.
        QTest::newRow("after an escaped backslash") << QByteArray("[\"a\\\\\",1e99999]") << false;
        QTest::newRow("white space") << QByteArray("[ 1e-7 ,\n 2 ]") << true;
        QTest::newRow("white space, not kept") << QByteArray("[ " + cve + " ]") << false;
        QTest::newRow("hundreds of digits") << "[" + QByteArray(200, '1') + "]" << false;
        QTest::newRow("hundreds of digits in a string") << "[\"" + QByteArray(200, '1') + "\"]" << true;
        // The string is longer than several blocks while the number is short, so its refusal must
        // come from the four exponent digits and not from a length.
        QTest::newRow("an exponent a string long") << "[\"" + QByteArray(200, 'a') + "\",1e0001]" << false;
        // Each place around the 64-byte blocks the text is read in.
        for (int at = 40; at < 140; ++at) {
            // The prefix is at + 1 bytes long, so the number after it starts at offsets 41 to 140
            // and passes over the block boundaries at 64 and 128.
            const QByteArray before = "[\"" + QByteArray(at - 3, 'x') + "\",";
            // The second number has exactly 32 digits, the longest kept; the 33-digit row below is
            // one over.
            QTest::addRow("at %d, kept", at) << before + "1.5e-7,12345678901234567890123456789012]" << true;
            QTest::addRow("at %d, CVE", at) << before + cve + "]" << false;
            QTest::addRow("at %d, 33 digits", at) << before + QByteArray(33, '7') + "]" << false;
            // The backslash is at offset at + 2. With at = 61 it ends one block at 63 and its
            // quote opens the next at 64, so the escape must carry over.
            QTest::addRow("at %d, escaped quote", at) << "[\"" + QByteArray(at, 'x') + "\\\"1e99999\"]" << true;
            // Four backslashes are two escaped pairs, so the quote after them closes the string.
            // With at = 60 they fill offsets 62 to 65, and whether their number is odd or even
            // must be tracked across the boundary at 64.
            QTest::addRow("at %d, escaped backslashes", at)
                << "[\"" + QByteArray(at, 'x') + "\\\\\\\\\",1e99999]" << false;
        }
    }

    void numbersAreFoundOutsideStringsOnly()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, kept);
        for (const json::detail::NumberScan &scan : json::detail::numberScans())
            QVERIFY2(scan.hasOnlyKeptNumbers(json::bytesView(text)) == kept, scan.name);
        // The function that other code calls must give the same answer as the separate scans.
        QCOMPARE(json::hasOnlyKeptNumbers(json::bytesView(text)), kept);
    }

    // Random valid JSON: every way of reading finds what the reference finds.
    void numberScansAgreeOnRandomTexts()
    {
        QRandomGenerator random(7);
        // Gives 0 to below - 1, so pick(n) == 0 is true about once in n draws.
        const auto pick = [&](int below) { return int(random.bounded(below)); };
        // A nonzero first digit matters for whole parts, because JSON does not allow 01; fractions
        // and exponents may start with 0.
        const auto digits = [&](int count, bool leadingNonzero) {
            QByteArray text;
            for (int i = 0; i < count; ++i)
                text.append(char('0' + (i == 0 && leadingNonzero ? 1 + pick(9) : pick(10))));
            return text;
        };
        const auto number = [&] {
            QByteArray text = pick(3) == 0 ? "-" : "";
            // Usually 1 to 8 digits, but one time in five the range reaches 40, so that numbers
            // over the 32-byte limit occur. A leading zero stands alone.
            text += pick(4) == 0 ? QByteArray("0") : digits(1 + pick(pick(5) == 0 ? 40 : 8), true);
            if (pick(2) == 0)
                text += "." + digits(1 + pick(pick(5) == 0 ? 40 : 8), false);
            if (pick(3) == 0) {
                text += pick(2) == 0 ? "e" : "E";
                text += std::array{"", "+", "-"}[pick(3)];
                // Up to 3 exponent digits as a rule and up to 12 in one case out of four, so both
                // sides of the three-digit limit are covered.
                text += digits(1 + pick(pick(4) == 0 ? 12 : 3), false);
            }
            return text;
        };
        const auto string = [&] {
            // Escapes are whole pieces, so any sequence of them is still a valid JSON string.
            // Number-like pieces such as 1e99999 test that strings are left out.
            static const char *const pieces[] = {"a",    "e",   "1",       "-",  ".",       "E", "\\\"",
                                                 "\\\\", "\\n", "\\u0041", "引", "1e99999", " "};
            QByteArray text = "\"";
            // One string in six may have up to 119 pieces, enough to run across several 64-byte
            // blocks.
            for (int i = pick(pick(6) == 0 ? 120 : 6); i > 0; --i)
                text += pieces[pick(std::size(pieces))];
            return text + "\"";
        };
        const auto space = [&] { return pick(4) == 0 ? QByteArray(pick(3), ' ') + (pick(2) ? "\n" : "") : ""; };
        // A std::function held by reference lets the lambda call itself for nested values.
        std::function<QByteArray(int)> value = [&](int depth) -> QByteArray {
            // Below depth 3 only the first three cases are drawn, numbers, strings and literals,
            // so the nesting always ends.
            switch (depth > 3 ? pick(3) : pick(5)) {
            case 0:
                return number();
            case 1:
                return string();
            case 2:
                return QByteArray(pick(3) == 0 ? "true" : pick(2) == 0 ? "false" : "null");
            case 3: {
                QByteArray text = "[";
                // Counts down so that the last element, i = 1, gets no comma. A count of 0 gives
                // an empty array, which is valid too.
                for (int i = pick(8); i > 0; --i)
                    text += space() + value(depth + 1) + space() + (i > 1 ? "," : "");
                return text + "]";
            }
            default: {
                QByteArray text = "{";
                for (int i = pick(8); i > 0; --i)
                    text += space() + string() + space() + ":" + space() + value(depth + 1) + (i > 1 ? "," : "");
                return text + "}";
            }
            }
        };
        const std::vector<json::detail::NumberScan> scans = json::detail::numberScans();
        // Counts the refused texts. If nearly all 3000 had the same outcome, agreement between the
        // scans would prove little.
        int unkept = 0;
        for (int i = 0; i < 3000; ++i) {
            // The outer brackets put even a single scalar inside an array, so no text is a bare
            // number.
            const QByteArray text = "[" + value(0) + "]";
            // The first scan in the list serves as the reference the others are measured against.
            const bool kept = scans.front().hasOnlyKeptNumbers(json::bytesView(text));
            unkept += kept ? 0 : 1;
            for (const json::detail::NumberScan &scan : scans)
                QVERIFY2(scan.hasOnlyKeptNumbers(json::bytesView(text)) == kept,
                         QByteArray(scan.name + QByteArray(": ") + text).constData());
        }
        // Both outcomes are well represented.
        QVERIFY(unkept > 300 && unkept < 2700);
    }

    void minifiedAsSentKeepsNumbersInTheirKeptForms()
    {
        // Every value as it was spelt, white space gone.
        QCOMPARE(json::minifiedAsSent("{ \"dx\" : 1.50 , \"s\" : \" a b \" , \"e\" : 1E+5 }"),
                 std::optional(QByteArray("{\"dx\":1.50,\"s\":\" a b \",\"e\":1E+5}")));
        // A number outside them refuses the copy, which is then written anew.
        QCOMPARE(json::minifiedAsSent("{\"dx\":0.0000000001e-2147483639}"), std::nullopt);
        QCOMPARE(json::minifiedAsSent("[" + std::string(400, '1') + "]"), std::nullopt);
        // Malformed text gives the same empty result as a number that is not kept; the caller gets
        // no exception to handle.
        QCOMPARE(json::minifiedAsSent("[\"unterminated"), std::nullopt);
        QByteArray out = "[1,";
        // A refused copy must leave the target as it was, so the caller can go on to append the
        // value in another way after "[1,".
        QVERIFY(!json::appendMinifiedAsSent(out, "[1e-400]"));
        QCOMPARE(out, QByteArray("[1,"));
        // Only the appended part is minified; the bytes already in the target stay in front of it.
        QVERIFY(json::appendMinifiedAsSent(out, "[ 1e-300 ]"));
        QCOMPARE(out, QByteArray("[1,[1e-300]"));
    }

    void valueRoundTripsUnchanged_data()
    {
        // The texts are compared byte for byte after the round trip, so rows must already be in
        // the form the value writes: no white space, and reals in their shortest form.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("stroke") << QByteArray(
            R"({"type":"SmoothLine","smoothLevel":2,"brushPrecision":0.4,"points":[{"dx":1.0,"dy":2.5}],)"
            R"("paint":{"color":4278190080,"strokeWidth":7.300000190734863},"id":"s1","useBezierCurve":true})");
        QTest::newRow("keys out of order, duplicates kept") << QByteArray(R"({"z":1,"a":2,"z":3})");
        // The last two exceed qint64, up to the largest unsigned 64-bit integer, and must keep
        // their digits rather than turn into reals.
        QTest::newRow("integer edges") << QByteArray(
            R"([-9223372036854775808,9223372036854775807,9223372036854775808,18446744073709551615])");
        QTest::newRow("reals") << QByteArray(R"([2.0,-0.0,1e21,1e-7,0.1,1.7976931348623157e308])");
        QTest::newRow("texts") << QByteArray("[\"\",\"汉字\",\"\\\"\\\\\\n\\u0000\\u001F\",\"😀\"]");
        QTest::newRow("nested empties and null") << QByteArray(R"({"a":[],"b":{},"c":[[null]],"d":false})");
        // parse and Value take a scalar at the top, unlike parseObject.
        QTest::newRow("scalar at top") << QByteArray("42");
    }

    void valueRoundTripsUnchanged()
    {
        QFETCH(QByteArray, text);
        json::DocumentParser parser;
        const json::Value value = json::Value::fromElement(parser.parse(text));
        // The value no longer needs the parsed document.
        parser.parse(R"({"other":["document"]})");
        QCOMPARE(value.toJson(), text);
    }

    void valueTypedAccess()
    {
        json::DocumentParser parser;
        const json::Value value = json::Value::fromObject(parser.parseObject(
            R"({"n":2,"r":2.0,"t":"x","b":true,"z":null,"big":9223372036854775808,"l":[1,"a"],"n":3})"));
        // Reusing the parser replaces its document, so the checks below pass only if the value
        // holds its own data.
        parser.parse("[]");

        QCOMPARE(value.kind(), json::Value::Kind::Object);
        QStringList keys;
        for (const auto &member : value.members())
            keys << member.first;
        // Members keep the order of the text, and the repeated key n is listed twice.
        QCOMPARE(keys, QStringList({u"n"_s, u"r"_s, u"t"_s, u"b"_s, u"z"_s, u"big"_s, u"l"_s, u"n"_s}));

        const json::Value &n = *value.member(u"n");
        QCOMPARE(n.toInteger(), std::optional<qint64>(2)); // the first of duplicate keys
        // No conversion between number kinds: an integer gives no real, and 2.0 below gives no
        // integer.
        QCOMPARE(n.toReal(), std::nullopt);
        const json::Value &r = *value.member(u"r");
        QCOMPARE(r.kind(), json::Value::Kind::Real);
        QCOMPARE(r.toReal(), std::optional<double>(2.0));
        QCOMPARE(r.toInteger(), std::nullopt);
        QCOMPARE(value.member(u"t")->toText(), std::optional<QString>(u"x"_s));
        QCOMPARE(value.member(u"t")->toBool(), std::nullopt);
        QCOMPARE(value.member(u"b")->toBool(), std::optional<bool>(true));
        QVERIFY(value.member(u"z")->isNull());
        QCOMPARE(value.member(u"big")->kind(), json::Value::Kind::Integer);
        // 2^63 is still of integer kind, but it does not fit a qint64, so the typed access returns
        // nothing. Kind alone does not promise a value.
        QCOMPARE(value.member(u"big")->toInteger(), std::nullopt);
        QCOMPARE(value.member(u"l")->elements().size(), 2);
        // Asking for the members of an array, or the elements of an object, gives an empty list
        // instead of failing.
        QVERIFY(value.member(u"l")->members().isEmpty());
        QVERIFY(value.elements().isEmpty());
        // A missing key gives a null pointer, so callers must check before using the result when
        // the key may be absent.
        QCOMPARE(value.member(u"missing"), nullptr);

        // Copies share the parsed members instead of duplicating them.
        const json::Value copy = value;
        // Compares addresses, not contents, since a deep copy would have equal members at another
        // address.
        QCOMPARE(&copy.members(), &value.members());
    }
};

// Builds a main with a QCoreApplication and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestJsonLayer)
#include "test_json_layer.moc"
