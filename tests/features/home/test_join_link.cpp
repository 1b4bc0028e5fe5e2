/*
 * Link strings go into JoinLink through two entry points, fromLink and fromOptionValue, and the
 * tests compare the room code and refusal text that come back. Qt Test runs a slot once per row of
 * the table that its namesake ending in _data fills. The rows of the first table are grouped by
 * outcome: accepted, foreign link, wrong shape, no code, bad code. Within a row one of code and
 * refusal is empty, so a link that is refused must not also yield a code.
 */
#include "features/home/join_link.h"

#include <QTest>

namespace {

// The tests compare refusals whole, so changing one character of the wording shown to users means
// changing it here too.
const QString notOurLink = QStringLiteral("无法打开该链接：只能打开 sorvaly://join/房间码 形式的加入链接");
const QString malformed = QStringLiteral("加入链接格式不正确，应为 sorvaly://join/房间码");
const QString missingCode = QStringLiteral("缺少要加入的房间码");
const QString badCode = QStringLiteral("要加入的房间码无效，房间码应为 6 位数字");

} // namespace

class TestJoinLink : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives either the code joined or the refusal shown.
    void linksNameOneRoomOrAreRefused_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("refusal");
        // The leading zero must survive, which it does only while the code is kept as text; as a
        // number it would become 12345.
        QTest::newRow("the link") << "sorvaly://join/012345"
                                  << "012345" << QString();
        QTest::newRow("scheme and verb in capitals") << "SORVALY://Join/123456"
                                                     << "123456" << QString();
        // %31 to %36 are the digits 1 to 6, so the code is decoded before it is checked. The verb
        // gets no such leniency: see "encoded verb" below.
        QTest::newRow("digits percent-encoded") << "sorvaly://join/%31%32%33%34%35%36"
                                                << "123456" << QString();

        QTest::newRow("another scheme") << "https://join/123456" << QString() << notOurLink;
        // Guards against matching the scheme by prefix, since this one begins with the right
        // letters.
        QTest::newRow("a longer scheme") << "sorvalyx://join/123456" << QString() << notOurLink;
        QTest::newRow("no scheme") << "join/123456" << QString() << notOurLink;
        QTest::newRow("a bare code") << "123456" << QString() << notOurLink;
        QTest::newRow("empty") << "" << QString() << notOurLink;

        QTest::newRow("another verb") << "sorvaly://create/123456" << QString() << malformed;
        QTest::newRow("no authority") << "sorvaly:join/123456" << QString() << malformed;
        // Three slashes leave the host empty and put 123456 in the path, so the digits alone must
        // not be enough.
        QTest::newRow("empty authority") << "sorvaly:///123456" << QString() << malformed;
        QTest::newRow("user before the verb") << "sorvaly://teacher@join/123456" << QString() << malformed;
        QTest::newRow("port after the verb") << "sorvaly://join:8787/123456" << QString() << malformed;
        QTest::newRow("encoded verb") << "sorvaly://jo%69n/123456" << QString() << malformed;
        QTest::newRow("trailing slash") << "sorvaly://join/123456/" << QString() << malformed;
        QTest::newRow("extra path part") << "sorvaly://join/123456/teacher" << QString() << malformed;
        QTest::newRow("empty path part first") << "sorvaly://join//123456" << QString() << malformed;
        // Resolving the dots would turn the path into /123456 and make the link look valid.
        QTest::newRow("dot segments") << "sorvaly://join/../123456" << QString() << malformed;
        QTest::newRow("query") << "sorvaly://join/123456?role=teacher" << QString() << malformed;
        QTest::newRow("empty query") << "sorvaly://join/123456?" << QString() << malformed;
        QTest::newRow("fragment") << "sorvaly://join/123456#top" << QString() << malformed;
        QTest::newRow("blank inside") << "sorvaly://join/123 456" << QString() << malformed;
        QTest::newRow("trailing newline") << "sorvaly://join/123456\n" << QString() << malformed;

        QTest::newRow("verb only") << "sorvaly://join" << QString() << missingCode;
        QTest::newRow("verb and slash") << "sorvaly://join/" << QString() << missingCode;

        QTest::newRow("five digits") << "sorvaly://join/12345" << QString() << badCode;
        QTest::newRow("seven digits") << "sorvaly://join/1234567" << QString() << badCode;
        QTest::newRow("letters") << "sorvaly://join/12ab56" << QString() << badCode;
        // Six characters that a number parser would read as 12345, so neither length nor
        // conversion is a sufficient check.
        QTest::newRow("sign") << "sorvaly://join/+12345" << QString() << badCode;
        QTest::newRow("full-width digits") << "sorvaly://join/１２３４５６" << QString() << badCode;
        // Decoded, this is 12/456. It is refused as a bad code, unlike the literal slash of "extra
        // path part", which is a wrong shape.
        QTest::newRow("encoded slash") << "sorvaly://join/12%2F456" << QString() << badCode;
        QTest::newRow("encoded blank") << "sorvaly://join/%20123456" << QString() << badCode;
    }
    void linksNameOneRoomOrAreRefused()
    {
        QFETCH(QString, link);
        QFETCH(QString, code);
        QFETCH(QString, refusal);
        const JoinLink request = JoinLink::fromLink(link);
        QCOMPARE(request.roomCode(), code);
        QCOMPARE(request.refusal(), refusal);
        QCOMPARE(request.isRefused(), !refusal.isEmpty());
    }

    // The value of --join is the code itself or the whole link.
    void optionValuesAreCodesOrLinks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a code") << "482913"
                                << "482913" << QString();
        QTest::newRow("the link") << "sorvaly://join/482913"
                                  << "482913" << QString();
        // An empty option value means that the code is missing, whereas fromLink calls an empty
        // string a foreign link.
        QTest::newRow("empty") << "" << QString() << missingCode;
        QTest::newRow("a bad code") << "48291" << QString() << badCode;
        QTest::newRow("a code with blanks") << " 482913" << QString() << badCode;
        QTest::newRow("another link") << "https://example.invalid/482913" << QString() << notOurLink;
        QTest::newRow("a link with a query") << "sorvaly://join/482913?x=1" << QString() << malformed;
    }
    void optionValuesAreCodesOrLinks()
    {
        QFETCH(QString, value);
        QFETCH(QString, code);
        QFETCH(QString, refusal);
        const JoinLink request = JoinLink::fromOptionValue(value);
        QCOMPARE(request.roomCode(), code);
        QCOMPARE(request.refusal(), refusal);
    }
};

QTEST_GUILESS_MAIN(TestJoinLink)
#include "test_join_link.moc"
