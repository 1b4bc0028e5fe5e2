/*
 * Drives the whiteboard demo page as a shown widget with synthetic clicks, drags and wheel events,
 * then checks the role, the session's drawing history and the grabbed pixels. A test case builds
 * its own Fixture, acts through it, and lets the event loop run before it asserts, because a
 * drawing reaches the other role through a bus. The fixture looks up the canvas, the controller
 * and the page's widgets at the time of the call, so its checks follow whatever session the page
 * holds after a role switch.
 */
#include "board_view/drawing_action_bar.h"
#include "board_view/drawing_canvas_view.h"
#include "board_view/drawing_tool_bar.h"
#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"
#include "features/whiteboard/whiteboard_demo_page.h"
#include "session/whiteboard/whiteboard_session.h"
#include "support/recording_navigator.h"
#include "ui/segmented_selector.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

namespace {

// The demo page on screen.
struct Fixture
{
    // Declared before the page because members are built in order: the page's constructor takes
    // the navigator, which is also destroyed after it.
    RecordingNavigator navigator;
    std::unique_ptr<WhiteboardDemoPage> page = std::make_unique<WhiteboardDemoPage>(navigator);

    Fixture()
    {
        page->resize(800, 600);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    DrawingCanvasView *canvas() const { return page->canvasView(); }
    DrawingController *controller() const { return page->session()->controller(); }

    void selectRole(WhiteboardRole role)
    {
        // The segment index stands for the role: 0 is teacher, 1 is student.
        page->roleSelector()->segmentButton(role == WhiteboardRole::teacher ? 0 : 1)->click();
        settle();
    }

    // Lets the bus deliver what was published.
    static void settle()
    {
        // Several passes, so that work queued while one pass runs gets its turn in the next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void chooseTool(DrawingTool tool) { page->findChild<DrawingToolBar *>()->toolButton(tool)->click(); }

    // Both points are in canvas coordinates. The move event is built by hand to state that the
    // left button is held: no button changes during a move, so the changed button is NoButton
    // while the held buttons contain LeftButton.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, canvas()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas(), &move);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
        settle();
    }

    // Ctrl+wheel, as the board input map zooms.
    void zoomIn()
    {
        // An angle delta of 240 is two notches of an ordinary wheel, at 120 a notch.
        const QPointF at(100, 100);
        QWheelEvent wheel(at, canvas()->mapToGlobal(at), {}, QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas(), &wheel);
    }

    // Null when the page has no such child, which is how the tests check that the badge is absent.
    QWidget *badge() const { return page->findChild<QWidget *>(QStringLiteral("readOnlyBadge")); }
    QLabel *readOnlyHint() const { return page->findChild<QLabel *>(QStringLiteral("readOnlyHint")); }

    // Anything but pure white counts as ink. The point serves as widget position and as image
    // pixel, which coincide at a device pixel ratio of 1.
    bool inkOnCanvasAt(QPoint at) const { return canvas()->grab().toImage().pixel(at) != QColor(Qt::white).rgb(); }

    void verifyReadOnlyStudentBoard() const
    {
        QCOMPARE(page->role(), WhiteboardRole::student);
        QVERIFY(page->session()->readOnly());
        QVERIFY(!canvas()->isInteractive());
        QVERIFY(badge() && badge()->isVisible());
        QCOMPARE(badge()->pos(), QPoint(12, 12));
        QVERIFY(readOnlyHint() && readOnlyHint()->isVisible());
        QCOMPARE(readOnlyHint()->text(),
                 QStringLiteral("学生端只读：切换为「教师」绘制，再切回「学生」查看同步效果。"));
        // findChild also returns hidden widgets, so null means that the bars don't exist, not
        // merely that they are out of sight.
        QVERIFY(!page->findChild<DrawingActionBar *>());
        QVERIFY(!page->findChild<DrawingToolBar *>());
    }
};

} // namespace

class TestWhiteboardDemoPage : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the bus has seen nothing yet in this process.
    void firstOpenShowsAnEmptyTeacherBoard()
    {
        Fixture f;
        QCOMPARE(f.page->role(), WhiteboardRole::teacher);
        QCOMPARE(f.page->roleSelector()->selectedIndex(), 0);
        QCOMPARE(f.controller()->historyLength(), 0);
        QVERIFY(f.canvas()->isInteractive());
        QVERIFY(!f.badge());
        QVERIFY(f.page->findChild<DrawingActionBar *>());
        QVERIFY(f.page->findChild<DrawingToolBar *>());

        f.selectRole(WhiteboardRole::student);
        f.verifyReadOnlyStudentBoard();
        QCOMPARE(f.controller()->historyLength(), 0);
    }

