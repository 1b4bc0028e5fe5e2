/*
 * Checks how server addresses are built: WebSocket URLs from an origin and a path, and the API
 * base URL from which ApiClient recovers the origin. The URL cases come from a table, while the
 * base URL test mostly compares AppConfig with itself and ApiClient, so it holds for any
 * configured origin.
 */
#include "core/config/app_config.h"
#include "core/network/api_client.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAppConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wsUrlFromPath_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        QTest::newRow("https without port") << "https://class.example.org"
                                            << "/ws/r1"
                                            << "wss://class.example.org/ws/r1";
        // The scheme follows the origin, here http to ws, and the missing slash is added.
        QTest::newRow("http with port, no slash") << "http://127.0.0.1:8080"
                                                  << "ws/r1"
                                                  << "ws://127.0.0.1:8080/ws/r1";
        QTest::newRow("https with port") << "https://class.example.org:8443"
                                         << "/ws/a"
                                         << "wss://class.example.org:8443/ws/a";
        // The host comes from the origin alone, so a full URL given as the path cannot move the
        // connection elsewhere.
        QTest::newRow("absolute URL stays a path") << "https://class.example.org"
                                                   << "wss://evil.example.com/x"
                                                   << "wss://class.example.org/wss://evil.example.com/x";
        // Encoded as %3F and %23, the two marks cannot start a query or a fragment.
        QTest::newRow("question mark is no query") << "http://h:1"
                                                   << "/ws/a?b=c#d"
                                                   << "ws://h:1/ws/a%3Fb=c%23d";
    }

    void wsUrlFromPath()
    {
        QFETCH(QString, origin);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(AppConfig::wsUrlFromPath(origin, path), expected);
    }

    void apiBaseUrlIsOriginPlusVersion()
    {
        QCOMPARE(AppConfig::apiBaseUrl(), AppConfig::serverOrigin() + QStringLiteral("/api/v0"));
        // A trailing slash would put a double slash before api/v0.
        QVERIFY(!AppConfig::serverOrigin().endsWith(QLatin1Char('/')));
        QCOMPARE(ApiClient().origin(), AppConfig::serverOrigin());
        QCOMPARE(ApiClient(QStringLiteral("http://127.0.0.1:40123/api/v0")).origin(), u"http://127.0.0.1:40123"_s);
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
