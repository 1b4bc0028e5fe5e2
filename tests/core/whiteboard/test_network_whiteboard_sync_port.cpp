/*
 * Runs NetworkWhiteboardSyncPort against PortRig and compares the events it emits, the revision
 * and strokes it caches for a page, and the texts it sends. Each table row is one scenario,
 * replayed by its slot on a fresh rig and port. Two revisions matter throughout: the cached one,
 * which follows the content last stored, and the accepted one, which decides whether an incoming
 * message is new enough to be emitted. Many rows end with a message that is emitted or held back
 * depending on which of the two was kept.
 */
#include "core/whiteboard/network_whiteboard_sync_port.h"
#include "port_test_rig.h"
#include "wire/json/json_read.h"

#include <QTest>

Q_DECLARE_METATYPE(WhiteboardRole)

namespace {

QByteArray snapshot(int page, int revision, const QList<int> &tags)
{
    // The strokes are filled in last, so their text is not searched for further placeholders.
    return messageJson("wb_snapshot",
                       QStringLiteral(R"({"page_index":%1,"revision":%2,"strokes":%3})")
                           .arg(page)
                           .arg(revision)
                           .arg(QString::fromUtf8(strokesJson(tags)))
                           .toUtf8());
}

QByteArray clear(int page, int revision)
{
    return messageJson("wb_clear",
                       QStringLiteral(R"({"page_index":%1,"revision":%2})").arg(page).arg(revision).toUtf8());
}

QByteArray pageChange(int page)
{
    return messageJson("wb_page_change", QStringLiteral(R"({"page_index":%1})").arg(page).toUtf8());
}

QByteArray collaboration(bool enabled)
{
    return messageJson("wb_collaboration_changed", enabled ? R"({"enabled":true})" : R"({"enabled":false})");
}

} // namespace

class TestNetworkWhiteboardSyncPort : public QObject
{
    Q_OBJECT

private slots:
    // What the port emits and caches for a sequence of room messages.
    void incomingMessages_data()
    {
        QTest::addColumn<WhiteboardRole>("role");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<QStringList>("events");
        // The page whose cache is compared at the end, which need not be the page of the events:
        // the first join row emits page 1 and checks page 0.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("cache");

        const auto teacher = WhiteboardRole::teacher;
        const auto student = WhiteboardRole::student;

        // The second snapshot repeats revision 7, so it adds no event, yet its strokes replace [1]
        // in the cache.
        QTest::newRow("equal revision emitted once, cached twice")
            << student << QList{snapshot(0, 7, {1}), snapshot(0, 7, {2})} << QStringList{"snapshot r7 p0 [1]"} << 0
            << "r7 [2]";
        // A later revision 6 is still stale: the accepted revision stayed 6.
        QTest::newRow("lower revision cached, accepted revision kept")
            << student << QList{snapshot(0, 6, {1}), snapshot(0, 5, {2}), snapshot(0, 6, {3})}
            << QStringList{"snapshot r6 p0 [1]"} << 0 << "r6 [3]";
        // The missing revision reads as 0, which is below the accepted 2. The clear is therefore
        // not emitted, but the cache still takes its revision and its empty content.
        QTest::newRow("clear without revision is stale but empties the cache")
            << student << QList{snapshot(0, 2, {1}), messageJson("wb_clear", R"({"page_index":0})")}
            << QStringList{"snapshot r2 p0 [1]"} << 0 << "r0 []";
        QTest::newRow("accepted clear") << teacher << QList{snapshot(0, 2, {1}), clear(0, 3)}
                                        << QStringList{"snapshot r2 p0 [1]", "clear r3 p0"} << 0 << "r3 []";
        // Page 1 is cached without an event while the student is on page 0, and the page change
        // then carries that content. Revision 4 counts as accepted by then, so the second snapshot
        // at 4 reaches the cache alone.
        QTest::newRow("other page cached silently, then followed by a student")
            << student << QList{snapshot(1, 4, {5}), pageChange(1), snapshot(1, 4, {6})}
            << QStringList{"page p1 r4 [5]"} << 1 << "r4 [6]";
        // A teacher gets no page event here, though the snapshot of page 2 that follows is
        // emitted. The publishing table shows that a page change does move the page a teacher
        // publishes to.
        QTest::newRow("teacher keeps its page on a page change") << teacher << QList{pageChange(2), snapshot(2, 1, {3})}
                                                                 << QStringList{"snapshot r1 p2 [3]"} << 2 << "r1 [3]";
        // A page that was not cached is still announced, with revision 0 and no strokes.
        QTest::newRow("page change to an unknown page")
            << student << QList{pageChange(3)} << QStringList{"page p3 r0 []"} << 3 << "r0 []";
        // The 5 and the null in the list are skipped. The last object has no page index and lands
        // on page 0 with revision 2 and no strokes, which is what the cache column checks; the one
        // event is for page 1, the current page.
        QTest::newRow("join loads object pages and emits the current one")
            << student
            << QList{messageJson("room_joined",
                                 R"({"current_page_index":1,"pages":[{"page_index":1,"revision":3,"strokes":)"
                                     + strokesJson({1, 2}) + R"(},5,null,{"revision":2}]})")}
            << QStringList{"page p1 r3 [1,2]"} << 0 << "r2 []";
        // The join lowers the accepted revision from 9 to 2. Without that, the snapshot at
        // revision 3 would count as stale and the third event would be missing.
        QTest::newRow("join resets a higher accepted revision")
            << student
            << QList{snapshot(0, 9, {1}),
                     messageJson("room_joined",
                                 R"({"pages":[{"page_index":0,"revision":2,"strokes":)" + strokesJson({2}) + "}]}"),
                     snapshot(0, 3, {3})}
            << QStringList{"snapshot r9 p0 [1]", "page p0 r2 [2]", "snapshot r3 p0 [3]"} << 0 << "r3 [3]";
        // A join without a page list still announces the current page, using the content cached
        // before it.
        QTest::newRow("join without pages keeps the cache")
            << teacher << QList{snapshot(0, 4, {1}), messageJson("room_joined", "{}")}
            << QStringList{"snapshot r4 p0 [1]", "page p0 r4 [1]"} << 0 << "r4 [1]";
        // Revision 0 is emitted here because page 0 has no accepted revision yet; the nulls read
        // as page 0, revision 0 and no strokes.
        QTest::newRow("null keys take their defaults")
            << student << QList{messageJson("wb_snapshot", R"({"page_index":null,"revision":null,"strokes":null})")}
            << QStringList{"snapshot r0 p0 []"} << 0 << "r0 []";
        // The first six messages each hold one value of the wrong kind, such as a text revision, a
        // number as a stroke or a fractional page. The last snapshot has revision 1, so it would
        // be stale if a revision 4 from one of them had been recorded.
        QTest::newRow("wrong kinds abort only their message")
            << student
            << QList{messageJson("wb_snapshot", R"({"page_index":0,"revision":"5","strokes":[]})"),
                     messageJson("wb_snapshot", R"({"page_index":0,"revision":4,"strokes":[7]})"),
                     messageJson("wb_snapshot", R"({"page_index":0.5,"revision":4,"strokes":[]})"),
                     messageJson("wb_clear", R"({"page_index":0,"revision":true})"),
                     messageJson("wb_page_change", R"({"page_index":"1"})"),
                     messageJson("room_joined", R"({"pages":{}})"),
                     snapshot(0, 1, {3})}
            << QStringList{"snapshot r1 p0 [3]"} << 0 << "r1 [3]";
        // The message names this client's own id and is still ignored, because its type belongs to
        // the answer board.
        QTest::newRow("other types ignored")
            << student << QList{messageJson("student_wb_snapshot", R"({"student_client_id":"self-id","revision":3})")}
            << QStringList{} << 0 << "r0 []";
    }

