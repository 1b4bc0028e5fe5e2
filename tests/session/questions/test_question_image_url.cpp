/*
 * Checks how an image reference from a question becomes an address the client can load. A blank
 * reference stays empty, a relative one is put on the server origin, and a full address is kept,
 * except that one on the internal object store host is sent through the server's image proxy. The
 * table passes origin and store domain explicitly, so it does not depend on the build; the last
 * test leaves both out and compares with the values from AppConfig.
 */
#include "core/config/app_config.h"
#include "session/questions/question_image_url.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestQuestionImageUrl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolves_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");

        const QString origin = u"http://127.0.0.1:8787"_s;
        QTest::newRow("empty") << origin << QString() << QString();
        QTest::newRow("blank") << origin << u" \t\n"_s << QString();
        // The blanks around the reference are trimmed, and one slash is put between the origin and
        // the name.
        QTest::newRow("bare file name") << origin << u" a.png "_s << u"http://127.0.0.1:8787/a.png"_s;
        QTest::newRow("server path") << origin << u"/images/a.png"_s << u"http://127.0.0.1:8787/images/a.png"_s;
        // The internal host counts only as the host of an address. Here it is a path segment on
        // the server, so the reference is simply joined to the origin.
        QTest::newRow("server path naming the internal host is not proxied")
            << origin << u"/b.oss-internal.sorvaly.invalid/a.png"_s
            << u"http://127.0.0.1:8787/b.oss-internal.sorvaly.invalid/a.png"_s;
        // A reference without a scheme gets https, even though the origin in this table uses http.
        QTest::newRow("protocol-relative")
            << origin << u"//cdn.example.org/a.png"_s << u"https://cdn.example.org/a.png"_s;
        QTest::newRow("http stays http") << origin << u"http://cdn.example.org/a.png"_s
                                         << u"http://cdn.example.org/a.png"_s;
        QTest::newRow("https stays") << origin << u"https://cdn.example.org/a.png"_s
                                     << u"https://cdn.example.org/a.png"_s;
        // The whole address must survive as one query value, so its own ?, & and # become %3F, %26
        // and %23. Otherwise "y=b" would be read as a second parameter of the proxy request, and
        // the part after # would not be sent. Non-ASCII text is encoded as UTF-8 bytes: 图 gives
        // %E5%9B%BE.
        QTest::newRow("internal object store")
            << origin << u"https://bank.oss-internal.sorvaly.invalid/q/图 1.png?x=a&y=b#f"_s
            << u"http://127.0.0.1:8787/api/v0/tobrin/image-proxy?url="
               "https%3A%2F%2Fbank.oss-internal.sorvaly.invalid%2Fq%2F%E5%9B%BE%201.png%3Fx%3Da%26y%3Db%23f"_s;
        // The https scheme is added before the address is encoded, so the proxy receives a
        // complete one. The marks in the file name stay as they are, as with encodeURIComponent in
        // JavaScript.
        QTest::newRow("internal, protocol-relative")
            << origin << u"//b.oss-internal.sorvaly.invalid/k!~*'()-_.png"_s
            << u"http://127.0.0.1:8787/api/v0/tobrin/image-proxy?url="
               "https%3A%2F%2Fb.oss-internal.sorvaly.invalid%2Fk!~*'()-_.png"_s;
        QTest::newRow("public object store endpoint")
            << origin << u"https://b.oss.sorvaly.invalid/a.png"_s << u"https://b.oss.sorvaly.invalid/a.png"_s;
        // The host must end in the configured domain; the "oss-internal" label alone does not lead
        // to the proxy.
        QTest::newRow("other domain's internal endpoint")
            << origin << u"https://b.oss-internal.example.com/a.png"_s << u"https://b.oss-internal.example.com/a.png"_s;
        // A reference that already points to the proxy is only joined to the origin and not
        // wrapped a second time.
        QTest::newRow("proxy path") << origin << u"/api/v0/tobrin/image-proxy?url=x"_s
                                    << u"http://127.0.0.1:8787/api/v0/tobrin/image-proxy?url=x"_s;
        QTest::newRow("proxy URL of another origin") << origin << u"https://other.org/api/v0/tobrin/image-proxy?url=x"_s
                                                     << u"https://other.org/api/v0/tobrin/image-proxy?url=x"_s;
        QTest::newRow("proxy path without leading slash") << origin << u"api/v0/tobrin/image-proxy?url=x"_s
                                                          << u"http://127.0.0.1:8787/api/v0/tobrin/image-proxy?url=x"_s;
        QTest::newRow("proxy path under a prefix") << origin << u"/prefix/api/v0/tobrin/image-proxy?url=x"_s
                                                   << u"http://127.0.0.1:8787/prefix/api/v0/tobrin/image-proxy?url=x"_s;
        // Every trailing slash of the origin is dropped before joining, so two of them do not
        // leave an empty path segment.
        QTest::newRow("origin with trailing slashes")
            << u"https://class.example.org//"_s << u"a.png"_s << u"https://class.example.org/a.png"_s;
        QTest::newRow("trailing slashes, server path")
            << u"https://class.example.org/"_s << u"/a.png"_s << u"https://class.example.org/a.png"_s;
        QTest::newRow("trailing slashes, proxied")
            << u"https://class.example.org/"_s << u"https://b.oss-internal.sorvaly.invalid/a"_s
            << u"https://class.example.org/api/v0/tobrin/image-proxy?url="
               "https%3A%2F%2Fb.oss-internal.sorvaly.invalid%2Fa"_s;
    }

    void resolves()
    {
        QFETCH(QString, origin);
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        // The function takes the reference first and the origin second, the reverse of the column
        // order.
        QCOMPARE(resolveQuestionImageUrl(reference, origin, u"sorvaly.invalid"_s), expected);
    }

    void usesTheBuildSettings()
    {
        const QString internal = u"https://b.oss-internal."_s + AppConfig::objectStorePublicDomain() + u"/a.png"_s;
        // QUrl::toPercentEncoding also encodes ! * ' ( and ), which the resolver leaves alone. It
        // can serve as the expected value here because the address is built without these marks.
        QCOMPARE(resolveQuestionImageUrl(internal),
                 AppConfig::serverOrigin() + u"/api/v0/tobrin/image-proxy?url="_s
                     + QString::fromLatin1(QUrl::toPercentEncoding(internal)));
        QCOMPARE(resolveQuestionImageUrl(u"a.png"_s), AppConfig::serverOrigin() + u"/a.png"_s);
    }
};

QTEST_GUILESS_MAIN(TestQuestionImageUrl)
#include "test_question_image_url.moc"
