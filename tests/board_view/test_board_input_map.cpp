// The stroke canvas and the interactive board answer the same input the same
// way: the board input map, driven through real events on each view.

#include "support/board_classroom.h"

#include "board_view/drawing_canvas_view.h"
#include "board_view/fast_room_view.h"
#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

const QSize kViewSize(400, 300);
// Where every gesture starts: off the centre, so that a zoom about the centre
// instead of the pointer shows.
const QPoint kAnchor(100, 80);
// (130, 125): the two distances differ, so a pan that mixed up x and y would show.
const QPoint kDragTo = kAnchor + QPoint(30, 45);

// A view on screen, read through what both kinds have in common.
class Surface
{
public:
    virtual ~Surface() = default;
    // The surface owns the view, so the reference holds only as long as the surface does.
    virtual QWidget &view() = 0;
    // The board point under a view point.
    virtual QPointF boardAt(QPointF viewPoint) = 0;
    virtual double scale() = 0;
    // Finished strokes, counted by each kind from its own store.
    virtual int strokes() = 0;
};

// The stroke canvas with a fresh controller and an identity view, so every row starts at scale 1
// with an empty history.
class CanvasSurface : public Surface
{
public:
    QWidget &view() override { return m_view; }
    QPointF boardAt(QPointF viewPoint) override { return m_view.boardPosition(viewPoint); }
    double scale() override { return m_transform.scale(); }
    int strokes() override { return m_controller.historyLength(); }

private:
    DrawingController m_controller;
    ViewTransform m_transform;
    // Declared last because it takes the addresses of the two members above: it is built after
    // them and destroyed before them.
    DrawingCanvasView m_view{&m_controller, &m_transform};
};

// A writer of a room no server answers for: it draws all the same (its
// strokes wait to be sent), and only its input is under test here.
class RoomSurface : public Surface
{
public:
    // Goes through a static function for the options, since it runs while m_view is still being
    // built.
    RoomSurface()
        : m_view(writer(), QStringLiteral("board"), {}, BoardClassroom::deadOrigin(), BoardClassroom::quickTiming())
    {
    }

    QWidget &view() override { return m_view; }
    QPointF boardAt(QPointF viewPoint) override { return m_view.scenePosition(viewPoint); }
    double scale() override { return m_view.controller().camera().scale(); }
    int strokes() override
    {
        // The room keeps its strokes as scene elements per page; those of the current page are the
        // counterpart of the canvas's history length. The cast to int matches the type of the test
        // column.
        const FastRoomController &controller = m_view.controller();
        return int(controller.scene().elements(controller.pageIndex()).size());
    }

private:
    static FastRoomOptions writer()
    {
        FastRoomOptions options;
        options.uid = QStringLiteral("teacher");
        // The rows that expect one stroke need a room that may be drawn in.
        options.writable = true;
        return options;
    }

    FastRoomView m_view;
};

// --- input, as real events to the view ---

// QTest::mouseMove carries no buttons; the views need them while dragging.
void moveTo(QWidget &view, QPoint at, Qt::MouseButtons held)
{
    // A move changes no button, hence NoButton as its cause; the buttons held down go in the
    // separate argument after it.
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, held, {});
    QApplication::sendEvent(&view, &move);
}

// From kAnchor to `to` through the middle of the way.
void drag(QWidget &view, Qt::MouseButton button, QPoint to)
{
    QTest::mousePress(&view, button, {}, kAnchor);
    // The step halfway makes the view handle two moves in a row: a pan that added up the distance
    // from the start at each move, instead of from the last one, would end too far.
    moveTo(view, (kAnchor + to) / 2, button);
    moveTo(view, to, button);
    QTest::mouseRelease(&view, button, {}, to);
}

