/*
 * Runs scripts of drawing operations and remote pages against a StrokePageBinding and checks which
 * canvas changes come back through its localChange callback. Local operations go straight to the
 * binding's DrawingController, while remote pages travel over a WhiteboardSyncBus and need queued
 * events delivered before they show. After each script the reported changes, the visible stroke
 * count and the number of remote repaints must all match.
 */
#include "core/whiteboard/port_test_rig.h"
#include "core/whiteboard/whiteboard_sync_bus.h"
#include "session/whiteboard/stroke_page_binding.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// Delivers queued events without entering an event loop. Repeating the call gives events that a
// handler posts while running another pass to be delivered in.
void runPostedEvents()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents();
}

// One call must produce exactly one report: the script "ddur" expects four edits for four
// operations, so choosing the tool and moving the pen add nothing.
void drawLine(DrawingController &canvas, int tag)
{
    canvas.setTool(DrawingTool::straightLine);
    canvas.beginStroke({double(tag), 0});
    canvas.extendStroke({1, 1});
    canvas.endStroke();
}

} // namespace

class TestStrokePageBinding : public QObject
{
    Q_OBJECT

private slots:
    // Which canvas changes reach the owner as the local user's. Script: d
    // draw, u undo, r redo, c clear, R a remote page of two strokes.
    void localChangesReported_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<int>("visible");

        QTest::newRow("commits, undo and redo") << "ddur" << QStringList{"edit", "edit", "edit", "edit"} << 2;
        QTest::newRow("undoing the last visible stroke clears") << "du" << QStringList{"edit", "clear"} << 0;
        QTest::newRow("redo after that is an edit") << "dur" << QStringList{"edit", "clear", "edit"} << 1;
        QTest::newRow("clearing an empty canvas is nothing") << "cdcc" << QStringList{"edit", "clear"} << 0;
        // A remote page replaces the canvas instead of adding to it: one local stroke plus a page
        // of two leaves 2 visible, not 3.
        QTest::newRow("remote content is not a local change") << "dR" << QStringList{"edit"} << 2;
        // Remote strokes can be undone locally: the first undo leaves one of two, an edit, and the
        // second leaves none, a clear.
        QTest::newRow("undo after remote content") << "Ruu" << QStringList{"edit", "clear"} << 0;
        QTest::newRow("clear after remote content") << "Rc" << QStringList{"clear"} << 0;
        QTest::newRow("remote content drops the redo tail") << "dduRr" << QStringList{"edit", "edit", "edit"} << 2;
    }

    void localChangesReported()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, reported);
        QFETCH(int, visible);

        WhiteboardSyncBus bus;
        QStringList changes;
        // The callbacks hand pages back unchanged, so the outcome depends on the binding alone.
        // The localChange lambda captures the list by reference, so the list is declared first and
        // outlives the binding.
        StrokePageBinding binding(bus,
                                  {
                                      .takeRemotePage = [](qint64, const StrokeList &s) { return std::optional(s); },
                                      .clearRemotePage = [](qint64) {},
                                      .storeInitialPage = [](qint64, const StrokeList &s) { return s; },
                                      .localChange =
                                          [&](StrokePageBinding::LocalChange change) {
                                              changes.append(change == StrokePageBinding::LocalChange::cleared
                                                                 ? QStringLiteral("clear")
                                                                 : QStringLiteral("edit"));
                                          },
                                  },
                                  {});
        binding.start();
        DrawingController &canvas = *binding.controller();
        // Created after start(), so a repaint during start() would not be counted.
        QSignalSpy canvasChanges(&canvas, &DrawingController::changed);
        qint64 revision = 0;
        for (const QChar op : script) {
            switch (op.toLatin1()) {
            case 'd':
                drawLine(canvas, 5);
                break;
            case 'u':
                canvas.undo();
                break;
            case 'r':
                canvas.redo();
                break;
            case 'c':
                canvas.clear();
                break;
            case 'R':
                bus.publish(WhiteboardSnapshotEvent{++revision, strokes({1, 2}), 0});
                // Without this the next operation in the script would act on the canvas as it was
                // before the remote page.
                runPostedEvents();
                break;
            }
        }
        QCOMPARE(changes, reported);
        QCOMPARE(int(canvas.visibleElements().size()), visible);
        // Each remote page repainted the canvas once.
        const auto remote = std::ranges::count_if(canvasChanges, [](const QList<QVariant> &arguments) {
            return arguments.at(0).value<DrawingController::ChangeOrigin>() == DrawingController::ChangeOrigin::remote;
        });
        QCOMPARE(remote, script.count(QLatin1Char('R')));
    }
};

QTEST_GUILESS_MAIN(TestStrokePageBinding)
#include "test_stroke_page_binding.moc"
