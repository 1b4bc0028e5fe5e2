/*
 * Checks who may draw on the shared board and how the sync bus hands events to its listeners.
 * publish() records the event as the latest one at once but leaves the listeners to a later turn
 * of the event loop, so the tests look at the log both before and after running the posted events.
 * Events are turned into short strings, which lets one list comparison cover content, order and
 * number of deliveries.
 */
#include "core/whiteboard/whiteboard_sync_bus.h"
#include "wire/records/whiteboard_role.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// A short text per event: "S<revision>@<page>", "C<revision>@<page>" or "P<page>".
QString describe(const WhiteboardSyncEvent &event)
{
    // Tries the alternatives in turn and takes what is left as a page change. If the variant gains
    // a fourth alternative, std::get throws here until a branch is added.
    if (const auto *snapshot = std::get_if<WhiteboardSnapshotEvent>(&event))
        return QStringLiteral("S%1@%2").arg(snapshot->revision).arg(snapshot->pageIndex);
    if (const auto *clear = std::get_if<WhiteboardClearEvent>(&event))
        return QStringLiteral("C%1@%2").arg(clear->revision).arg(clear->pageIndex);
    return QStringLiteral("P%1").arg(std::get<WhiteboardPageChangeEvent>(event).pageIndex);
}

// Delivers without waiting on the clock. Several passes leave room for rounds that a listener
// queues during a delivery.
void runPostedEvents()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents();
}

} // namespace

class TestWhiteboardSyncBus : public QObject
{
    Q_OBJECT

private slots:
    void drawingRuleOfTheSharedBoard_data()
    {
        // The four rows cover both roles with and without collaboration; a student without it is
        // the one case that is refused.
        QTest::addColumn<WhiteboardRole>("role");
        QTest::addColumn<bool>("collaboration");
        QTest::addColumn<bool>("canDraw");
        QTest::newRow("teacher alone") << WhiteboardRole::teacher << false << true;
        QTest::newRow("teacher, collaboration") << WhiteboardRole::teacher << true << true;
        QTest::newRow("student alone") << WhiteboardRole::student << false << false;
        QTest::newRow("student, collaboration") << WhiteboardRole::student << true << true;
    }

    void drawingRuleOfTheSharedBoard()
    {
        QFETCH(WhiteboardRole, role);
        QFETCH(bool, collaboration);
        QFETCH(bool, canDraw);
        QCOMPARE(canDrawOnBoard(role, collaboration), canDraw);
    }

    // Delivery comes after publish() returns, to every listener in
    // subscription order, events in publication order; latestEvent at once.
    void deliversLaterInOrderToEveryListener()
    {
        WhiteboardSyncBus bus;
        QStringList log;
        auto first = bus.events().subscribe([&](const WhiteboardSyncEvent &e) { log << "A" + describe(e); });
        auto second = bus.events().subscribe([&](const WhiteboardSyncEvent &e) { log << "B" + describe(e); });

        bus.publish(WhiteboardSnapshotEvent{1, {}, 0});
        bus.publish(WhiteboardClearEvent{2, 0});
        // Nothing has run the event loop yet, so an entry here would mean that publish() called a
        // listener directly.
        QVERIFY(log.isEmpty());
        QCOMPARE(describe(*bus.latestEvent()), QStringLiteral("C2@0"));

        runPostedEvents();
        // "AS1@0" reads as listener A, snapshot, revision 1, page 0. Both listeners get the
        // snapshot before either gets the clear.
        QCOMPARE(log, (QStringList{"AS1@0", "BS1@0", "AC2@0", "BC2@0"}));
    }

    void lateListenerGetsOnlyLatestEvent()
    {
        WhiteboardSyncBus bus;
        QVERIFY(!bus.latestEvent());
        bus.publish(WhiteboardPageChangeEvent{3, 0, {}});
        QStringList log;
        // The page change is published but not yet delivered at this point. What counts is the
        // time of publishing, so this listener gets nothing and has to ask latestEvent() for "P3".
        auto late = bus.events().subscribe([&](const WhiteboardSyncEvent &e) { log << describe(e); });
        runPostedEvents();
        QVERIFY(log.isEmpty());
        QCOMPARE(describe(*bus.latestEvent()), QStringLiteral("P3"));
    }

    // An event published from inside a delivery goes into a later round.
    void publishFromListenerComesAfterTheRound()
    {
        WhiteboardSyncBus bus;
        QStringList log;
        auto echo = bus.events().subscribe([&](const WhiteboardSyncEvent &e) {
            log << "A" + describe(e);
            // Reacting to snapshots alone keeps the echo finite: the clear it publishes does not
            // trigger another one. B must still see S1 before anyone sees C9.
            if (std::holds_alternative<WhiteboardSnapshotEvent>(e))
                bus.publish(WhiteboardClearEvent{9, 0});
        });
        auto other = bus.events().subscribe([&](const WhiteboardSyncEvent &e) { log << "B" + describe(e); });
        bus.publish(WhiteboardSnapshotEvent{1, {}, 0});
        runPostedEvents();
        QCOMPARE(log, (QStringList{"AS1@0", "BS1@0", "AC9@0", "BC9@0"}));
    }

    void processWideInstanceIsOne() { QCOMPARE(&WhiteboardSyncBus::instance(), &WhiteboardSyncBus::instance()); }
};

QTEST_GUILESS_MAIN(TestWhiteboardSyncBus)
#include "test_whiteboard_sync_bus.moc"
