#include "core/whiteboard/whiteboard_sync_bus.h"
#include "session/whiteboard/whiteboard_session.h"
#include "wire/json/json_read.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// A copy: the bus hands out its latest event by value.
WhiteboardSnapshotEvent latestSnapshot(const WhiteboardSyncBus &bus)
{
    return std::get<WhiteboardSnapshotEvent>(*bus.latestEvent());
}

void runPostedEvents()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents();
}

// A straight-line record whose start x is `tag`, so records stay recognisable
// on the canvas and in published lists.
QByteArray lineRecord(int tag, const char *author)
{
    QByteArray text = R"({"type":"StraightLine","startPoint":{"dx":)" + QByteArray::number(tag)
        + R"(.0,"dy":0.0},"endPoint":{"dx":1.0,"dy":1.0},"paint":{"blendMode":3,"color":4279900698,)"
          R"("filterQuality":3,"invertColors":false,"isAntiAlias":false,"strokeCap":1,)"
          R"("strokeJoin":1,"strokeWidth":3.0,"style":1})";
    if (author)
        text += R"(,"author_client_id":")" + QByteArray(author) + "\"";
    return text + "}";
}

StrokeList page(const QList<QByteArray> &records)
{
    json::DocumentParser parser;
    return StrokeList::fromJson(parser.parse("[" + records.join(',') + "]").get_array().value());
}

int tagOf(const PaintContent &element)
{
    return int(std::get<StraightLine>(element).startPoint.x());
}

QList<int> canvasTags(const WhiteboardSession &session)
{
    QList<int> tags;
    for (const auto &element : session.controller()->visibleElements())
        tags.append(tagOf(*element));
    return tags;
}

QList<int> tagsOf(const StrokeList &records)
{
    QList<int> tags;
    for (const StrokeRecord &record : records)
        tags.append(tagOf(*record.element()));
    return tags;
}

// Commits a straight line tagged `tag` as the local user would draw it.
void drawLine(WhiteboardSession &session, int tag)
{
    DrawingController &canvas = *session.controller();
    canvas.setTool(DrawingTool::straightLine);
    canvas.beginStroke({double(tag), 0});
    canvas.extendStroke({1, 1});
    canvas.endStroke();
}

// Everything published on a bus, as seen by a listener.
struct Published
{
    explicit Published(WhiteboardSyncBus &bus)
        : subscription(bus.events().subscribe([this](const WhiteboardSyncEvent &e) { events.push_back(e); }))
    {
    }

    // "S<revision>:<tags>" or "C<revision>".
    QStringList summary() const
    {
        QStringList lines;
        for (const auto &event : events) {
            if (const auto *s = std::get_if<WhiteboardSnapshotEvent>(&event)) {
                QStringList tags;
                for (int tag : tagsOf(s->strokes))
                    tags << QString::number(tag);
                lines << QStringLiteral("S%1:%2").arg(s->revision).arg(tags.join(','));
            } else if (const auto *c = std::get_if<WhiteboardClearEvent>(&event)) {
                lines << QStringLiteral("C%1").arg(c->revision);
            }
        }
        return lines;
    }

    std::vector<WhiteboardSyncEvent> events;
    EventStream<WhiteboardSyncEvent>::Subscription subscription;
};

} // namespace

class TestWhiteboardSession : public QObject
{
    Q_OBJECT

private slots:
    // Teacher alone: every commit and undo publishes the whole page; emptying
    // it publishes a clear, whose echo empties the history, so redo is gone.
    void teacherPublishesEveryChangeAndItsClearEchoEmptiesHistory()
    {
        WhiteboardSyncBus bus;
        WhiteboardSession teacher(WhiteboardRole::teacher, &bus);
        Published published(bus);

        drawLine(teacher, 10);
        drawLine(teacher, 20);
        drawLine(teacher, 30);
        teacher.controller()->undo();
        teacher.controller()->undo();
        teacher.controller()->undo();
        QCOMPARE(teacher.controller()->historyLength(), 3); // the echo has not arrived yet
        runPostedEvents();

        QCOMPARE(published.summary(), (QStringList{"S1:10", "S2:10,20", "S3:10,20,30", "S4:10,20", "S5:10", "C6"}));
        QCOMPARE(teacher.controller()->historyLength(), 0);
        teacher.controller()->redo();
        runPostedEvents();
        QCOMPARE(published.events.size(), std::size_t(6));
        QCOMPARE(canvasTags(teacher), QList<int>{});
    }

