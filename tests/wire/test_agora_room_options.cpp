/*
 * Checks how settings for a whiteboard room are read from loosely written input: region names,
 * whiteboard scopes and protocol versions, and then how a token record is turned into room
 * options. The table-driven tests come in pairs: the _data slot fills the rows, and Qt Test runs
 * the slot of the same name once per row, which fetches the columns by name and type. An unknown
 * region falls back to a default, whereas an unknown scope or version gives an empty optional.
 */
#include "wire/json/json_read.h"
#include "wire/records/agora_room_options.h"
#include "wire/records/agora_whiteboard_token.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test keeps table cells as QVariant, so the column types are declared to the meta-type system.
// The macro specialises a template and has to stand outside any namespace or class, before the
// first use.
Q_DECLARE_METATYPE(FastRegion)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<double>)

class TestAgoraRoomOptions : public QObject
{
    Q_OBJECT

private slots:
    void regions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<FastRegion>("region");
        QTest::addColumn<QString>("wireText");

        QTest::newRow("cn-hz") << u"cn-hz"_s << FastRegion::cnHz << u"cn-hz"_s;
        QTest::newRow("upper case with dash") << u"US-SV"_s << FastRegion::usSv << u"us-sv"_s;
        // Case is ignored, an underscore counts as a dash and blanks at the ends are dropped, so "
        // us_sv " is read as us-sv. Writing the region back gives the lower-case form with a dash,
        // not the text that was read.
        QTest::newRow("underscore with blanks") << u" us_sv "_s << FastRegion::usSv << u"us-sv"_s;
        QTest::newRow("SG") << u"SG"_s << FastRegion::sg << u"sg"_s;
        QTest::newRow("in_mum") << u"in_mum"_s << FastRegion::inMum << u"in-mum"_s;
        QTest::newRow("gb-lon") << u"Gb-Lon"_s << FastRegion::gbLon << u"gb-lon"_s;
        QTest::newRow("unknown region") << u"eu-west"_s << FastRegion::cnHz << u"cn-hz"_s;
        QTest::newRow("empty") << QString() << FastRegion::cnHz << u"cn-hz"_s;
        // Trimming covers the ends only. A blank between the parts does not stand for a dash, so
        // this text is unknown and yields cnHz.
        QTest::newRow("inner blank") << u"us sv"_s << FastRegion::cnHz << u"cn-hz"_s;
    }

    void regions()
    {
        QFETCH(QString, text);
        QFETCH(FastRegion, region);
        QFETCH(QString, wireText);
        QCOMPARE(parseFastRegion(text), region);
        // The fetched local variable wireText hides the function of that name, so the call needs
        // the leading :: to compile.
        QCOMPARE(::wireText(region), wireText);
    }

    void scopesRoundTrip()
    {
        for (const AgoraWhiteboardScope scope : {AgoraWhiteboardScope::shared, AgoraWhiteboardScope::studentAnswer})
            QCOMPARE(agoraWhiteboardScopeFromWireText(wireText(scope)), std::optional(scope));
        // Scopes are matched by exact case, unlike regions, and have no default.
        QCOMPARE(agoraWhiteboardScopeFromWireText(QStringLiteral("Shared")), std::nullopt);
        QCOMPARE(agoraWhiteboardScopeFromWireText(QString()), std::nullopt);
    }

    void protocolVersions_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<int>>("version");

        QTest::newRow("integer") << QByteArray("3") << std::optional<int>(3);
        QTest::newRow("integer 0 unchanged") << QByteArray("0") << std::optional<int>(0);
        QTest::newRow("largest int") << QByteArray("2147483647") << std::optional<int>(2147483647);
        QTest::newRow("real truncated") << QByteArray("2.9") << std::optional<int>(2);
        // The fraction is dropped toward zero; rounding down would give -3 here.
        QTest::newRow("negative real toward zero") << QByteArray("-2.9") << std::optional<int>(-2);
        QTest::newRow("text with trailing blank") << QByteArray(R"("3 ")") << std::optional<int>(3);
        QTest::newRow("text with blanks around") << QByteArray(R"(" 3 ")") << std::optional<int>(3);
        QTest::newRow("text v3") << QByteArray(R"("v3")") << std::optional<int>();
        // Text is held to a stricter rule than a number: the JSON number 2.9 becomes 2, but "3.5"
        // in quotes gives no version.
        QTest::newRow("text with fraction") << QByteArray(R"("3.5")") << std::optional<int>();
        QTest::newRow("empty text") << QByteArray(R"("")") << std::optional<int>();
        QTest::newRow("text above int") << QByteArray(R"("99999999999")") << std::optional<int>();
        QTest::newRow("null") << QByteArray("null") << std::optional<int>();
        QTest::newRow("boolean") << QByteArray("true") << std::optional<int>();
        QTest::newRow("list") << QByteArray("[3]") << std::optional<int>();
        QTest::newRow("object") << QByteArray(R"({"v":3})") << std::optional<int>();
        // 4294967299 is 2^32 + 3, so a plain cut to 32 bits would give a believable 3. The range
        // has to be checked before the value is narrowed.
        QTest::newRow("integer above int") << QByteArray("4294967299") << std::optional<int>();
        QTest::newRow("integer below int") << QByteArray("-2147483649") << std::optional<int>();
        QTest::newRow("integer above int64") << QByteArray("18446744073709551615") << std::optional<int>();
        QTest::newRow("huge real") << QByteArray("1e300") << std::optional<int>();
    }

    void protocolVersions()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<int>, version);
        json::DocumentParser parser;
        QCOMPARE(parseProtocolVersionValue(parser.parse(json)), version);
    }

    void roomOptionsFromToken_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<std::optional<double>>("ratio");
        QTest::addColumn<FastRegion>("expectedRegion");

        QTest::newRow("default region, writable, ratio")
            << u"cn-hz"_s << true << std::optional<double>(0.5625) << FastRegion::cnHz;
        QTest::newRow("read-only, no ratio") << u"US-SV"_s << false << std::optional<double>() << FastRegion::usSv;
        QTest::newRow("unknown region") << u"eu-west"_s << false << std::optional<double>(1.0) << FastRegion::cnHz;
    }

    void roomOptionsFromToken()
    {
        QFETCH(QString, region);
        QFETCH(bool, writable);
        QFETCH(std::optional<double>, ratio);
        QFETCH(FastRegion, expectedRegion);

        AgoraWhiteboardToken token;
        token.appIdentifier = u"app-1"_s;
        token.uuid = u"wb-room"_s;
        token.roomToken = u"secret"_s;
        token.uid = u"member-1"_s;
        token.region = region;
        token.writable = writable;

        const FastRoomOptions options = token.toFastRoomOptions(ratio);
        QCOMPARE(options.appIdentifier, u"app-1"_s);
        QCOMPARE(options.roomUuid, u"wb-room"_s);
        QCOMPARE(options.roomToken, u"secret"_s);
        QCOMPARE(options.uid, u"member-1"_s);
        QCOMPARE(options.region, expectedRegion);
        QCOMPARE(options.writable, writable);
        QVERIFY(options.useMultiViews);
        // The ratio is handed through as an optional: an empty one stays empty and is not replaced
        // by a number.
        QCOMPARE(options.containerSizeRatio, ratio);
    }
};

QTEST_GUILESS_MAIN(TestAgoraRoomOptions)
#include "test_agora_room_options.moc"
