/*
 * Runs a limiter of two calls per minute against a hand-driven clock, so the edge of the window is
 * tested without waiting.
 */
#include "http/rate_limiter.h"

#include <QTest>

using namespace server;

class TestRateLimiter : public QObject
{
    Q_OBJECT

private slots:
    void limitsEachKeyPerWindow()
    {
        qint64 now = 1'000'000;
        // The lambda reads now by reference, so each later addition to it moves the limiter's
        // clock.
        RateLimiter limiter(2, std::chrono::minutes(1), [&] { return now; });
        const QString first = QStringLiteral("192.0.2.1");
        const QString second = QStringLiteral("192.0.2.2");

        QVERIFY(limiter.allow(first));
        QVERIFY(limiter.allow(first));
        QVERIFY(!limiter.allow(first));
        QVERIFY(limiter.allow(second)); // another address has its own budget

        now += 59'000;
        QVERIFY(!limiter.allow(first)); // refused attempts do not extend the window
        // 59'000 + 1'000 ms is exactly one minute.
        now += 1'000;
        QVERIFY(limiter.allow(first));
        QVERIFY(limiter.allow(first));
        QVERIFY(!limiter.allow(first));
        QVERIFY(limiter.allow(second));
    }
};

QTEST_GUILESS_MAIN(TestRateLimiter)
#include "test_rate_limiter.moc"
