/*
 * Checks the action bar and the tool bar against a DrawingController, without showing them on
 * screen. The bars and the controller are tied both ways: a test operates a control and reads the
 * controller, or changes the controller and reads the control. Pan, zoom and rotation live apart
 * in a ViewTransform, which only the action bar takes. The last test deletes the controller first
 * and goes on using the bars.
 */
#include "board_view/drawing_action_bar.h"
#include "board_view/drawing_tool_bar.h"
#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"

#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// Any content will do: the tests only need the history to grow by one element.
PaintContentPtr anyElement()
{
    return std::make_shared<const PaintContent>(StraightLine{{0, 0}, {10, 10}, {}});
}

} // namespace

class TestDrawingBars : public QObject
{
    Q_OBJECT

private slots:
    void sliderSetsTheStrokeWidthWithinItsRange()
    {
        DrawingController controller;
        ViewTransform transform;
        DrawingActionBar bar(&controller, &transform);
        QCOMPARE(bar.widthSlider()->minimum(), 1);
        QCOMPARE(bar.widthSlider()->maximum(), 50);
        QCOMPARE(bar.widthSlider()->value(), 3);

        bar.widthSlider()->setValue(20);
        QCOMPARE(controller.config().paint.strokeWidth, 20.0f);
        // The way back: a width set elsewhere has to move the slider too.
        controller.setStrokeWidth(7.0f);
        QCOMPARE(bar.widthSlider()->value(), 7);
    }

    // Undo, redo and clear act on the canvas and are enabled only when they
    // would change it; rotate turns the view.
    void actionButtonsFollowTheHistory()
    {
        DrawingController controller;
        ViewTransform transform;
        DrawingActionBar bar(&controller, &transform);
        QVERIFY(!bar.undoButton()->isEnabled());
        QVERIFY(!bar.redoButton()->isEnabled());
        QVERIFY(!bar.clearButton()->isEnabled());

        // Two elements, so that after one undo the cursor stands at 1, with something left both to
        // undo and to redo.
        controller.addElement(anyElement());
        controller.addElement(anyElement());
        QVERIFY(bar.undoButton()->isEnabled());
        bar.undoButton()->click();
        QCOMPARE(controller.cursor(), 1);
        QVERIFY(bar.redoButton()->isEnabled());
        bar.redoButton()->click();
        QCOMPARE(controller.cursor(), 2);
        QVERIFY(!bar.redoButton()->isEnabled());

        bar.rotateButton()->click();
        // The turn is counted in the view's transform and adds nothing to the history.
        QCOMPARE(transform.quarterTurns(), 1);

        bar.clearButton()->click();
        // Clear empties the history itself instead of adding a step to it, so it cannot be undone.
        QCOMPARE(controller.historyLength(), 0);
        QVERIFY(!bar.undoButton()->isEnabled());
        QVERIFY(!bar.clearButton()->isEnabled());
    }

    void toolButtonsChooseAndShowTheTool()
    {
        DrawingController controller;
        DrawingToolBar bar(&controller);
        QVERIFY(bar.toolButton(DrawingTool::pen)->isChecked());

        // The pen comes last because it is the tool at the start: clicked first, it would prove
        // nothing.
        for (DrawingTool tool : {DrawingTool::brush, DrawingTool::rectangle, DrawingTool::circle,
                                 DrawingTool::straightLine, DrawingTool::eraser, DrawingTool::pen}) {
            bar.toolButton(tool)->click();
            QCOMPARE(controller.config().tool, tool);
        }
        controller.setTool(DrawingTool::circle);
        QVERIFY(bar.toolButton(DrawingTool::circle)->isChecked());
        QVERIFY(!bar.toolButton(DrawingTool::pen)->isChecked());
    }

    // The bars outlive a canvas that is released under them.
    void barsDisableWhenTheCanvasGoes()
    {
        // On the heap so that it can go before the bars, which live on the stack until the end of
        // the test.
        auto *controller = new DrawingController;
        ViewTransform transform;
        DrawingActionBar actions(controller, &transform);
        DrawingToolBar tools(controller);
        controller->addElement(anyElement());
        delete controller;
        QVERIFY(!actions.undoButton()->isEnabled());
        QVERIFY(!actions.widthSlider()->isEnabled());
        QVERIFY(!tools.isEnabled());
        // A disabled button ignores click, but a disabled slider still takes setValue and reports
        // the change, so the bar must cope with it without a controller.
        actions.undoButton()->click();
        actions.widthSlider()->setValue(9);
    }
};

QTEST_MAIN(TestDrawingBars)
#include "test_drawing_bars.moc"