    // Without an author the records carry none and the own bucket is keyed by role.
    void recordsWithoutAuthorAndRoleKeyedBucket_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("ownKey");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("no author") << QString() << QStringLiteral("teacher") << false;
        QTest::newRow("author") << QStringLiteral("7a0c") << QStringLiteral("7a0c") << true;
    }

    void recordsWithoutAuthorAndRoleKeyedBucket()
    {
        QFETCH(QString, author);
        QFETCH(QString, ownKey);
        QFETCH(bool, stamped);
        WhiteboardSyncBus bus;
        WhiteboardSession teacher(WhiteboardRole::teacher, &bus, author);
        drawLine(teacher, 5);
        const WhiteboardSnapshotEvent snapshot = latestSnapshot(bus);
        QCOMPARE(snapshot.strokes.toJson().contains("author_client_id"), stamped);
        QVERIFY(teacher.pageBuckets(0).bucket(ownKey));
        QCOMPARE(teacher.pageBuckets(0).entries().size(), std::size_t(1));
    }

    // A read-only student shows the current page exactly as received (no
    // author sorting); another page only replaces that page's buckets.
    void readOnlyStudentShowsSnapshotsAsReceived()
    {
        WhiteboardSyncBus bus;
        WhiteboardSession student(WhiteboardRole::student, &bus);
        QVERIFY(student.readOnly());
        bus.publish(
            WhiteboardSnapshotEvent{1, page({lineRecord(1, "b"), lineRecord(2, "0"), lineRecord(3, nullptr)}), 0});
        bus.publish(WhiteboardSnapshotEvent{1, page({lineRecord(4, nullptr)}), 1});
        runPostedEvents();

        QCOMPARE(canvasTags(student), (QList<int>{1, 2, 3}));
        QVERIFY(student.pageBuckets(1).bucket(QStringLiteral("_legacy")));
        QCOMPARE(student.revision(), 1);
        // The student never publishes, whatever the canvas does.
        student.controller()->undo();
        QCOMPARE(latestSnapshot(bus).pageIndex, 1);
    }

    void staleSnapshotsChangeNothingButPageChangesApply()
    {
        WhiteboardSyncBus bus;
        QList<qint64> pagesAnnounced;
        WhiteboardSession student(WhiteboardRole::student, &bus, {},
                                  [&](qint64 pageIndex) { pagesAnnounced << pageIndex; });
        bus.publish(WhiteboardSnapshotEvent{5, page({lineRecord(1, nullptr)}), 0});
        bus.publish(WhiteboardSnapshotEvent{5, page({lineRecord(2, nullptr)}), 0});
        bus.publish(WhiteboardClearEvent{4, 0});
        runPostedEvents();
        QCOMPARE(canvasTags(student), QList<int>{1});

        bus.publish(WhiteboardPageChangeEvent{0, 1, page({lineRecord(3, nullptr)})});
        runPostedEvents();
        QCOMPARE(canvasTags(student), QList<int>{3});
        QCOMPARE(pagesAnnounced, QList<qint64>{0});
    }

    void initialPageSetsTheRevisionBaseline()
    {
        WhiteboardSyncBus bus;
        QList<qint64> pagesAnnounced;
        WhiteboardSession student(WhiteboardRole::student, &bus, {},
                                  [&](qint64 pageIndex) { pagesAnnounced << pageIndex; });
        student.applyInitialPage(2, page({lineRecord(1, nullptr)}), 9);
        QCOMPARE(student.currentPageIndex(), 2);
        QCOMPARE(canvasTags(student), QList<int>{1});
        QCOMPARE(pagesAnnounced, QList<qint64>{2});

        bus.publish(WhiteboardSnapshotEvent{9, page({lineRecord(2, nullptr)}), 2});
        runPostedEvents();
        QCOMPARE(canvasTags(student), QList<int>{1});
        bus.publish(WhiteboardSnapshotEvent{10, page({lineRecord(3, nullptr)}), 2});
        runPostedEvents();
        QCOMPARE(canvasTags(student), QList<int>{3});
    }

    // With collaboration on, remote data never replaces the own bucket (so the
    // echo of an own snapshot changes nothing) and records without an author
    // go to "_legacy"; the canvas shows the merge in key order.
    void collaborationKeepsOwnBucketAndMergesOthers()
    {
        WhiteboardSyncBus bus;
        WhiteboardSession student(WhiteboardRole::student, &bus, QStringLiteral("c-self"));
        student.setCollaborationEnabled(true);
        QVERIFY(student.canDrawOnBoard());
        drawLine(student, 1);
        runPostedEvents(); // own echo
        QCOMPARE(canvasTags(student), QList<int>{1});

        bus.publish(WhiteboardSnapshotEvent{
            7,
            page({lineRecord(2, "c-self"), lineRecord(3, "d-other"), lineRecord(4, nullptr), lineRecord(5, "1-first")}),
            0});
        runPostedEvents();
        const AuthorStrokeBuckets buckets = student.pageBuckets(0);
        QCOMPARE(tagsOf(StrokeList(*buckets.bucket(QStringLiteral("c-self")))), QList<int>{1});
        QCOMPARE(tagsOf(StrokeList(*buckets.bucket(QStringLiteral("_legacy")))), QList<int>{4});
        QCOMPARE(canvasTags(student), (QList<int>{5, 4, 1, 3}));
        QCOMPARE(student.revision(), 7);

        // The next local change publishes the own strokes merged with the
        // others' buckets at the next revision; the others' records shown on
        // the canvas are not copied into the own bucket.
        drawLine(student, 6);
        const WhiteboardSnapshotEvent snapshot = latestSnapshot(bus);
        QCOMPARE(snapshot.revision, 8);
        QCOMPARE(tagsOf(snapshot.strokes), (QList<int>{5, 4, 1, 6, 3}));
        QCOMPARE(QString(snapshot.strokes.toJson()).count(QStringLiteral("c-self")), 2);

        // So when another writer takes a stroke back, it leaves the page.
        bus.publish(WhiteboardSnapshotEvent{9, page({lineRecord(5, "1-first")}), 0});
        runPostedEvents();
        bus.publish(WhiteboardSnapshotEvent{10, page({lineRecord(7, "d-other")}), 0});
        runPostedEvents();
        drawLine(student, 8);
        QCOMPARE(tagsOf(latestSnapshot(bus).strokes), (QList<int>{5, 4, 1, 6, 8, 7}));
    }

    // A teacher alone ignores remote strokes entirely and records no revision.
    void teacherAloneIgnoresRemoteStrokes()
    {
        WhiteboardSyncBus bus;
        WhiteboardSession teacher(WhiteboardRole::teacher, &bus);
        bus.publish(WhiteboardSnapshotEvent{3, page({lineRecord(1, "x")}), 0});
        runPostedEvents();
        QCOMPARE(canvasTags(teacher), QList<int>{});
        QCOMPARE(teacher.revision(), 0);
        drawLine(teacher, 2);
        QCOMPARE(latestSnapshot(bus).revision, 1);
    }

    // A session made after the bus spoke starts on that state, once.
    void lateSessionReplaysLatestEventOnce()
    {
        WhiteboardSyncBus bus;
        bus.publish(WhiteboardSnapshotEvent{4, page({lineRecord(1, nullptr), lineRecord(2, nullptr)}), 0});
        WhiteboardSession student(WhiteboardRole::student, &bus);
        QCOMPARE(canvasTags(student), (QList<int>{1, 2}));
        QSignalSpy changes(student.controller(), &DrawingController::changed);
        runPostedEvents();
        QCOMPARE(changes.count(), 0);

        // A replayed clear raises a fresh teacher's revision to the clear's.
        bus.publish(WhiteboardClearEvent{6, 0});
        WhiteboardSession teacher(WhiteboardRole::teacher, &bus);
        drawLine(teacher, 3);
        QCOMPARE(latestSnapshot(bus).revision, 7);
    }

    // An undecodable record leaves the canvas empty and its revision unrecorded,
    // so the next update of that page is not stale.
    void undecodableSnapshotLeavesPageEmptyAndUnrecorded()
    {
        WhiteboardSyncBus bus;
        WhiteboardSession student(WhiteboardRole::student, &bus);
        bus.publish(WhiteboardSnapshotEvent{2, page({lineRecord(1, nullptr)}), 0});
        runPostedEvents();
        bus.publish(WhiteboardSnapshotEvent{3, page({lineRecord(2, nullptr), R"({"type":"Hexagon"})"}), 0});
        runPostedEvents();
        QCOMPARE(canvasTags(student), QList<int>{});
        QCOMPARE(student.revision(), 2);

        bus.publish(WhiteboardSnapshotEvent{3, page({lineRecord(3, nullptr)}), 0});
        runPostedEvents();
        QCOMPARE(canvasTags(student), QList<int>{3});
    }

    void disposeStopsListeningAndResetViewRestoresIdentity()
    {
        WhiteboardSyncBus bus;
        WhiteboardSession teacher(WhiteboardRole::teacher, &bus);
        teacher.viewTransform()->zoomAt({10, 10}, 2, {100, 100});
        teacher.resetView();
        QVERIFY(teacher.viewTransform()->isIdentity());

        teacher.dispose();
        QVERIFY(!teacher.controller());
        QVERIFY(!teacher.viewTransform());
        bus.publish(WhiteboardClearEvent{1, 0});
        runPostedEvents(); // nothing listens any more; nothing crashes
    }
};

QTEST_GUILESS_MAIN(TestWhiteboardSession)
#include "test_whiteboard_session.moc"
