/*
 * Drives BoardScene, BoardHistory, BoardSession, RemoteLiveLayer and the eraser geometry without a
 * network or window, and compares what they hold with worked-out results. The scene cases are
 * data: a Script is a list of closures, applied in order to a fresh BoardScene, whose end state is
 * then checked. Accepted operations carry a sequence number that fixes their place, while this
 * member's own stay pending until an acknowledgement, a replay or a refusal settles them. The
 * session cases work one level up: they feed service frames and local submissions, then read the
 * outgoing frames, the scene and the undo list from the outcome.
 */
#include "fastboard/board_geometry.h"
#include "fastboard/board_history.h"
#include "fastboard/board_scene.h"
#include "fastboard/board_session.h"
#include "fastboard/remote_live_layer.h"

#include <QTest>

#include <functional>

namespace {

using Script = std::vector<std::function<void(BoardScene &)>>;

BoardOp stroke(const QString &id, int page = 0)
{
    // The author is the part of the id before the first colon, so "a:1" belongs to "a" and
    // "u:00000001:2" to "u". The scripts use the same id for the element and for the operation
    // that adds it, which is why undo("a:1") can name a stroke's add.
    const QString by = id.section(QLatin1Char(':'), 0, 0);
    return AddOp{
        std::make_shared<const BoardElement>(BoardElement{id, by, page, StrokeShape{{{1, 2}}, 4, BoardColour()}})};
}

// One erase can name several elements, but only on a single page; an element of the same id on
// another page is left alone.
BoardOp erase(QStringList elements, int page = 0)
{
    return EraseOp{page, std::move(elements)};
}

// The argument is the id of the operation to take back, not of an element: undo("b:1") reverses
// the erase b:1, whatever elements that erase named. The undo has an id of its own, given by the
// step that applies it.
BoardOp undo(const QString &of)
{
    return UndoOp{of, false};
}

BoardOp redo(const QString &of)
{
    // Redo is the same operation type as undo with the flag set, so both set the state of the
    // named operation rather than flip it.
    return UndoOp{of, true};
}

// A stroke as a full scene or an undo's "restored" list delivers it.
PlacedElement placed(qint64 seq, const QString &id)
{
    // Builds the stroke through stroke() and takes its element out, so it equals what an accepted
    // add of the same id would carry. The page is left at the default 0.
    return PlacedElement{seq, std::get<AddOp>(stroke(id)).element};
}

// Steps of a script: an accepted operation, one of this member's, an
// acknowledgement, a refusal, a full scene.
std::function<void(BoardScene &)> accepted(qint64 seq, const QString &id, BoardOp op,
                                           std::vector<PlacedElement> restored = {})
{
    // Captures by value, because the row is built in a _data function and its steps run only after
    // that function has returned; references to the arguments would dangle.
    return [=](BoardScene &scene) { scene.applyAccepted(seq, id, op, restored); };
}

std::function<void(BoardScene &)> own(const QString &id, BoardOp op)
{
    return [=](BoardScene &scene) { scene.applyOwn(id, op); };
}

std::function<void(BoardScene &)> ack(const QString &id, qint64 seq)
{
    return [=](BoardScene &scene) { scene.acknowledge(id, seq); };
}

std::function<void(BoardScene &)> refuse(const QString &id)
{
    return [=](BoardScene &scene) { scene.refuse(id); };
}

// The elements get sequence numbers 10, 20, … in the order given.
std::function<void(BoardScene &)> fullScene(const QStringList &ids, int pages = 1, int page = 0, qint64 seq = 100)
{
    return [=](BoardScene &scene) {
        std::vector<PlacedElement> elements;
        // With ids {"a:1", "a:3"} the elements get 10 and 20. The gaps let a row place a restored
        // element between two others, for example at 15. The seq argument is separate: it is the
        // position of the scene as a whole, 100 by default, so later operations in a script use
        // 101 and up.
        for (qsizetype i = 0; i < ids.size(); ++i)
            elements.push_back(placed(10 * (i + 1), ids[i]));
        scene.replaceScene(elements, pages, page, seq);
    };
}

std::function<void(BoardScene &)> pageState(int pages, int page, qint64 seq)
{
    return [=](BoardScene &scene) { scene.setPageState(pages, page, seq); };
}

// Keeps the order in which the scene returns the elements, so comparing the result checks drawing
// order as well as presence.
QStringList idsOn(const BoardScene &scene, int page = 0)
{
    QStringList ids;
    for (const BoardElementPtr &element : scene.elements(page))
        ids.append(element->id);
    return ids;
}

// Only the sequence number and the last flag vary. With full set the session starts its history
// again from what is pending; without it the history is kept.
ServiceFrame joined(qint64 seq, bool full)
{
    return board_frame::Joined{seq, true, 1, 0, full};
}

} // namespace

