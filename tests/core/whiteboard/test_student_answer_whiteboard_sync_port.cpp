/*
 * Runs StudentAnswerWhiteboardSyncPort, built with one student's id, over the same loopback rig.
 * Incoming answer-board messages must carry that id to have an effect, and outgoing ones are
 * stamped with it and with the port's own page. The table covers messages and joins; the later
 * tests cover a direct call with joined pages, publishing, and disposal. As with the shared board,
 * the cached revision and the accepted revision can differ.
 */
#include "core/whiteboard/student_answer_whiteboard_sync_port.h"
#include "port_test_rig.h"
#include "wire/json/json_read.h"

#include <QTest>

namespace {

// A null student leaves the id out. The id is written with a trailing comma, so rest must hold at
// least one field, without the surrounding braces.
QByteArray studentMessage(const char *type, const char *student, const QString &rest)
{
    QString payload = QStringLiteral("{");
    if (student)
        payload += QStringLiteral(R"("student_client_id":"%1",)").arg(QLatin1String(student));
    return messageJson(type, (payload + rest + QLatin1Char('}')).toUtf8());
}

QByteArray snapshot(const char *student, int page, int revision, const QList<int> &tags)
{
    return studentMessage("student_wb_snapshot", student,
                          QStringLiteral(R"("page_index":%1,"revision":%2,"strokes":%3)")
                              .arg(page)
                              .arg(revision)
                              .arg(QString::fromUtf8(strokesJson(tags))));
}

QByteArray clear(const char *student, int page, int revision)
{
    return studentMessage("student_wb_clear", student,
                          QStringLiteral(R"("page_index":%1,"revision":%2)").arg(page).arg(revision));
}

QByteArray pageChange(const char *student, int page)
{
    return studentMessage("student_wb_page_change", student, QStringLiteral(R"("page_index":%1)").arg(page));
}

// The same id that PortRig gives its client; it serves both as the port's identity and as the
// sender in the messages meant for it.
const char *const self = "self-id";

} // namespace

class TestStudentAnswerWhiteboardSyncPort : public QObject
{
    Q_OBJECT

private slots:
    void incomingMessages_data()
    {
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("cache");

        QTest::newRow("own snapshot") << QList{snapshot(self, 0, 2, {1})} << QStringList{"snapshot r2 p0 [1]"} << 0
                                      << "r2 [1]";
        // The filter covers snapshots, clears and page changes alike: none of the three causes an
        // event.
        QTest::newRow("another student's board changes nothing")
            << QList{snapshot("other", 0, 2, {1}), clear("other", 0, 3), pageChange("other", 1)} << QStringList{} << 0
            << "r0 []";
        // A missing id is not taken to mean the port's own student.
        QTest::newRow("messages without an identity are ignored")
            << QList{snapshot(nullptr, 0, 2, {1}), pageChange(nullptr, 1)} << QStringList{} << 0 << "r0 []";
        // Equal and lower revisions are both held back against the accepted 6, yet both are
        // cached, so the cache ends at revision 5 with [3].
        QTest::newRow("stale snapshot cached, not emitted")
            << QList{snapshot(self, 0, 6, {1}), snapshot(self, 0, 6, {2}), snapshot(self, 0, 5, {3})}
            << QStringList{"snapshot r6 p0 [1]"} << 0 << "r5 [3]";
        QTest::newRow("clear from the server") << QList{snapshot(self, 0, 2, {1}), clear(self, 0, 3)}
                                               << QStringList{"snapshot r2 p0 [1]", "clear r3 p0"} << 0 << "r3 []";
        // The snapshot of page 2 is silent because the port is on page 0; the page change then
        // delivers the cached strokes.
        QTest::newRow("other page cached, then a page change carries it")
            << QList{snapshot(self, 2, 4, {5}), pageChange(self, 2)} << QStringList{"page p2 r4 [5]"} << 2 << "r4 [5]";
        // The join names page 3 as the room's current page, but the port stays on page 1, set by
        // the page change, and announces its newly loaded content. The "x" in the list is skipped.
        QTest::newRow("join loads own pages and keeps the page index")
            << QList{pageChange(self, 1),
                     messageJson(
                         "room_joined",
                         R"({"current_page_index":3,"my_student_whiteboard_pages":[{"page_index":1,"revision":7,"strokes":)"
                             + strokesJson({8}) + R"(},"x"]})")}
            << QStringList{"page p1 r0 []", "page p1 r7 [8]"} << 1 << "r7 [8]";
        // A null list brings no page event, whereas the shared board's port announces its page
        // even for an empty join.
        QTest::newRow("join without own pages changes nothing")
            << QList{snapshot(self, 0, 4, {1}), messageJson("room_joined", R"({"my_student_whiteboard_pages":null})")}
            << QStringList{"snapshot r4 p0 [1]"} << 0 << "r4 [1]";
        // A text revision, a numeric id, an array as page index and a text as page list each drop
        // their own message. The final snapshot at revision 1 is emitted, so no higher revision
        // was left behind.
        QTest::newRow("wrong kinds abort only their message")
            << QList{messageJson("student_wb_snapshot", R"({"student_client_id":"self-id","revision":"2"})"),
                     messageJson("student_wb_snapshot", R"({"student_client_id":7,"revision":2})"),
                     messageJson("student_wb_clear", R"({"student_client_id":"self-id","page_index":[]})"),
                     messageJson("room_joined", R"({"my_student_whiteboard_pages":"none"})"), snapshot(self, 0, 1, {3})}
            << QStringList{"snapshot r1 p0 [3]"} << 0 << "r1 [3]";
        QTest::newRow("shared-board messages are not the answer board's")
            << QList{messageJson("wb_snapshot", R"({"page_index":0,"revision":3,"strokes":[]})")} << QStringList{} << 0
            << "r0 []";
    }