    void incomingMessages()
    {
        QFETCH(WhiteboardRole, role);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(QStringList, events);
        QFETCH(int, page);
        QFETCH(QString, cache);

        // The rig comes first because the port is built on its client, which must outlive the
        // port.
        PortRig rig(role);
        NetworkWhiteboardSyncPort port(role, rig.client());
        QVERIFY(rig.connectAndStart(port));
        QVERIFY(rig.deliver(messages));
        QCOMPARE(rig.events(), events);
        QCOMPARE(cached(port, page), cache);
        // latestEvent is dereferenced, so it is checked just for rows that expect an event.
        if (!events.isEmpty())
            QCOMPARE(describe(*port.latestEvent()), events.last());
    }

    void joinSetsCollaborationAndFallbackLoadsTheSame()
    {
        PortRig rig(WhiteboardRole::student);
        NetworkWhiteboardSyncPort port(WhiteboardRole::student, rig.client());
        QVERIFY(rig.connectAndStart(port));
        QVERIFY(rig.deliver({messageJson("room_joined", R"({"collaboration_enabled":true})")}));
        QVERIFY(port.collaborationEnabled());

        // The collaboration flag is left at its default here, and applying the snapshot switches
        // off what the join had switched on.
        RoomSnapshot room;
        room.currentPageIndex = 2;
        room.pages.append(WhiteboardPageSnapshot{2, 8, strokes({4})});
        port.applySnapshotFallback(room);
        QVERIFY(!port.collaborationEnabled());
        QCOMPARE(port.currentPageIndex(), 2);
        QCOMPARE(describe(*port.latestEvent()), QStringLiteral("page p2 r8 [4]"));
        // The fallback's revision is the accepted baseline.
        QVERIFY(rig.deliver({snapshot(2, 8, {5}), snapshot(2, 9, {6})}));
        // The first event comes from the join, which announces page 0 while it is still empty. The
        // snapshot at revision 8 equals the fallback's revision and is held back; 9 is emitted.
        QCOMPARE(rig.events(), (QStringList{"page p0 r0 []", "page p2 r8 [4]", "snapshot r9 p2 [6]"}));
    }

