/*
 * Tests StudentAnswerWhiteboardSession against a scripted port that stands in for the server.
 * Local drawing goes through the session's controller and ends up in the port's published list,
 * while remote events are emitted by the test and take effect once posted events have run. Strokes
 * are identified by a tag stored in their start x, so the canvas and the published pages can be
 * compared as short lists of numbers. Together the tests fix the rules for revisions, page
 * changes, replay of the latest event, decoding failures and disposal.
 */
#include "core/whiteboard/port_test_rig.h"
#include "session/whiteboard/student_answer_whiteboard_session.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Call this after emitEvent and before checking the canvas, since a running session handles
// emitted events through the event queue.
void runPostedEvents()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents();
}

// Reads the tags back in drawing order. std::get throws if an element is not a StraightLine, so
// these tests may draw and send straight lines only.
QList<int> canvasTags(const StudentAnswerWhiteboardSession &session)
{
    QList<int> tags;
    for (const auto &element : session.controller()->visibleElements())
        tags.append(int(std::get<StraightLine>(*element).startPoint.x()));
    return tags;
}

// The tag becomes the start x that canvasTags and summary() report. The stroke is published when
// the drawing ends, as one snapshot per call.
void drawLine(StudentAnswerWhiteboardSession &session, int tag)
{
    DrawingController &canvas = *session.controller();
    canvas.setTool(DrawingTool::straightLine);
    canvas.beginStroke({double(tag), 0});
    canvas.extendStroke({1, 1});
    canvas.endStroke();
}

// The answer port as the session sees it: the test plays the server's side
// (emit) and reads what the session published.
class ScriptedPort final : public WhiteboardSyncPort
{
public:
    EventStream<WhiteboardSyncEvent> &events() override { return m_events; }
    std::optional<WhiteboardSyncEvent> latestEvent() const override { return m_latest; }
    // Only records the event and does not echo it, so a test that needs the server's answer must
    // emit it itself.
    void publish(WhiteboardSyncEvent event) override { published.push_back(std::move(event)); }

    void emitEvent(WhiteboardSyncEvent event)
    {
        // Stored before the stream is notified, and copied before the event is moved away;
        // swapping these two lines would store a moved-from event.
        m_latest = event;
        m_events.add(std::move(event));
    }

    // "S<revision>p<page>:<tags>" or "C<revision>p<page>".
    QStringList summary() const
    {
        // Page changes produce no line, so compare published.size() as well if one could have been
        // published.
        QStringList lines;
        for (const auto &event : published) {
            if (const auto *s = std::get_if<WhiteboardSnapshotEvent>(&event)) {
                QStringList tags;
                for (const int tag : tagsOf(s->strokes))
                    tags << QString::number(tag);
                lines << QStringLiteral("S%1p%2:%3").arg(s->revision).arg(s->pageIndex).arg(tags.join(','));
            } else if (const auto *c = std::get_if<WhiteboardClearEvent>(&event)) {
                lines << QStringLiteral("C%1p%2").arg(c->revision).arg(c->pageIndex);
            }
        }
        return lines;
    }

    std::vector<WhiteboardSyncEvent> published;

private:
    EventStream<WhiteboardSyncEvent> m_events;
    std::optional<WhiteboardSyncEvent> m_latest;
};

} // namespace

// Lets QVariant carry the event variant, which the "events" column of remoteEvents_data relies on.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(WhiteboardSyncEvent)

