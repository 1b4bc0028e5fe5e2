/*
 * Sends real mouse and wheel events to a DrawingCanvasView and checks both ends: the elements that
 * reach the controller's history and the pixels the view then shows. A Fixture joins the view to a
 * controller and a view transform of its own, and tests act through its helpers or directly on
 * those two. The pixel checks need the view exposed on screen first and take white as the empty
 * board. One test sets up the parts by hand, because there the controller has to go before the
 * view.
 */
#include "board_view/drawing_canvas_view.h"
#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"

#include <QApplication>
#include <QLineF>
#include <QTest>
#include <QWheelEvent>

#include <memory>

// Lets the tool be a test data column.
Q_DECLARE_METATYPE(DrawingTool)

namespace {

// The canvas on screen with its own controller and view transform.
struct Fixture
{
    DrawingController controller;
    ViewTransform transform;
    // Must stay below the controller and the transform: it holds their addresses, so it is built
    // last and destroyed first.
    DrawingCanvasView view{&controller, &transform};

    Fixture()
    {
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    // Presses at the first point, moves to each further one and releases at the last, where the
    // pointer already is. The path must not be empty; four points make one press, three moves and
    // one release.
    void drag(QList<QPoint> path, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(&view, button, {}, path.first());
        for (const QPoint &point : path.mid(1))
            moveTo(point, button);
        QTest::mouseRelease(&view, button, {}, path.last());
    }

    // QTest::mouseMove carries no buttons; the view needs them while dragging.
    void moveTo(QPoint point, Qt::MouseButton held)
    {
        QMouseEvent move(QEvent::MouseMove, point, view.mapToGlobal(point), Qt::NoButton, held, {});
        QApplication::sendEvent(&view, &move);
    }

    void wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers = {})
    {
        // A plain mouse wheel: no pixel distance, and 120 eighths of a degree for each notch. With
        // Ctrl held, positive notches zoom in.
        QWheelEvent event(at, view.mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    // Draws the view afresh into an image and takes anything but pure white as ink, even a faint
    // edge pixel. The position is in view coordinates, so it does not follow the board when that
    // is panned or zoomed.
    bool inkAt(QPoint at) { return view.grab().toImage().pixel(at) != QColor(Qt::white).rgb(); }
};

} // namespace

class TestDrawingCanvasView : public QObject
{
    Q_OBJECT

private slots:
    // A drag commits one element of the current tool spanning the drag, in board coordinates.
    void dragCommitsAnElementOfTheCurrentTool_data()
    {
        QTest::addColumn<DrawingTool>("tool");
        QTest::newRow("pen") << DrawingTool::pen;
        QTest::newRow("brush") << DrawingTool::brush;
        QTest::newRow("straight line") << DrawingTool::straightLine;
        QTest::newRow("rectangle") << DrawingTool::rectangle;
        QTest::newRow("circle") << DrawingTool::circle;
        QTest::newRow("eraser") << DrawingTool::eraser;
    }