    // What goes out for a published event, by role, collaboration and page.
    void publishing_data()
    {
        QTest::addColumn<WhiteboardRole>("role");
        // Messages delivered before publishing, to set the page, the cache and the collaboration
        // flag.
        QTest::addColumn<QList<QByteArray>>("before");
        QTest::addColumn<bool>("clearEvent");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("cache");

        // Ends with the payload's brace because takeSent cuts each text at its clock stamp. The
        // student row with collaboration reuses it, since both roles send the same text for page
        // 0.
        const QString teacherSnapshot = R"({"type":"wb_snapshot","payload":{"page_index":0,"strokes":)"
            + QString::fromUtf8(strokesJson({1})) + "}";
        // The strokes [1] replace [9] while the cached revision stays at 4; the published event's
        // 99 shows up in neither the text nor the cache.
        QTest::newRow("teacher snapshot, no revision sent, cached revision kept")
            << WhiteboardRole::teacher << QList{snapshot(0, 4, {9})} << false << QStringList{teacherSnapshot}
            << "r4 [1]";
        // Unlike a published snapshot, a published clear sets the cached revision back to 0.
        QTest::newRow("teacher clear") << WhiteboardRole::teacher << QList{snapshot(0, 4, {9})} << true
                                       << QStringList{R"({"type":"wb_clear","payload":{"page_index":0})"} << "r0 []";
        QTest::newRow("teacher publishes to the room's page, not the event's")
            << WhiteboardRole::teacher << QList{pageChange(3)} << false
            << QStringList{R"({"type":"wb_snapshot","payload":{"page_index":3,"strokes":)"
                           + QString::fromUtf8(strokesJson({1})) + "}"}
            << "r0 [1]";
        // A publication that is not sent is not cached either, so [9] stays.
        QTest::newRow("student without collaboration sends nothing")
            << WhiteboardRole::student << QList{snapshot(0, 2, {9})} << false << QStringList{} << "r2 [9]";
        QTest::newRow("student with collaboration sends snapshots")
            << WhiteboardRole::student << QList{collaboration(true)} << false << QStringList{teacherSnapshot}
            << "r0 [1]";
        // Collaboration lets a student send snapshots but not clears, and the suppressed clear
        // leaves the local cache as it was.
        QTest::newRow("student never sends clears")
            << WhiteboardRole::student << QList{collaboration(true), snapshot(0, 2, {9})} << true << QStringList{}
            << "r2 [9]";
        // The later message wins, so the port ends up where a student without collaboration
        // starts.
        QTest::newRow("collaboration switched off again")
            << WhiteboardRole::student << QList{collaboration(true), collaboration(false)} << false << QStringList{}
            << "r0 []";
    }

    void publishing()
    {
        QFETCH(WhiteboardRole, role);
        QFETCH(QList<QByteArray>, before);
        QFETCH(bool, clearEvent);
        QFETCH(QStringList, sent);
        QFETCH(QString, cache);

        PortRig rig(role);
        NetworkWhiteboardSyncPort port(role, rig.client());
        QVERIFY(rig.connectAndStart(port));
        QVERIFY(rig.deliver(before));
        const QStringList eventsBefore = rig.events();
        // Both events carry revision 99 and page 0. The revision would stand out if it were used,
        // and page 0 differs from the port's page in the row that moves to page 3.
        if (clearEvent)
            port.publish(WhiteboardClearEvent{99, 0});
        else
            port.publish(WhiteboardSnapshotEvent{99, strokes({1}), 0});
        const auto actual = rig.takeSent();
        QVERIFY(actual);
        QCOMPARE(*actual, sent);
        QCOMPARE(cached(port, port.currentPageIndex()), cache);
        // Publishing never emits, and never moves the accepted revision.
        QVERIFY(rig.deliver({}));
        // The empty delivery sends nothing but flushes posted events, so an event queued by
        // publish would be in the log by now.
        QCOMPARE(rig.events(), eventsBefore);
    }

    void disposedPortIgnoresMessagesAndPublications()
    {
        PortRig rig(WhiteboardRole::teacher);
        NetworkWhiteboardSyncPort port(WhiteboardRole::teacher, rig.client());
        QVERIFY(rig.connectAndStart(port));
        port.dispose();
        QVERIFY(port.events().isClosed());
        // This still succeeds after the port is disposed, because the rig counts messages through
        // its own subscription to the client.
        QVERIFY(rig.deliver({snapshot(0, 1, {1})}));
        QCOMPARE(cached(port, 0), QStringLiteral("r0 []"));
        port.publish(WhiteboardSnapshotEvent{1, strokes({1}), 0});
        const auto sent = rig.takeSent();
        // Having a value means the marker arrived, so the client still sends after the port is
        // disposed and the empty list reflects the port's silence.
        QVERIFY(sent);
        QVERIFY(sent->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNetworkWhiteboardSyncPort)
#include "test_network_whiteboard_sync_port.moc"