// The same path as drag, but as tablet events from a pen, which a view receives through another
// handler than mouse events.
void penStroke(QWidget &view, QPoint to)
{
    // Static because the events carry the device's address; all strokes of the run then come from
    // one and the same pen.
    static const QPointingDevice pen(QStringLiteral("pen"), 7, QInputDevice::DeviceType::Stylus,
                                     QPointingDevice::PointerType::Pen,
                                     QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QTabletEvent event(type, &pen, at, view.mapToGlobal(at), 0.5, 0, 0, 0, 0, 0, {}, Qt::LeftButton, buttons);
        QApplication::sendEvent(&view, &event);
    };
    send(QEvent::TabletPress, kAnchor, Qt::LeftButton);
    send(QEvent::TabletMove, (kAnchor + to) / 2, Qt::LeftButton);
    send(QEvent::TabletMove, to, Qt::LeftButton);
    // By the release the tip is already up, so no button is held any more.
    send(QEvent::TabletRelease, to, Qt::NoButton);
}

// Turns the wheel at kAnchor. The angle is in eighths of a degree, 120 for one notch of a common
// mouse; pixels stays null for a mouse and is filled for a touchpad.
void wheel(QWidget &view, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers modifiers = {})
{
    QWheelEvent event(kAnchor, view.mapToGlobal(kAnchor), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&view, &event);
}

using Gesture = std::function<void(QWidget &)>;

} // namespace

// Lets a Gesture be stored as a test data column. The macro has to stand outside any namespace, so
// it comes after the closing brace above.
Q_DECLARE_METATYPE(Gesture)

class TestBoardInputMap : public QObject
{
    Q_OBJECT

private slots:
    // Each gesture on each view: how far the board point under kAnchor moved
    // in the view, the zoom it ends at and the strokes it drew.
    void bothViewsMapInputAlike_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<QPoint>("pan");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("strokes");

