/*
 * Pins down the delivery rules of the event stream that the network clients and the whiteboard
 * ports build on. add() queues a round, and a round calls the listeners that were subscribed at
 * that time, in subscription order, before the next round starts. The tests subscribe named
 * listeners, add numbers and compare the resulting list, which shows order, skipped listeners and
 * dropped rounds at once. The hard cases change the stream from inside a listener: unsubscribing,
 * adding, running a nested event loop, throwing, closing and destroying.
 */
#include "core/network/event_stream.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

using Stream = EventStream<int>;

// Records deliveries as "<listener><event>", e.g. "A1".
struct DeliveryLog
{
    QStringList entries;

    // The returned function keeps a pointer to this log, so the log must outlive the subscription.
    // The tests declare it before their handles for that reason.
    Stream::Listener listener(const QString &name)
    {
        return [this, name](const int &event) { entries.append(name + QString::number(event)); };
    }
};

// Runs every queued delivery, including those queued while running.
void runPostedEvents()
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents();
}

} // namespace

class TestEventStream : public QObject
{
    Q_OBJECT

private slots:
    void deliversAfterAddReturnsRoundByRoundInSubscriptionOrder()
    {
        Stream stream;
        DeliveryLog log;
        const auto a = stream.subscribe(log.listener(QStringLiteral("A")));
        const auto b = stream.subscribe(log.listener(QStringLiteral("B")));
        stream.add(1);
        stream.add(2);
        // The event loop has not run since add(), so the log must still be empty; QTRY_COMPARE
        // then runs the loop until the list matches.
        QVERIFY(log.entries.isEmpty());
        QTRY_COMPARE(log.entries, (QStringList{"A1", "B1", "A2", "B2"}));
    }

    void lateSubscriberGetsOnlyRoundsAddedAfterIt()
    {
        Stream stream;
        DeliveryLog log;
        const auto a = stream.subscribe(log.listener(QStringLiteral("A")));
        stream.add(1);
        // Round 1 is still waiting to be delivered here, yet B must not get it: the listeners of a
        // round are settled when it is added.
        const auto b = stream.subscribe(log.listener(QStringLiteral("B")));
        stream.add(2);
        QTRY_COMPARE(log.entries, (QStringList{"A1", "A2", "B2"}));
    }

    void listenerUnsubscribedDuringRoundIsSkipped()
    {
        Stream stream;
        DeliveryLog log;
        // Declared before the listeners because their lambdas reset these handles by reference;
        // they are filled further down.
        Stream::Subscription b;
        Stream::Subscription c;
        const auto a = stream.subscribe([&](const int &event) {
            log.entries.append(QStringLiteral("A%1").arg(event));
            c.reset();
        });
        b = stream.subscribe([&](const int &event) {
            log.entries.append(QStringLiteral("B%1").arg(event));
            b.reset(); // unsubscribing itself
        });
        c = stream.subscribe(log.listener(QStringLiteral("C")));
        stream.add(1);
        stream.add(2);
        // A drops C before C's turn in round 1, so "C1" is missing. B removes itself after "B1".
        // In round 2, A resets the already empty c once more, which must do no harm.
        QTRY_COMPARE(log.entries, (QStringList{"A1", "B1", "A2"}));
        QVERIFY(!b.isActive());
        QVERIFY(!c.isActive());
    }

    void eventAddedByListenerGoesIntoLaterRound()
    {
        Stream stream;
        DeliveryLog log;
        const auto a = stream.subscribe([&](const int &event) {
            log.entries.append(QStringLiteral("A%1").arg(event));
            // Rounds 1 and 2 are both queued when this runs, so 10 lines up behind 2. The
            // condition keeps A from adding again on 2 and 10.
            if (event == 1)
                stream.add(10);
        });
        const auto b = stream.subscribe(log.listener(QStringLiteral("B")));
        stream.add(1);
        stream.add(2);
        QTRY_COMPARE(log.entries, (QStringList{"A1", "B1", "A2", "B2", "A10", "B10"}));
    }

    void nestedEventLoopInListenerDoesNotStartNextRound()
    {
        Stream stream;
        DeliveryLog log;
        const auto a = stream.subscribe([&](const int &event) {
            log.entries.append(QStringLiteral("A%1").arg(event));
            // Rounds 2 and 3 are pending while A is still inside round 1. If the nested loop
            // started them, "A2" would come before "B1".
            runPostedEvents();
        });
        const auto b = stream.subscribe(log.listener(QStringLiteral("B")));
        stream.add(1);
        stream.add(2);
        stream.add(3);
        QTRY_COMPARE(log.entries, (QStringList{"A1", "B1", "A2", "B2", "A3", "B3"}));
    }

    void throwingListenerDoesNotStopDelivery()
    {
        Stream stream;
        DeliveryLog log;
        // A comes first and throws in both rounds, so B gets its events only if the stream catches
        // the exception for each listener separately.
        const auto a = stream.subscribe([](const int &) { throw std::runtime_error("listener failed"); });
        const auto b = stream.subscribe(log.listener(QStringLiteral("B")));
        stream.add(1);
        stream.add(2);
        QTRY_COMPARE(log.entries, (QStringList{"B1", "B2"}));
    }

    void stoppingDelivery_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("close before delivery") << "close-early" << QStringList();
        QTest::newRow("close inside listener") << "close-in-listener" << QStringList{"A1"};
        QTest::newRow("stream destroyed by listener") << "destroy-in-listener" << QStringList{"A1"};
    }

    void stoppingDelivery()
    {
        QFETCH(QString, stop);
        QFETCH(QStringList, expected);
        // Held by pointer so that the listener can destroy the stream in the middle of a round.
        auto stream = std::make_unique<Stream>();
        DeliveryLog log;
        const auto a = stream->subscribe([&](const int &event) {
            // In both listener cases, B's turn in round 1 and the whole of round 2 are still to
            // come. "A1" must remain the sole entry, so the rest of the running round is dropped
            // too, not just the queued one.
            log.entries.append(QStringLiteral("A%1").arg(event));
            if (stop == QLatin1String("close-in-listener"))
                stream->close();
            else if (stop == QLatin1String("destroy-in-listener"))
                stream.reset();
        });
        // Handles outlive the stream in the destroying case.
        const auto b = stream->subscribe(log.listener(QStringLiteral("B")));
        stream->add(1);
        stream->add(2);
        if (stop == QLatin1String("close-early"))
            stream->close();
        runPostedEvents();
        // The pointer is null just in the destroying case, where nothing is left to subscribe to.
        if (stream) {
            // Closed for good: later listeners and events go nowhere either.
            const auto late = stream->subscribe(log.listener(QStringLiteral("L")));
            QVERIFY(!late.isActive());
            stream->add(3);
            runPostedEvents();
        }
        QCOMPARE(log.entries, expected);
    }
};

QTEST_GUILESS_MAIN(TestEventStream)
#include "test_event_stream.moc"