    void selectingTheSelectedRoleKeepsSessionAndDrawing()
    {
        Fixture f;
        f.drag({40, 40}, {140, 140});
        // The pointer turns null if the session is deleted, so a new session at the same address
        // could not pass for the old one.
        QPointer<WhiteboardSession> session = f.page->session();
        QCOMPARE(f.controller()->historyLength(), 1);

        f.selectRole(WhiteboardRole::teacher);
        QCOMPARE(f.page->session(), session.data());
        QCOMPARE(f.controller()->historyLength(), 1);
        QCOMPARE(f.page->roleSelector()->selectedIndex(), 0);
    }

    void rectangleDrawnAsTeacherShowsReadOnlyAsStudent()
    {
        Fixture f;
        f.chooseTool(DrawingTool::rectangle);
        f.drag({60, 50}, {220, 150});

        f.selectRole(WhiteboardRole::student);
        f.verifyReadOnlyStudentBoard();
        const auto elements = f.controller()->visibleElements();
        // The student's controller holds the one rectangle, although it was drawn while the page
        // was in the teacher role.
        QCOMPARE(elements.size(), 1u);
        const auto &rectangle = std::get<RectangleContent>(*elements.front());
        QCOMPARE(rectangle.startPoint, QPointF(60, 50));
        QCOMPARE(rectangle.endPoint, QPointF(220, 150));
        // The rectangle spans x 60 to 220 and y 50 to 150: (60, 100) lies half way down its left
        // edge and (140, 100) at its centre, which stays white as the shape is not filled.
        QVERIFY(f.inkOnCanvasAt({60, 100}));
        QVERIFY(!f.inkOnCanvasAt({140, 100}));

        // Read-only: no drawing, no pan or zoom.
        f.drag({30, 200}, {200, 220});
        f.zoomIn();
        QCOMPARE(f.controller()->historyLength(), 1);
        QVERIFY(f.page->session()->viewTransform()->isIdentity());

        // Back to teacher: a fresh, empty board that draws again.
        f.selectRole(WhiteboardRole::teacher);
        QCOMPARE(f.controller()->historyLength(), 0);
        QVERIFY(f.canvas()->isInteractive());
        QVERIFY(!f.badge());
    }

    void undoingBeforeSwitchingShowsAnEmptyBoard()
    {
        Fixture f;
        f.chooseTool(DrawingTool::rectangle);
        f.drag({60, 50}, {220, 150});
        f.page->findChild<DrawingActionBar *>()->undoButton()->click();
        // Lets the undo be delivered before the switch, so the student's board is built from the
        // state after it.
        Fixture::settle();

        f.selectRole(WhiteboardRole::student);
        f.verifyReadOnlyStudentBoard();
        QCOMPARE(f.controller()->historyLength(), 0);
        QVERIFY(!f.inkOnCanvasAt({60, 100}));
    }

    void resetViewRestoresTheViewNotTheDrawing()
    {
        Fixture f;
        f.drag({40, 40}, {140, 140});
        const PaintContentPtr drawn = f.controller()->history().front();
        f.zoomIn();
        ViewTransform *transform = f.page->session()->viewTransform();
        // Shows that the zoom took effect; without it the identity check after the reset would
        // prove nothing.
        QVERIFY(transform->scale() > 1.0);

        auto *reset = f.page->findChild<QToolButton *>(QStringLiteral("resetViewButton"));
        QCOMPARE(reset->toolTip(), QStringLiteral("重置视图"));
        reset->click();
        QVERIFY(transform->isIdentity());
        QCOMPARE(f.controller()->historyLength(), 1);
        // Comparing the entry itself, and not just the count, rules out a drawing that was
        // replaced by another.
        QCOMPARE(f.controller()->history().front(), drawn);
    }

    void backButtonClosesThePage()
    {
        Fixture f;
        f.page->findChild<QToolButton *>(QStringLiteral("topBarBack"))->click();
        QCOMPARE(f.navigator.pops, 1);
    }
};

QTEST_MAIN(TestWhiteboardDemoPage)
#include "test_whiteboard_demo_page.moc"
