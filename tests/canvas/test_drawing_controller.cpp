/*
 * Drives DrawingController without any view and checks its history and the elements its tools
 * produce. Elements enter either directly through addElement, addElements and replaceAll, or as
 * strokes that go through beginStroke, extendStroke and endStroke. The cursor separates the
 * visible elements from the redo tail behind it, and the changed signal reports each alteration of
 * the history with its origin. Tool and width settings are read when a stroke begins, so tests set
 * them before beginStroke unless the late change is the point.
 */
#include "canvas/drawing_controller.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Every call allocates a new object, so pointers tell elements apart although their content is the
// same.
PaintContentPtr element()
{
    return std::make_shared<const PaintContent>(EmptyContent{});
}

// Runs a script of history operations: a add, b bulk add of two, u undo,
// r redo, c clear.
void run(DrawingController &controller, const QString &script)
{
    for (const QChar op : script) {
        // A character without a case is skipped silently, so a typing error in a script shows up
        // only as a wrong count.
        switch (op.toLatin1()) {
        case 'a':
            controller.addElement(element());
            break;
        case 'b':
            controller.addElements({element(), element()});
            break;
        case 'u':
            controller.undo();
            break;
        case 'r':
            controller.redo();
            break;
        case 'c':
            controller.clear();
            break;
        }
    }
}

template<typename Kind>
const Kind &committed(const DrawingController &controller)
{
    // Takes the newest history entry, even one that has been undone. The history must not be
    // empty, and std::get throws if the entry is of another kind, which catches a tool that built
    // the wrong element. The reference points into the shared element, so it stays valid while
    // later elements are added.
    return std::get<Kind>(*controller.history().back());
}

} // namespace