class TestStudentAnswerWhiteboardSession : public QObject
{
    Q_OBJECT

private slots:
    // Every change publishes the whole page; undoing everything publishes a
    // clear. A redo before the server's clear comes back publishes one stroke;
    // once the clear is applied the history is empty and redo restores nothing.
    void localChangesAndTheServersClear()
    {
        // Declared before the session so that it is destroyed after it; the session publishes
        // through this object.
        ScriptedPort port;
        StudentAnswerWhiteboardSession session([](qint64) {}, port);
        drawLine(session, 10);
        drawLine(session, 20);
        session.controller()->undo();
        session.controller()->undo();
        session.controller()->redo();
        // Snapshots and clears share one revision counter: the two drawings take 1 and 2, the
        // undos 3 and 4, the redo 5.
        QCOMPARE(port.summary(), (QStringList{"S1p0:10", "S2p0:10,20", "S3p0:10", "C4p0", "S5p0:10"}));
        for (const auto &event : port.published) {
            if (const auto *s = std::get_if<WhiteboardSnapshotEvent>(&event))
                QVERIFY(!s->strokes.toJson().contains("author_client_id"));
        }

        // This undo publishes a clear at revision 6, and the server answers with the same number.
        // The answer must still be applied, so publishing a revision must not make its own echo
        // count as stale.
        session.controller()->undo();
        port.emitEvent(WhiteboardClearEvent{6, 0});
        runPostedEvents();
        QCOMPARE(session.controller()->historyLength(), 0);
        session.controller()->redo();
        // Still the six events from before: the redo found no history and published nothing.
        QCOMPARE(port.summary().size(), 6);
        QCOMPARE(canvasTags(session), QList<int>{});

        // A later stroke is published alone.
        drawLine(session, 30);
        QCOMPARE(port.summary().last(), QStringLiteral("S7p0:30"));
    }

    // The board's state after remote events, on page 0 unless a page change moved it.
    void remoteEvents_data()
    {
        QTest::addColumn<QList<WhiteboardSyncEvent>>("events");
        QTest::addColumn<QList<int>>("canvas");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QList<int>>("pagesAnnounced");

        using Events = QList<WhiteboardSyncEvent>;
        QTest::newRow("snapshot of the current page")
            << Events{WhiteboardSnapshotEvent{3, strokes({1, 2}), 0}} << QList<int>{1, 2} << 0 << 3 << QList<int>{};
        // Revision 3 is recorded first, so the second 3 and the later 2 are both dropped and tag 1
        // stays.
        QTest::newRow("stale and equal revisions are skipped")
            << Events{WhiteboardSnapshotEvent{3, strokes({1}), 0}, WhiteboardSnapshotEvent{3, strokes({2}), 0},
                      WhiteboardSnapshotEvent{2, strokes({3}), 0}}
            << QList<int>{1} << 0 << 3 << QList<int>{};
        // The revision is shared by the pages: a snapshot for page 1 raises it to 5 while page 0
        // stays on the canvas.
        QTest::newRow("another page is kept but not shown")
            << Events{WhiteboardSnapshotEvent{1, strokes({1}), 0}, WhiteboardSnapshotEvent{5, strokes({2}), 1}}
            << QList<int>{1} << 0 << 5 << QList<int>{};
        QTest::newRow("clear empties the current page")
            << Events{WhiteboardSnapshotEvent{1, strokes({1}), 0}, WhiteboardClearEvent{2, 0}} << QList<int>{} << 0 << 2
            << QList<int>{};
        // The page change event takes the page index first, then the revision. Its revision 2 is
        // below the recorded 4, yet page 1 is shown, and the recorded revision stays at 4 instead
        // of dropping.
        QTest::newRow("page change shows its page without a stale check")
            << Events{WhiteboardSnapshotEvent{4, strokes({1}), 1}, WhiteboardPageChangeEvent{1, 2, strokes({7})}}
            << QList<int>{7} << 1 << 4 << QList<int>{1};
        QTest::newRow("page change then the kept page's snapshot")
            << Events{WhiteboardPageChangeEvent{2, 0, {}}, WhiteboardSnapshotEvent{1, strokes({8}), 2}} << QList<int>{8}
            << 2 << 1 << QList<int>{2};
    }