    void dragCommitsAnElementOfTheCurrentTool()
    {
        QFETCH(DrawingTool, tool);
        Fixture f;
        f.controller.setTool(tool);
        const QPoint start(50, 60);
        const QPoint end(150, 120);
        f.drag({start, {80, 70}, {120, 100}, end});

        QCOMPARE(f.controller.historyLength(), 1);
        QCOMPARE(f.controller.cursor(), 1);
        QVERIFY(!f.controller.isDrawing());
        // The fixture starts empty, so the front is the element just drawn.
        const PaintContent &element = *f.controller.history().front();
        switch (tool) {
        case DrawingTool::pen: {
            const auto &line = std::get<SimpleLine>(element);
            QVERIFY(line.hasPoints);
            QVERIFY(line.useBezierCurve);
            // Four points: the press and the three moves. The release at the same place must not
            // add a fifth.
            QCOMPARE(line.points, (std::vector<QPointF>{start, {80, 70}, {120, 100}, end}));
            break;
        }
        case DrawingTool::brush: {
            const auto &line = std::get<SmoothLine>(element);
            QCOMPARE(line.points, (std::vector<QPointF>{start, {80, 70}, {120, 100}, end}));
            // One width belongs to each point, so the two lists must keep the same length.
            QCOMPARE(line.strokeWidths.size(), line.points.size());
            break;
        }
        case DrawingTool::straightLine:
            // Shapes keep only the two ends; the points between them leave no trace in the
            // element.
            QCOMPARE(std::get<StraightLine>(element).startPoint, QPointF(start));
            QCOMPARE(std::get<StraightLine>(element).endPoint, QPointF(end));
            break;
        case DrawingTool::rectangle:
            QCOMPARE(std::get<RectangleContent>(element).startPoint, QPointF(start));
            QCOMPARE(std::get<RectangleContent>(element).endPoint, QPointF(end));
            break;
        case DrawingTool::circle: {
            const auto &circle = std::get<CircleContent>(element);
            QCOMPARE(circle.startPoint, QPointF(start));
            QCOMPARE(circle.endPoint, QPointF(end));
            // The radius is the length of the drag: 100 across and 60 down give about 116.6.
            QCOMPARE(circle.radius, QLineF(start, end).length());
            break;
        }
        case DrawingTool::eraser: {
            const auto &steps = std::get<EraserContent>(element).path.steps;
            // One step for each point: a moveTo for the press, then three lineTo.
            QCOMPARE(steps.size(), 4u);
            QCOMPARE(steps.front(), PathStep::moveTo(start));
            QCOMPARE(steps.back(), PathStep::lineTo(end));
            break;
        }
        }
    }

    // Pointer positions go through the inverse of the pan and zoom.
    void inputUnderPanAndZoomLandsOnTheBoard()
    {
        Fixture f;
        f.transform.panBy({100, 20});
        // The zoom is about the point where the pan has put the board's origin, so that point
        // stays at (100, 20). A board point is then (view - (100, 20)) / 2: (120, 40) becomes (10,
        // 10) and (300, 220) becomes (100, 100).
        f.transform.zoomAt({100, 20}, 2.0, QSizeF(f.view.size()));
        f.controller.setTool(DrawingTool::straightLine);
        f.drag({{120, 40}, {300, 220}});

        const auto &line = std::get<StraightLine>(*f.controller.history().front());
        QCOMPARE(line.startPoint, QPointF(10, 10));
        QCOMPARE(line.endPoint, QPointF(100, 100));
    }

    // Not interactive: no stroke, no pan, no zoom.
    void nonInteractiveViewIgnoresInput()
    {
        Fixture f;
        f.view.setInteractive(false);
        // The four inputs would, in turn, draw, pan by dragging, pan by the wheel and zoom. The
        // history shows the first, the identity transform the other three.
        f.drag({{50, 50}, {100, 100}});
        f.drag({{50, 50}, {100, 100}}, Qt::RightButton);
        f.wheel({100, 100}, 2);
        f.wheel({100, 100}, 2, Qt::ControlModifier);

        QCOMPARE(f.controller.historyLength(), 0);
        QVERIFY(!f.controller.isDrawing());
        QVERIFY(f.transform.isIdentity());
    }

    void turningInteractionOffDropsTheStrokeInProgress()
    {
        Fixture f;
        QTest::mousePress(&f.view, Qt::LeftButton, {}, {50, 50});
        f.moveTo({90, 90}, Qt::LeftButton);
        // Comes while the button is still down. The release that follows must find no stroke left
        // to commit.
        f.view.setInteractive(false);
        QTest::mouseRelease(&f.view, Qt::LeftButton, {}, {90, 90});
        QVERIFY(!f.controller.isDrawing());
        QCOMPARE(f.controller.historyLength(), 0);
    }

    // Right drag pans by the drag; Ctrl+wheel zooms about the pointer; the
    // drawing follows on screen.
    void panAndZoomMoveTheDrawing()
    {
        Fixture f;
        f.controller.setTool(DrawingTool::straightLine);
        f.drag({{50, 100}, {150, 100}});
        QVERIFY(f.inkAt({100, 100}));

        // A right drag straight down by 40, so the ink once at y = 100 is looked for at y = 140.
        f.drag({{200, 200}, {200, 240}}, Qt::RightButton);
        QCOMPARE(f.transform.pan(), QPointF(0, 40));
        QVERIFY(!f.inkAt({100, 100}));
        QVERIFY(f.inkAt({100, 140}));

        f.wheel({100, 140}, 3, Qt::ControlModifier);
        QVERIFY(f.transform.scale() > 1.0);
        // The board point under the pointer stays put; the line's far end
        // (board x 150, 50 units from the anchor) moves outwards.
        QVERIFY(f.inkAt({100, 140}));
        // Three notches scale by 1.15 cubed, about 1.52. The line's end was 50 pixels right of the
        // pointer and is now about 76, near x = 176: ink at 170, none at 185.
        QVERIFY(f.inkAt({170, 140}));
        QVERIFY(!f.inkAt({185, 140}));

        f.transform.reset();
        QVERIFY(f.inkAt({100, 100}));
        // Neither panning nor zooming is a step in the history: the line is still its only
        // element.
        QCOMPARE(f.controller.historyLength(), 1);
    }

