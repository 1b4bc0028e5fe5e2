#include "wire/util/freed_memory_return.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype kLargeFrame = 1 << 20;
constexpr auto kNever = std::chrono::hours(1);

} // namespace

class TestFreedMemoryReturn : public QObject
{
    Q_OBJECT

private slots:
    // A pause after a large frame returns the pages once.
    void pauseReturnsOnce()
    {
        int returns = 0;
        FreedMemoryReturn freed(20ms, std::nullopt, [&returns] { ++returns; });
        freed.frameArrived(kLargeFrame);
        QTRY_COMPARE(returns, 1);
        // Only a later large frame starts another wait.
        freed.frameArrived(kLargeFrame);
        QTRY_COMPARE(returns, 2);
    }

    // Steady large frames keep postponing the pause; `longest` still returns the pages, from its first frame on.
    void steadyTrafficReturnsAtTheLatestAfterLongest()
    {
        int returns = 0;
        FreedMemoryReturn freed(kNever, 30ms, [&returns] { ++returns; });
        QTimer traffic;
        traffic.setInterval(2ms);
        QObject::connect(&traffic, &QTimer::timeout, [&freed] { freed.frameArrived(kLargeFrame); });
        traffic.start();
        QTRY_VERIFY(returns >= 2);
    }

    void smallFramesAloneNeverReturn()
    {
        int returns = 0;
        FreedMemoryReturn freed(1ms, 1ms, [&returns] { ++returns; });
        freed.frameArrived(64 * 1024 - 1);
        // Nothing is due: no timer may fire, so any return would be a fault whenever it came.
        QTest::qWait(20);
        QCOMPARE(returns, 0);
    }
};

QTEST_GUILESS_MAIN(TestFreedMemoryReturn)
#include "test_freed_memory_return.moc"