        const QPoint still;
        // (30, 45), the whole way from press to release.
        const QPoint dragged = kDragTo - kAnchor;
        // The rows capture this lambda by copy, as they are called from the test function, after
        // this one has returned.
        const auto spaceHeld = [](QWidget &view, const Gesture &gesture) {
            QTest::keyPress(&view, Qt::Key_Space);
            gesture(view);
            QTest::keyRelease(&view, Qt::Key_Space);
        };
        const struct
        {
            const char *name;
            Gesture gesture;
            QPoint pan;
            double zoom;
            int strokes;
        } rows[] = {
            {"left drag draws", [](QWidget &view) { drag(view, Qt::LeftButton, kDragTo); }, still, 1.0, 1},
            {"pen draws", [](QWidget &view) { penStroke(view, kDragTo); }, still, 1.0, 1},
            {"middle drag pans", [](QWidget &view) { drag(view, Qt::MiddleButton, kDragTo); }, dragged, 1.0, 0},
            {"right drag pans", [](QWidget &view) { drag(view, Qt::RightButton, kDragTo); }, dragged, 1.0, 0},
            {"left drag with space held pans",
             [=](QWidget &view) { spaceHeld(view, [](QWidget &on) { drag(on, Qt::LeftButton, kDragTo); }); }, dragged,
             1.0, 0},
            {"pen with space held still draws",
             [=](QWidget &view) { spaceHeld(view, [](QWidget &on) { penStroke(on, kDragTo); }); }, still, 1.0, 1},
            {"left drag after space was released draws",
             [](QWidget &view) {
                 // Presses and releases the key before the drag starts, so the space must leave
                 // nothing behind.
                 QTest::keyClick(&view, Qt::Key_Space);
                 drag(view, Qt::LeftButton, kDragTo);
             },
             still, 1.0, 1},
            {"left drag after focus left with space held draws",
             [](QWidget &view) {
                 // No key release ever reaches the view in this row: the loss of focus has to
                 // count as one, or the left drag would pan.
                 QTest::keyPress(&view, Qt::Key_Space);
                 QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                 QApplication::sendEvent(&view, &focusOut);
                 drag(view, Qt::LeftButton, kDragTo);
             },
             still, 1.0, 1},
            // One gesture at a time: another button changes nothing until the first is released.
            {"middle button during a stroke does not pan",
             [](QWidget &view) {
                 QTest::mousePress(&view, Qt::LeftButton, {}, kAnchor);
                 QTest::mousePress(&view, Qt::MiddleButton, {}, kAnchor);
                 // With both buttons held the move still belongs to the stroke. The middle button
                 // goes up first, and only the left release completes the one stroke expected.
                 moveTo(view, kDragTo, Qt::LeftButton | Qt::MiddleButton);
                 QTest::mouseRelease(&view, Qt::MiddleButton, {}, kDragTo);
                 QTest::mouseRelease(&view, Qt::LeftButton, {}, kDragTo);
             },
             still, 1.0, 1},
            {"left click during a pan neither draws nor ends the pan",
             [](QWidget &view) {
                 QTest::mousePress(&view, Qt::MiddleButton, {}, kAnchor);
                 QTest::mousePress(&view, Qt::LeftButton, {}, kAnchor);
                 QTest::mouseRelease(&view, Qt::LeftButton, {}, kAnchor);
                 // Comes after the left button is up again: the pan must still be running to cover
                 // the full (30, 45).
                 moveTo(view, kDragTo, Qt::MiddleButton);
                 QTest::mouseRelease(&view, Qt::MiddleButton, {}, kDragTo);
             },
             dragged, 1.0, 0},
            // 40 view pixels a notch, either way.
            {"wheel pans",
             [](QWidget &view) {
                 // One notch sideways and two notches back: 120 / 120 * 40 = 40 and -240 / 120 *
                 // 40 = -80.
                 wheel(view, {120, -240});
             },
             QPoint(40, -80), 1.0, 0},
            {"touchpad pans by its pixels",
             [](QWidget &view) {
                 // The angle alone would give 36 / 120 * 40 = 12 and -60 / 120 * 40 = -20, so the
                 // expected (15, -25) shows that the pixel distance wins when there is one.
                 wheel(view, {36, -60}, {15, -25});
             },
             QPoint(15, -25), 1.0, 0},
            {"ctrl wheel up zooms in about the pointer",
             [](QWidget &view) {
                 // Two notches, each a factor of 1.15, make about 1.32. The pan of zero says that
                 // the board point under the pointer stayed there.
                 wheel(view, {0, 240}, {}, Qt::ControlModifier);
             },
             still, 1.15 * 1.15, 0},
            {"ctrl wheel down zooms out about the pointer",
             [](QWidget &view) {
                 wheel(view, {0, -120}, {}, Qt::ControlModifier);
             },
             still, 1 / 1.15, 0},
        };
        // Every row runs on both surfaces, 14 gestures each. The surface's name leads the row's
        // name, so a failure tells which of the views departs from the other.
        for (const QString &surface : {QStringLiteral("canvas"), QStringLiteral("room")}) {
            for (const auto &row : rows) {
                QTest::addRow("%s: %s", qPrintable(surface), row.name)
                    << surface << row.gesture << row.pan << row.zoom << row.strokes;
            }
        }
    }

    void bothViewsMapInputAlike()
    {
        QFETCH(QString, surface);
        QFETCH(Gesture, gesture);
        QFETCH(QPoint, pan);
        QFETCH(double, zoom);
        QFETCH(int, strokes);
        // The first branch is converted by hand because two unique_ptr of unrelated types have no
        // common type for the conditional operator.
        const std::unique_ptr<Surface> board = surface == QLatin1String("canvas")
            ? std::unique_ptr<Surface>(std::make_unique<CanvasSurface>())
            : std::make_unique<RoomSurface>();
        QWidget &view = board->view();
        view.resize(kViewSize);
        view.show();
        // The view has to be on screen at its final size before any input is sent and before
        // positions are read.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Taken before the gesture: the comparison below needs the board point that lay under the
        // pointer at the start.
        const QPointF underAnchor = board->boardAt(kAnchor);

        gesture(view);

        // When the contents move by pan, the board point once under kAnchor is found at kAnchor +
        // pan. After a drag to (130, 125) that is the drag's end; after a zoom it is still (100,
        // 80), where a zoom about the centre (200, 150) would have shifted it.
        QCOMPARE(board->boardAt(kAnchor + pan), underAnchor);
        // QCOMPARE allows doubles a tiny relative difference, so the rounding of repeated 1.15
        // factors does no harm.
        QCOMPARE(board->scale(), zoom);
        QCOMPARE(board->strokes(), strokes);
    }
};

QTEST_MAIN(TestBoardInputMap)
#include "test_board_input_map.moc"