class TestDrawingController : public QObject
{
    Q_OBJECT

private slots:
    void historyAndCursor_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("notifications");
        QTest::newRow("three strokes") << "aaa" << 3 << 3 << 3;
        // Undo moves only the cursor, from 3 to 1, and removes nothing. All five operations
        // notify.
        QTest::newRow("two undos keep the redo tail") << "aaauu" << 3 << 1 << 5;
        // After two undos the cursor is at 1. The new element drops the two behind it and becomes
        // the second, so length and cursor are both 2.
        QTest::newRow("a new stroke cuts the redo tail") << "aaauua" << 2 << 2 << 6;
        // Only the first redo has something to restore. The other two change nothing and stay
        // silent, which leaves 2 adds + 1 undo + 1 redo = 4 notifications.
        QTest::newRow("redo stops at the end") << "aaurrr" << 2 << 2 << 4;
        QTest::newRow("undo on empty does nothing") << "u" << 0 << 0 << 0;
        QTest::newRow("clear empties everything") << "aauc" << 0 << 0 << 4;
        // The undo leaves the cursor at 1, the tail is cut and two elements follow, giving 3. The
        // bulk add notifies once and not once per element: 2 + 1 + 1 = 4.
        QTest::newRow("bulk add cuts the tail and moves past") << "aaub" << 3 << 3 << 4;
    }

    void historyAndCursor()
    {
        QFETCH(QString, script);
        QFETCH(int, length);
        QFETCH(int, cursor);
        QFETCH(int, notifications);

        DrawingController controller;
        QSignalSpy changed(&controller, &DrawingController::changed);
        run(controller, script);
        QCOMPARE(controller.historyLength(), length);
        QCOMPARE(controller.cursor(), cursor);
        // Visible are exactly the elements in front of the cursor; the redo tail counts towards
        // the length only.
        QCOMPARE(int(controller.visibleElements().size()), cursor);
        QCOMPARE(changed.count(), notifications);
    }

    // Remote content replaces the whole history at once, redo tail included,
    // and says so; the local operations after it say they are local.
    void replaceAllIsOneRemoteChange()
    {
        using Origin = DrawingController::ChangeOrigin;
        DrawingController controller;
        // Leaves three elements with the cursor at 2, so there is a redo tail for the replacement
        // to remove. The spy is attached afterwards and sees none of this.
        run(controller, "aaau");
        QSignalSpy changed(&controller, &DrawingController::changed);
        const PaintContentPtr first = element();
        // The null entry is dropped, so three entries become two elements and the cursor lands at
        // the end.
        controller.replaceAll({first, nullptr, element()});
        QCOMPARE(controller.historyLength(), 2);
        QCOMPARE(controller.cursor(), 2);
        QCOMPARE(controller.history().front(), first);
        QVERIFY(!controller.canRedo());

        controller.undo();
        controller.replaceAll({});
        // The history is already empty here, yet clear still notifies, unlike undo on an empty
        // history. That is the fourth origin in the expected list.
        controller.clear();
        QCOMPARE(controller.historyLength(), 0);
        QList<Origin> origins;
        // The spy stores one argument list per emission, and the origin is the signal's first
        // argument.
        for (const QList<QVariant> &arguments : changed)
            origins.append(arguments.at(0).value<Origin>());
        QCOMPARE(origins, (QList<Origin>{Origin::remote, Origin::local, Origin::remote, Origin::local}));
    }

    // Freehand points closer than minPointDistance to the last kept one are
    // dropped; the element keeps the configuration of the moment it started.
    void penStrokeKeepsSpacedPointsAndItsStartConfig()
    {
        DrawingController controller;
        QSignalSpy changed(&controller, &DrawingController::changed);
        controller.beginStroke({0, 0});
        controller.setStrokeWidth(20);
        // Distances count from the last kept point: 1 is dropped, 2 is kept, 3 and 3.5 are only 1
        // and 1.5 away from 2 and are dropped, and 6 is kept. Measuring from the previous input
        // point would give another line.
        for (const QPointF p : {QPointF(1, 0), QPointF(2, 0), QPointF(3, 0), QPointF(3.5, 0), QPointF(6, 0)})
            controller.extendStroke(p);
        QVERIFY(controller.liveElement());
        // A stroke in progress is visible through liveElement alone; the history changes, and
        // notifies, only when the stroke ends.
        QCOMPARE(changed.count(), 0);
        controller.endStroke();

        QCOMPARE(changed.count(), 1);
        QVERIFY(!controller.isDrawing());
        const auto &line = committed<SimpleLine>(controller);
        QCOMPARE(line.points, (std::vector<QPointF>{{0, 0}, {2, 0}, {6, 0}}));
        QVERIFY(line.hasPoints);
        QVERIFY(line.useBezierCurve);
        QCOMPARE(line.paint.strokeWidth, 3.0f);
        QCOMPARE(controller.config().paint.strokeWidth, 20.0f);
    }

    void cancelledStrokeCommitsNothing()
    {
        DrawingController controller;
        controller.beginStroke({0, 0});
        controller.extendStroke({10, 10});
        controller.cancelStroke();
        // Ending after a cancel must be harmless, since no stroke is left to commit.
        controller.endStroke();
        QCOMPARE(controller.historyLength(), 0);
    }

    void eachToolBuildsItsElement()
    {
        DrawingController controller;
        // Each drag feeds the midpoint and then the end, so tools that collect points receive
        // three. It also finishes its stroke, so committed() afterwards reads this tool's element.
        const auto drag = [&controller](DrawingTool tool, QPointF from, QPointF to) {
            controller.setTool(tool);
            controller.beginStroke(from);
            controller.extendStroke((from + to) / 2);
            controller.extendStroke(to);
            controller.endStroke();
        };

        drag(DrawingTool::straightLine, {1, 1}, {9, 5});
        QCOMPARE(committed<StraightLine>(controller).endPoint, QPointF(9, 5));

        drag(DrawingTool::rectangle, {9, 9}, {1, 2});
        // The corners stay in drag order, from lower right to upper left, and are not sorted.
        QCOMPARE(committed<RectangleContent>(controller).startPoint, QPointF(9, 9));
        QCOMPARE(committed<RectangleContent>(controller).endPoint, QPointF(1, 2));

        drag(DrawingTool::circle, {0, 0}, {6, 8});
        const auto &circle = committed<CircleContent>(controller);
        // The center field holds the midpoint of the drag even in this mode, whereas the radius is
        // the full drag length, sqrt(36 + 64) = 10.
        QCOMPARE(circle.center, QPointF(3, 4));
        QCOMPARE(circle.radius, 10.0); // from the start point, which is the centre
        QVERIFY(circle.startFromCenter);
        QVERIFY(!circle.isEllipse);

        drag(DrawingTool::eraser, {0, 0}, {10, 0});
        const auto &eraser = committed<EraserContent>(controller);
        QCOMPARE(eraser.path.steps.size(), std::size_t(3));
        QCOMPARE(eraser.path.steps[0].type, PathStepType::moveTo);
        QCOMPARE(eraser.path.steps[2], PathStep::lineTo({10, 0}));
        QCOMPARE(eraser.paint.blendMode, BlendMode::srcOver);

        drag(DrawingTool::brush, {0, 0}, {40, 0});
        const auto &brush = committed<SmoothLine>(controller);
        QCOMPARE(brush.points.size(), std::size_t(3));
        QCOMPARE(brush.strokeWidths.size(), brush.points.size());
        QCOMPARE(brush.brushPrecision, 0.8);
        QCOMPARE(brush.smoothLevel, qint64(1));
        // One width belongs to each point. The default stroke width is 3, so the varying brush may
        // reach at most 3 * 1.2 = 3.6 and must not vanish.
        for (double width : brush.strokeWidths)
            QVERIFY(width > 0 && width <= 3.0 * 1.2);
    }

    void circleFromMidpointWhenNotStartingAtCentre()
    {
        DrawingController controller;
        DrawingConfig config = controller.config();
        config.tool = DrawingTool::circle;
        config.circle.startFromCenter = false;
        controller.setConfig(config);
        controller.beginStroke({0, 0});
        controller.extendStroke({6, 8});
        controller.endStroke();
        // The same drag as in the centre mode gives half the radius, because it is measured from
        // the midpoint (3, 4) to the start.
        QCOMPARE(committed<CircleContent>(controller).radius, 5.0);
    }

    void strokeWidthStaysOnTheSlider_data()
    {
        QTest::addColumn<float>("asked");
        QTest::addColumn<float>("kept");
        // Widths are clamped to the range 1 to 50 and not rejected, and fractions inside the range
        // are kept.
        QTest::newRow("below") << 0.2f << 1.0f;
        QTest::newRow("inside") << 7.3f << 7.3f;
        QTest::newRow("above") << 80.0f << 50.0f;
    }

    void strokeWidthStaysOnTheSlider()
    {
        QFETCH(float, asked);
        QFETCH(float, kept);
        DrawingController controller;
        controller.setStrokeWidth(asked);
        QCOMPARE(controller.config().paint.strokeWidth, kept);
    }
};

QTEST_GUILESS_MAIN(TestDrawingController)
#include "test_drawing_controller.moc"