    void remoteEvents()
    {
        QFETCH(QList<WhiteboardSyncEvent>, events);
        QFETCH(QList<int>, canvas);
        QFETCH(int, pageIndex);
        QFETCH(int, revision);
        QFETCH(QList<int>, pagesAnnounced);

        ScriptedPort port;
        QList<int> announced;
        StudentAnswerWhiteboardSession session([&](qint64 p) { announced.append(int(p)); }, port);
        // The events are emitted back to back and delivered afterwards, so the rows also rely on
        // the session handling them in the order sent.
        for (const auto &event : events)
            port.emitEvent(event);
        runPostedEvents();
        QCOMPARE(canvasTags(session), canvas);
        QCOMPARE(session.pageIndex(), pageIndex);
        QCOMPARE(session.revision(), revision);
        QCOMPARE(announced, pagesAnnounced);
        // Remote state is never published back.
        QVERIFY(port.published.empty());
    }

    // The event is emitted before the session exists, so it can reach the session only through
    // latestEvent(). The canvas is checked before any posted events run, which requires the
    // constructor to paint it; running them afterwards would reveal a second replay as a second
    // announcement.
    void replaysTheLatestEventOnceAndTakesTheInitialPage()
    {
        ScriptedPort port;
        port.emitEvent(WhiteboardPageChangeEvent{1, 4, strokes({5})});
        QList<int> announced;
        StudentAnswerWhiteboardSession session([&](qint64 p) { announced.append(int(p)); }, port);
        QCOMPARE(canvasTags(session), QList<int>{5});
        runPostedEvents();
        QCOMPARE(announced, QList<int>{1});

        // Takes effect at once, with no posted events needed, and announces its page like a page
        // change does.
        session.applyInitialPage(2, strokes({6, 7}), 9);
        QCOMPARE(canvasTags(session), (QList<int>{6, 7}));
        QCOMPARE(session.revision(), 9);
        QCOMPARE(announced, (QList<int>{1, 2}));
        // The initial revision is the baseline for the stale check.
        port.emitEvent(WhiteboardSnapshotEvent{9, strokes({1}), 2});
        runPostedEvents();
        QCOMPARE(canvasTags(session), (QList<int>{6, 7}));
        drawLine(session, 8);
        // The next revision follows the initial 9, and the initial strokes 6 and 7 are published
        // along with the new one.
        QCOMPARE(port.summary(), QStringList{"S10p2:6,7,8"});
    }

    // An undecodable record leaves the canvas empty and the revision unrecorded.
    void undecodableRecordFailsTheRepaint()
    {
        ScriptedPort port;
        StudentAnswerWhiteboardSession session([](qint64) {}, port);
        port.emitEvent(WhiteboardSnapshotEvent{1, strokes({1}), 0});
        runPostedEvents();
        json::DocumentParser parser;
        // The text is valid JSON, so parsing succeeds here; the unknown type causes the failure
        // later, when the session handles the snapshot.
        const StrokeList broken = StrokeList::fromJson(parser.parse(R"([{"type":"Hexagon"}])").get_array().value());
        port.emitEvent(WhiteboardSnapshotEvent{2, broken, 0});
        runPostedEvents();
        // The earlier stroke 1 is gone too: a failed repaint does not fall back to the previous
        // page.
        QCOMPARE(canvasTags(session), QList<int>{});
        QCOMPARE(session.revision(), 1);
        // Revision 2 was not recorded, so it still applies.
        port.emitEvent(WhiteboardSnapshotEvent{2, strokes({3}), 0});
        runPostedEvents();
        QCOMPARE(canvasTags(session), QList<int>{3});
        QVERIFY(port.published.empty());
    }

    // After dispose() the controller is null and emitted events leave the revision at 0. The
    // second call checks that disposing twice does no harm.
    void disposeStopsListening()
    {
        ScriptedPort port;
        StudentAnswerWhiteboardSession session([](qint64) {}, port);
        session.dispose();
        QVERIFY(!session.controller());
        port.emitEvent(WhiteboardSnapshotEvent{1, strokes({1}), 0});
        runPostedEvents();
        QCOMPARE(session.revision(), 0);
        session.dispose();
    }
};

QTEST_MAIN(TestStudentAnswerWhiteboardSession)
#include "test_student_answer_whiteboard_session.moc"