    // The cached layer follows undo, redo and clear.
    void undoRedoAndClearShowOnScreen()
    {
        Fixture f;
        f.controller.setTool(DrawingTool::rectangle);
        f.drag({{40, 40}, {120, 120}});
        f.drag({{200, 40}, {280, 120}});
        // The pixels tested lie on the left edges of the two rectangles, at x = 40 and x = 200.
        QVERIFY(f.inkAt({40, 80}));
        QVERIFY(f.inkAt({200, 80}));

        // Takes back the second rectangle only; the first must survive the redrawing of the layer.
        f.controller.undo();
        QVERIFY(f.inkAt({40, 80}));
        QVERIFY(!f.inkAt({200, 80}));
        f.controller.redo();
        QVERIFY(f.inkAt({200, 80}));
        f.controller.clear();
        QVERIFY(!f.inkAt({40, 80}));
        QVERIFY(!f.inkAt({200, 80}));
    }

    // The stroke being dragged shows before it is committed; a live eraser
    // already uncovers the background.
    void liveStrokeShowsWhileDragging()
    {
        Fixture f;
        f.controller.setTool(DrawingTool::straightLine);
        f.controller.setStrokeWidth(6);
        f.drag({{20, 100}, {380, 100}});

        f.controller.setTool(DrawingTool::eraser);
        f.controller.setStrokeWidth(20);
        // The eraser runs down x = 200 and crosses the line at y = 100. Being 20 wide it reaches
        // from about 190 to 210, so the line is still there at x = 100.
        QTest::mousePress(&f.view, Qt::LeftButton, {}, {200, 20});
        f.moveTo({200, 200}, Qt::LeftButton);
        // Still only the line: the gap comes from the live stroke and not from a committed eraser.
        QCOMPARE(f.controller.historyLength(), 1);
        QVERIFY(!f.inkAt({200, 100}));
        QVERIFY(f.inkAt({100, 100}));

        f.view.setInteractive(false); // drops the eraser: the line is whole again
        QVERIFY(f.inkAt({200, 100}));

        f.view.setInteractive(true);
        f.controller.setTool(DrawingTool::pen);
        QTest::mousePress(&f.view, Qt::LeftButton, {}, {50, 200});
        // No release is sent, so the ink found halfway at x = 100 belongs to a stroke that is
        // still in progress.
        f.moveTo({150, 200}, Qt::LeftButton);
        QVERIFY(f.inkAt({100, 200}));
        QCOMPARE(f.controller.historyLength(), 1);
    }

    // The owner may destroy the canvas first; the view then shows an empty board.
    void controllerDestroyedFirst()
    {
        // Held by pointer so that it can be destroyed while the view, declared after it, is still
        // alive.
        auto controller = std::make_unique<DrawingController>();
        ViewTransform transform;
        DrawingCanvasView view(controller.get(), &transform);
        view.resize(200, 200);
        controller->setTool(DrawingTool::rectangle);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mousePress(&view, Qt::LeftButton, {}, {20, 20});
        // Goes in the middle of a stroke, the harder moment: the view has a press behind it and
        // the release still to come.
        controller.reset();
        QTest::mouseRelease(&view, Qt::LeftButton, {}, {80, 80});
        // (20, 50) is on the left edge of the rectangle the drag would have made from (20, 20) to
        // (80, 80), so white there means that nothing of it was kept.
        QCOMPARE(view.grab().toImage().pixel(20, 50), QColor(Qt::white).rgb());
    }
};

QTEST_MAIN(TestDrawingCanvasView)
#include "test_drawing_canvas_view.moc"