// QTest::addColumn and QFETCH store values in QVariant, so these types must be known to the
// meta-type system. The macro has to stand outside any namespace and before the first use of the
// types.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(BoardElementPtr)

class TestBoardScene : public QObject
{
    Q_OBJECT

private slots:
    // Presence depends on which operations are in effect: adds, erases, undo
    // and redo by the same and by other members, in any order of arrival.
    void inEffectRule_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("added") << Script{accepted(1, "a:1", stroke("a:1"))} << QStringList{"a:1"};
        QTest::newRow("erased") << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "b:1", erase({"a:1"}))}
                                << QStringList{};
        QTest::newRow("erase undone") << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "b:1", erase({"a:1"})),
                                                accepted(3, "b:2", undo("b:1"))}
                                      << QStringList{"a:1"};
        QTest::newRow("erase redone") << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "b:1", erase({"a:1"})),
                                                accepted(3, "b:2", undo("b:1")), accepted(4, "b:3", redo("b:1"))}
                                      << QStringList{};
        // An element shows only while its add is in effect and no erase of it is. Here the erase
        // b:1 is lifted last, but the add a:1 is still undone, so nothing may reappear.
        QTest::newRow("add undone stays out when its erase is undone")
            << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "b:1", erase({"a:1"})),
                      accepted(3, "a:2", undo("a:1")), accepted(4, "b:2", undo("b:1"))}
            << QStringList{};
        // The mirror case: the add is in effect again after step 4, yet the erase b:1 accepted
        // meanwhile still hides the stroke.
        QTest::newRow("add redone while still erased")
            << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "a:2", undo("a:1")),
                      accepted(3, "b:1", erase({"a:1"})), accepted(4, "a:3", redo("a:1"))}
            << QStringList{};
        // Erases count one by one. Undoing b:1 leaves c:1 in effect, so a single "erased" flag on
        // the element would give the wrong answer.
        QTest::newRow("one of two erases undone")
            << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "b:1", erase({"a:1"})),
                      accepted(3, "c:1", erase({"a:1"})), accepted(4, "b:2", undo("b:1"))}
            << QStringList{};
        QTest::newRow("erase on another page")
            << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "b:1", erase({"a:1"}, 1))} << QStringList{"a:1"};
        // Sequence number 2 arrives before 1. The scene has to remember an erase whose element it
        // does not hold yet and apply it when the element comes.
        QTest::newRow("erase arriving before its element")
            << Script{accepted(2, "b:1", erase({"a:1"})), accepted(1, "a:1", stroke("a:1"))} << QStringList{};
        QTest::newRow("repeated add") << Script{accepted(1, "a:1", stroke("a:1")), accepted(1, "a:1", stroke("a:1"))}
                                      << QStringList{"a:1"};
        // The same undo delivered twice, with the same id and sequence number, must count once;
        // treating an undo as a toggle would bring the stroke back.
        QTest::newRow("repeated undo does not toggle back")
            << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "a:2", undo("a:1")),
                      accepted(2, "a:2", undo("a:1"))}
            << QStringList{};
        QTest::newRow("repeated own op") << Script{own("me:1", stroke("me:1")), own("me:1", stroke("me:1"))}
                                         << QStringList{"me:1"};
        QTest::newRow("redo of an unknown operation") << Script{accepted(1, "a:1", redo("a:0"))} << QStringList{};
        // The full scene delivers elements, not past operations, so the scene knows nothing of the
        // erase b:5. The undo therefore brings b:1 along in its restored list with its original
        // number 15, which puts it between a:1 at 10 and a:3 at 20 instead of on top.
        QTest::newRow("undo of an erase never held brings its elements back in drawing order")
            << Script{fullScene({"a:1", "a:3"}), accepted(101, "b:9", undo("b:5"), {placed(15, "b:1")})}
            << QStringList{"a:1", "b:1", "a:3"};
        QTest::newRow("a brought-back element already held is not added twice")
            << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "a:2", undo("a:1")),
                      accepted(3, "a:3", redo("a:1"), {placed(1, "a:1")})}
            << QStringList{"a:1"};
        QTest::newRow("reset empties the board")
            << Script{accepted(1, "a:1", stroke("a:1")), accepted(2, "service:1", ResetOp{})} << QStringList{};
    }
    void inEffectRule()
    {
        // QTest calls this once for each row, and the scene is created anew each time, so no state
        // passes from one row to the next. Only the end state is compared, not the steps between.
        QFETCH(Script, script);
        QFETCH(QStringList, expected);
        BoardScene scene;
        for (const auto &step : script)
            step(scene);
        QCOMPARE(idsOn(scene), expected);
    }

    // Drawing order by sequence number, this member's pending elements on top;
    // refusals take the local effect back; a full scene keeps pending ones on top.
    void ownOperations_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("pending");

        // me:1 is drawn above a:2 although a:2 came later, because a pending element has no
        // sequence number yet.
        QTest::newRow("pending on top") << Script{accepted(1, "a:1", stroke("a:1")), own("me:1", stroke("me:1")),
                                                  accepted(2, "a:2", stroke("a:2"))}
                                        << QStringList{"a:1", "a:2", "me:1"} << QStringList{"me:1"};
        // The acknowledgement gives me:1 the number 5, so it drops below a:1 at 6. me:2 is still
        // unnumbered and stays on top.
        QTest::newRow("acknowledged by sequence number")
            << Script{own("me:1", stroke("me:1")), own("me:2", stroke("me:2")), ack("me:1", 5),
                      accepted(6, "a:1", stroke("a:1"))}
            << QStringList{"me:1", "a:1", "me:2"} << QStringList{"me:2"};
        // The operation comes back as an accepted one instead of an acknowledgement. It must leave
        // the pending list and take number 4, without the stroke showing twice.
        QTest::newRow("replayed own operation counts as acknowledged")
            << Script{own("me:1", stroke("me:1")), accepted(4, "me:1", stroke("me:1")),
                      accepted(5, "a:1", stroke("a:1"))}
            << QStringList{"me:1", "a:1"} << QStringList{};
        QTest::newRow("refused stroke") << Script{own("me:1", stroke("me:1")), refuse("me:1")} << QStringList{}
                                        << QStringList{};
        QTest::newRow("refused erase") << Script{accepted(1, "a:1", stroke("a:1")), own("me:1", erase({"a:1"})),
                                                 refuse("me:1")}
                                       << QStringList{"a:1"} << QStringList{};
        QTest::newRow("refused undo") << Script{own("me:1", stroke("me:1")), ack("me:1", 1), own("me:2", undo("me:1")),
                                                refuse("me:2")}
                                      << QStringList{"me:1"} << QStringList{};
        // Three pending operations aim at the same add: undo me:2, redo me:3, undo me:4. Refusing
        // me:4 makes the redo me:3 the latest word again, so the stroke shows while me:2 and me:3
        // go on waiting.
        QTest::newRow("refused undo under a pending redo")
            << Script{own("me:1", stroke("me:1")), ack("me:1", 1), own("me:2", undo("me:1")), own("me:3", redo("me:1")),
                      own("me:4", undo("me:1")),   refuse("me:4")}
            << QStringList{"me:1"} << QStringList{"me:2", "me:3"};
        QTest::newRow("acknowledged undo")
            << Script{own("me:1", stroke("me:1")), ack("me:1", 1), own("me:2", undo("me:1")), ack("me:2", 2)}
            << QStringList{} << QStringList{};
        QTest::newRow("full scene under pending")
            << Script{accepted(1, "a:1", stroke("a:1")), own("me:1", stroke("me:1")), fullScene({"b:1", "b:2"})}
            << QStringList{"b:1", "b:2", "me:1"} << QStringList{"me:1"};
        // The stroke appears once, at its numbered place from the full scene, but me:1 stays
        // pending: holding the element does not stand in for the acknowledgement.
        QTest::newRow("full scene already holding a pending element")
            << Script{own("me:1", stroke("me:1")), fullScene({"b:1", "me:1"})} << QStringList{"b:1", "me:1"}
            << QStringList{"me:1"};
        // The erase is made before b:1 is held at all. It outlives the replacement of the scene
        // and is applied to the new elements.
        QTest::newRow("pending erase applies to a new full scene")
            << Script{own("me:1", erase({"b:1"})), fullScene({"b:1", "b:2"})} << QStringList{"b:2"}
            << QStringList{"me:1"};
        // A reset clears what was accepted before it, while pending operations, which have no
        // place in the sequence yet, survive and stay visible.
        QTest::newRow("reset keeps pending") << Script{accepted(1, "a:1", stroke("a:1")), own("me:1", stroke("me:1")),
                                                       accepted(2, "service:1", ResetOp{})}
                                             << QStringList{"me:1"} << QStringList{"me:1"};
    }
    void ownOperations()
    {
        QFETCH(Script, script);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, pending);
        BoardScene scene;
        for (const auto &step : script)
            step(scene);
        QCOMPARE(idsOn(scene), expected);
        QStringList pendingIds;
        // The ids are compared as a list, so the order in which the operations were made counts
        // too.
        for (const PendingOp &op : scene.pendingOps())
            pendingIds.append(op.id);
        QCOMPARE(pendingIds, pending);
    }

    // Page count and current page: the latest accepted page operation by
    // sequence number, this member's pending ones on top.
    void pages_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("currentPage");

        QTest::newRow("initial") << Script{} << 1 << 0;
        QTest::newRow("joined") << Script{pageState(3, 1, 10)} << 3 << 1;
        // A PageOp without a number adds a page and goes to it. Pages count from 0, so 3 pages
        // become 4 and the current one is 3.
        QTest::newRow("page added") << Script{pageState(3, 1, 10), accepted(11, "a:1", PageOp{})} << 4 << 3;
        // The page state was taken at number 10 and so includes operation 9; applying it again
        // would count the page twice.
        QTest::newRow("replayed page operation already counted")
            << Script{pageState(3, 2, 10), accepted(9, "a:1", PageOp{})} << 3 << 2;
        QTest::newRow("go") << Script{pageState(3, 2, 10), accepted(11, "a:1", PageOp{0})} << 3 << 0;
        // With 3 pages the valid numbers are 0 to 2. Going to page 3 changes nothing, and the
        // current page stays 2.
        QTest::newRow("go out of range") << Script{pageState(3, 2, 10), accepted(11, "a:1", PageOp{3})} << 3 << 2;
        // The accepted go turns the base state into 2 pages with page 1 current. The pending add
        // is then applied over that, giving 3 pages with page 2 current.
        QTest::newRow("own pending add on top")
            << Script{pageState(2, 0, 5), own("me:1", PageOp{}), accepted(6, "a:1", PageOp{1})} << 3 << 2;
        QTest::newRow("own add refused") << Script{pageState(2, 0, 5), own("me:1", PageOp{}),
                                                   accepted(6, "a:1", PageOp{1}), refuse("me:1")}
                                         << 2 << 1;
        // Once acknowledged at 6 the add belongs to the base state, so the later go at 7 wins and
        // page 0 is current. Were it still pending, its new page would stay current.
        QTest::newRow("own add acknowledged, then another's go")
            << Script{pageState(2, 0, 5), own("me:1", PageOp{}), ack("me:1", 6), accepted(7, "a:1", PageOp{0})} << 3
            << 0;
        // 50 pages is the most a board holds: a further add leaves both the count and the current
        // page as they are.
        QTest::newRow("page limit") << Script{pageState(50, 49, 5), accepted(6, "a:1", PageOp{})} << 50 << 49;
        QTest::newRow("reset") << Script{pageState(4, 3, 5), accepted(6, "service:1", ResetOp{})} << 1 << 0;
    }
    void pages()
    {
        QFETCH(Script, script);
        QFETCH(int, pageCount);
        QFETCH(int, currentPage);
        BoardScene scene;
        for (const auto &step : script)
            step(scene);
        QCOMPARE(scene.pageCount(), pageCount);
        QCOMPARE(scene.currentPage(), currentPage);
    }

    void elementsStayOnTheirPage()
    {
        BoardScene scene;
        scene.applyAccepted(1, "a:1", stroke("a:1", 1));
        scene.applyAccepted(2, "a:2", stroke("a:2", 0));
        QCOMPARE(idsOn(scene, 0), QStringList{"a:2"});
        QCOMPARE(idsOn(scene, 1), QStringList{"a:1"});
    }

    // A change reports exactly what appeared and disappeared.
    void changesNameTheirElements()
    {
        BoardScene scene;
        SceneChange change = scene.applyAccepted(1, "a:1", stroke("a:1"));
        QCOMPARE(change.shown.size(), 1u);
        QCOMPARE(change.shown.front()->id, QStringLiteral("a:1"));
        // An own operation takes effect at once, so the erase reports a:1 as hidden before any
        // answer comes, and the refusal reports it as shown again. The repeated add at the end
        // changes nothing and must report an empty change.
        change = scene.applyOwn("me:1", erase({"a:1"}));
        QCOMPARE(change.hidden.size(), 1u);
        change = scene.refuse("me:1");
        QCOMPARE(change.shown.size(), 1u);
        QVERIFY(scene.applyAccepted(1, "a:1", stroke("a:1")).isEmpty());
    }

    void operationIds()
    {
        // An id is the member, the engine's number as eight hex digits and a counter from 1. Short
        // numbers are padded with zeros, so 0xbeef gives 0000beef.
        BoardHistory history("u7Hq", 0x3f9a1c22);
        QCOMPARE(history.nextId(), QStringLiteral("u7Hq:3f9a1c22:1"));
        QCOMPARE(history.nextId(), QStringLiteral("u7Hq:3f9a1c22:2"));
        BoardHistory small("u", 0xbeef);
        QCOMPARE(small.nextId(), QStringLiteral("u:0000beef:1"));
        // Two engines of the same member do not share ids.
        QVERIFY(BoardHistory("u").nextId() != BoardHistory("u").nextId());
    }

    void undoRedoLists()
    {
        BoardHistory history("u", 1);
        history.recordNew("s1");
        history.recordNew("s2");
        history.recordNew("s3");
        // Each takeUndo moves the latest id to the end of the redo list, and takeRedo moves the
        // last one back. After two undos and one redo the lists are s1, s2 and s3; recording s4
        // then clears the redo list.
        QCOMPARE(history.takeUndo(), QStringLiteral("s3"));
        QCOMPARE(history.takeUndo(), QStringLiteral("s2"));
        QCOMPARE(history.redoList(), (QStringList{"s3", "s2"}));
        QCOMPARE(history.takeRedo(), QStringLiteral("s2"));
        QCOMPARE(history.undoList(), (QStringList{"s1", "s2"}));
        history.recordNew("s4");
        QVERIFY(!history.canRedo());
        // A refused stroke leaves the history; so does the target of a refused undo.
        history.refused(PendingOp{"s4", stroke("s4")});
        QCOMPARE(history.undoList(), (QStringList{"s1", "s2"}));
        // The undo moves s2 to the redo list. When it is refused, s2 must leave that list as well
        // and not return to the undo list, so only s1 remains and nothing can be redone.
        QCOMPARE(history.takeUndo(), QStringLiteral("s2"));
        history.refused(PendingOp{"u1", undo("s2")});
        QCOMPARE(history.undoList(), QStringList{"s1"});
        QVERIFY(!history.canRedo());
    }

    // Through the session: a delta rejoin keeps the history and the pending
    // operations go out again in order with their ids; a full scene starts
    // the history again with only what is still pending.
    void historyOverRejoins_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("undoAfter");
        QTest::newRow("delta") << false << QStringList{"u:00000001:1", "u:00000001:2"};
        // The first stroke was acknowledged before the break, so after a full scene it can no
        // longer be undone; the second is still pending and stays.
        QTest::newRow("full") << true << QStringList{"u:00000001:2"};
    }
    void historyOverRejoins()
    {
        QFETCH(bool, full);
        QFETCH(QStringList, undoAfter);
        BoardSession session(BoardHistory("u", 1));
        // A session that has seen nothing asks for no starting point, so the first join frame has
        // no "since". The fixed number 1 given to the history makes the ids below predictable.
        const QByteArray firstJoin = session.opened("room", "secret");
        QVERIFY(!firstJoin.contains("since"));
        session.receive(joined(0, true));
        session.receive(board_frame::Synced{0});
        SessionOutcome first = session.submit(session.nextId(), stroke("u:00000001:1"));
        QCOMPARE(first.frames.size(), 1u);
        session.receive(board_frame::Ack{"u:00000001:1", 1, false});

        session.closed();
        // While closed, a submission yields no frames but is shown in the scene and kept as
        // pending, to be sent after the rejoin.
        const SessionOutcome offline = session.submit(session.nextId(), stroke("u:00000001:2"));
        QVERIFY(offline.frames.empty());
        QCOMPARE(idsOn(session.scene()), (QStringList{"u:00000001:1", "u:00000001:2"}));

        const QByteArray rejoin = session.opened("room", "secret");
        // 1 is the number from the acknowledgement above, the last one this session saw. The
        // offline stroke has none and does not count.
        QVERIFY(rejoin.contains("\"since\":1"));
        session.receive(joined(3, full));
        if (full)
            session.receive(board_frame::Scene{{placed(1, "u:00000001:1")}});
        else
            session.receive(board_frame::Accepted{3, "a:1", "a", stroke("a:1"), {}});
        // Pending operations go out on Synced, after the missed state has been taken in. Only the
        // second stroke is sent, under its old id, since the first was already acknowledged.
        const SessionOutcome synced = session.receive(board_frame::Synced{3});
        QCOMPARE(synced.frames.size(), 1u);
        QVERIFY(synced.frames.front().contains("\"id\":\"u:00000001:2\""));
        QCOMPARE(session.history().undoList(), undoAfter);

        // Undo names the latest undoable operation with a fresh id.
        const SessionOutcome undone = session.undo();
        // The id counter runs on across the rejoin, full or not: the two strokes used 1 and 2, so
        // the undo gets 3 and cannot clash with an id already sent.
        QCOMPARE(undone.frames.size(), 1u);
        QVERIFY(undone.frames.front().contains("\"of\":\"u:00000001:2\""));
        QVERIFY(undone.frames.front().contains("\"id\":\"u:00000001:3\""));
    }

    // Chunks extend a stroke in progress from their index; a chunk past what
    // is held starts a new run, an earlier one replaces the tail.
    void liveChunks_data()
    {
        QTest::addColumn<qint64>("secondFrom");
        QTest::addColumn<qint64>("heldFrom");
        QTest::addColumn<int>("heldPoints");
        // The first chunk holds points 0 and 1. A second one from 2 joins on and makes 3 points;
        // from 5 it leaves a gap, so only its own point is held, starting at 5; from 1 it replaces
        // point 1 and leaves 2.
        QTest::newRow("continues") << qint64(2) << qint64(0) << 3;
        QTest::newRow("gap starts a new run") << qint64(5) << qint64(5) << 1;
        QTest::newRow("overlap replaces the tail") << qint64(1) << qint64(0) << 2;
    }
    void liveChunks()
    {
        QFETCH(qint64, secondFrom);
        QFETCH(qint64, heldFrom);
        QFETCH(int, heldPoints);
        RemoteLiveLayer layer;
        using Chunk = board_frame::Relayed<board_frame::Live>;
        // The last argument is the time of arrival, on the same clock as the first argument of
        // expire().
        layer.addChunk(Chunk{"a", {"a:1", 0, 4, BoardColour(), 0, {{0, 0}, {1, 1}}}}, 0);
        layer.addChunk(Chunk{"a", {"a:1", 0, 4, BoardColour(), secondFrom, {{9, 9}}}}, 10);
        const LiveStroke &live = layer.strokes().value("a:1");
        QCOMPARE(live.from, heldFrom);
        QCOMPARE(int(live.stroke.points.size()), heldPoints);
        QCOMPARE(live.stroke.points.back(), QPointF(9, 9));
        // Dropped once no chunk came for the time-out.
        QVERIFY(layer.expire(4000, 5000).isEmpty());
        // The time-out runs from the latest chunk, at 10. At 4000 only 3990 have passed; at 5010
        // it is exactly 5000, which is already enough.
        QCOMPARE(layer.expire(5010, 5000), QStringList{"a:1"});
    }

    void eraserHitsByGeometry_data()
    {
        QTest::addColumn<BoardElementPtr>("element");
        QTest::addColumn<bool>("touched");
        const auto strokeThrough = [](std::vector<QPointF> points, double width) {
            return std::make_shared<const BoardElement>(
                BoardElement{"a:1", "a", 0, StrokeShape{points, width, BoardColour()}});
        };
        const auto image = [](QRectF rect) {
            return std::make_shared<const BoardElement>(BoardElement{"a:2", "a", 0, ImageShape{"i", rect}});
        };
        // The eraser sweeps from (0, 0) to (100, 0) with radius 10.
        QTest::newRow("crossing stroke") << strokeThrough({{50, -50}, {50, 50}}, 2) << true;
        // The stroke is 2 wide, so its edge lies at y 29, while the sweep reaches only to y 10.
        QTest::newRow("stroke just out of reach") << strokeThrough({{0, 30}, {100, 30}}, 2) << false;
        // Same line, but 50 wide: it spreads 25 to each side, so its edge comes to y 5, inside the
        // sweep. A check on the centre line alone would miss it.
        QTest::newRow("wide stroke reaching in") << strokeThrough({{0, 30}, {100, 30}}, 50) << true;
        // A stroke of one point has no segment to cross, yet it must be hit: the dot lies 5 from
        // the end of the track.
        QTest::newRow("dot") << strokeThrough({{100, 5}}, 2) << true;
        QTest::newRow("image overlapped") << image(QRectF(90, 5, 50, 50)) << true;
        // The image begins at y 20, 10 beyond the edge of the sweep; the one in the row before
        // begins at y 5 and overlaps it.
        QTest::newRow("image apart") << image(QRectF(0, 20, 50, 50)) << false;
    }
    void eraserHitsByGeometry()
    {
        QFETCH(BoardElementPtr, element);
        QFETCH(bool, touched);
        const QPointF track[] = {{0, 0}, {100, 0}};
        QCOMPARE(eraserTouches(*element, eraserSweep(track, 10)), touched);
    }

    // A refusal names the operation: it leaves the pending list and the history.
    void refusalThroughTheSession()
    {
        BoardSession session(BoardHistory("u", 1));
        session.opened("room", "secret");
        session.receive(joined(0, true));
        session.receive(board_frame::Synced{0});
        const QString id = session.nextId();
        session.submit(id, stroke(id));
        // The error carries the id of the operation it refuses, which is how the session finds the
        // one to withdraw. The stroke was shown on submission, so the refusal reports it as
        // hidden, and historyChanged tells the caller that undo may no longer be available.
        const SessionOutcome refused = session.receive(board_frame::Error{"TOO_FAST", "slow down", id});
        QVERIFY(refused.historyChanged);
        QCOMPARE(refused.change.hidden.size(), 1u);
        QVERIFY(!session.history().canUndo());
        QVERIFY(session.scene().pendingOps().empty());
    }
};

QTEST_GUILESS_MAIN(TestBoardScene)
#include "test_fastboard_scene.moc"