    void incomingMessages()
    {
        QFETCH(QList<QByteArray>, messages);
        QFETCH(QStringList, events);
        QFETCH(int, page);
        QFETCH(QString, cache);

        PortRig rig(WhiteboardRole::student);
        StudentAnswerWhiteboardSyncPort port(QString::fromLatin1(self), rig.client());
        QVERIFY(rig.connectAndStart(port));
        QVERIFY(rig.deliver(messages));
        QCOMPARE(rig.events(), events);
        QCOMPARE(cached(port, page), cache);
    }

    void controllerJoinWithEmptyListOnlyEmitsPageChange()
    {
        PortRig rig(WhiteboardRole::student);
        StudentAnswerWhiteboardSyncPort port(QString::fromLatin1(self), rig.client());
        QVERIFY(rig.connectAndStart(port));
        QVERIFY(rig.deliver({snapshot(self, 0, 4, {1})}));
        // An empty list passed directly does announce the page, unlike the null list in a join
        // message, and it does not empty the cache.
        port.applyPagesFromJoined({});
        // Read without another delivery, so the latest event must be up to date as soon as the
        // call returns.
        QCOMPARE(describe(*port.latestEvent()), QStringLiteral("page p0 r4 [1]"));
    }

    void publishingStampsIdentityAndCurrentPage()
    {
        PortRig rig(WhiteboardRole::student);
        StudentAnswerWhiteboardSyncPort port(QString::fromLatin1(self), rig.client());
        QVERIFY(rig.connectAndStart(port));
        // Puts the port on page 1 with accepted revision 5, so the page 0 and revision 42 of the
        // event published next can be told apart from the port's own values.
        QVERIFY(rig.deliver({pageChange(self, 1), snapshot(self, 1, 5, {9})}));

        port.publish(WhiteboardSnapshotEvent{42, strokes({1, 2}), 0});
        // A published page change sends nothing: the expected list below holds the snapshot alone.
        port.publish(WhiteboardPageChangeEvent{3, 0, {}});
        auto sent = rig.takeSent();
        QVERIFY(sent);
        QCOMPARE(
            *sent,
            QStringList{
                QStringLiteral(
                    R"({"type":"student_wb_snapshot","payload":{"student_client_id":"self-id","page_index":1,"strokes":)")
                + QString::fromUtf8(strokesJson({1, 2})) + "}"});
        // The strokes are the published ones, but the revision is still the server's 5 and not the
        // event's 42.
        QCOMPARE(cached(port, 1), QStringLiteral("r5 [1,2]"));

        port.publish(WhiteboardClearEvent{43, 0});
        // Returns what was sent after the previous marker, so the snapshot does not appear again.
        sent = rig.takeSent();
        QVERIFY(sent);
        QCOMPARE(*sent,
                 QStringList{R"({"type":"student_wb_clear","payload":{"student_client_id":"self-id","page_index":1})"});
        // A published clear resets the cached revision to 0 as well as removing the strokes.
        QCOMPARE(cached(port, 1), QStringLiteral("r0 []"));
        QCOMPARE(port.pageIndex(), 1);

        // The accepted revision is untouched by publishing: 5 stays stale.
        QVERIFY(rig.deliver({snapshot(self, 1, 5, {7}), snapshot(self, 1, 6, {8})}));
        // The cached revision of 0 left by the clear is not the one compared: revision 5 is held
        // back and 6 is emitted.
        QCOMPARE(rig.events(), (QStringList{"page p1 r0 []", "snapshot r5 p1 [9]", "snapshot r6 p1 [8]"}));
    }

    void disposedPortIgnoresMessagesAndPublications()
    {
        PortRig rig(WhiteboardRole::student);
        StudentAnswerWhiteboardSyncPort port(QString::fromLatin1(self), rig.client());
        QVERIFY(rig.connectAndStart(port));
        port.dispose();
        // The rig's own message counter lets this finish although the disposed port no longer
        // reacts.
        QVERIFY(rig.deliver({snapshot(self, 0, 1, {1})}));
        QCOMPARE(cached(port, 0), QStringLiteral("r0 []"));
        port.publish(WhiteboardClearEvent{1, 0});
        const auto sent = rig.takeSent();
        QVERIFY(sent);
        QVERIFY(sent->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStudentAnswerWhiteboardSyncPort)
#include "test_student_answer_whiteboard_sync_port.moc"
