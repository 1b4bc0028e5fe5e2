// The room view and its controls against the board room service of a real
// sorvaly-server.

#include "support/board_classroom.h"
#include "support/test_images.h"
#include "support/widget_lookup.h"

#include "board_view/fast_room_controls.h"
#include "board_view/fast_room_view.h"
#include "fastboard/board_geometry.h"

#include <QApplication>
#include <QLabel>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

// Upper limit in milliseconds for the polling checks. They go on as soon as their condition holds,
// so a long limit costs time just when a test fails.
constexpr int kWait = 20000;
// The middle of the view, (200, 150), shows the camera's centre. With the camera at the origin and
// scale 1, a scene point is the view point minus (200, 150).
const QSize kViewSize(400, 300);
const QRgb kWhite = QColor(Qt::white).rgb();

// An origin where nothing listens: a port taken and released again.
// A shown room view that records when its creation callback ran.
struct Board
{
    // The creation callback captures this, so a Board has to stay where it was built; copying or
    // moving it would leave the callback writing to the old object.
    Board(FastRoomOptions options, const QString &origin)
        : view(
            std::move(options), QStringLiteral("board"),
            [this](FastRoomController &controller) { created.append(&controller); }, origin,
            BoardClassroom::quickTiming())
    {
        view.resize(kViewSize);
        view.show();
    }

    // Needs the callback to have run exactly once as well as the connected phase, so a test that
    // waits for it starts after the first join attempt has ended.
    bool joined() { return created.size() == 1 && view.controller().phase() == QLatin1String("connected"); }
    FastRoomController &controller() { return view.controller(); }
    // Counts committed elements on the page being shown. A stroke still being drawn by another
    // member is held in remoteLive() and is not counted.
    qsizetype elementCount() { return qsizetype(controller().scene().elements(controller().pageIndex()).size()); }
    // grab() renders the widget at the time of the call, so a test need not wait for a paint event
    // before reading a colour.
    QRgb pixel(QPoint at) { return view.grab().toImage().pixel(at); }

    // Left-button drag; QTest::mouseMove carries no buttons, so moves are sent by hand.
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(&view, button, {}, at); }
    // A move has no button of its own that changed; the held one goes in the buttons argument,
    // which is what tells a drag from a hover. sendEvent() delivers at once, so the view has
    // handled the move when this returns.
    void moveTo(QPoint at, Qt::MouseButton held = Qt::LeftButton)
    {
        QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, held, {});
        QApplication::sendEvent(&view, &move);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(&view, button, {}, at); }

    // Qt counts wheel rotation in eighths of a degree, and 120 is one usual notch, so two notches
    // send 240. Positive values mean the wheel turned away from the user.
    void wheel(int notches, Qt::KeyboardModifiers modifiers)
    {
        const QPoint at(100, 100);
        QWheelEvent event(at, view.mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    // Has to stay above view: members are built in order and destroyed in reverse, so the list
    // exists for as long as the view can call back into it.
    QList<FastRoomController *> created;
    FastRoomView view;
};

// A horizontal drag across y = 150 from x = 100 to x = 300.
const QList<QPoint> kStrokePath = {{100, 150}, {150, 150}, {200, 150}, {250, 150}, {300, 150}};
// Lies between the sampled points at x 150 and 200, so ink here shows that the points were joined,
// not merely marked.
const QPoint kOnStroke(175, 150);

} // namespace

// Tests that need the server open a BoardClassroom before they build a Board, so the locals are
// destroyed with the boards first and the room last. What a view does to its own controller is
// mostly checked at once, while effects on another member's board travel through the server and
// have to be polled for.
class TestFastRoomView : public QObject
{
    Q_OBJECT

private slots:
    // The view hands its own controller to the callback once, when the first
    // join attempt has ended, joined or not.
    void creationCallbackRunsOnceTheFirstAttemptEnded_data() { BoardClassroom::addFirstJoinRows(); }
    void creationCallbackRunsOnceTheFirstAttemptEnded()
    {
        QFETCH(QString, failure);
        QFETCH(QString, phase);
        BoardClassroom room;
        QVERIFY(room.open());
        // The row's failure decides which options and origin the board gets, and phase is the
        // state it must end in.
        const auto [options, origin] = room.firstJoinTarget(failure);

        Board board(options, origin);
        QCOMPARE(board.view.viewId(), QStringLiteral("board"));
        // The join attempt has to end before the callback may run, so it must not fire from inside
        // the constructor.
        QVERIFY(board.created.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(board.created.size(), 1, kWait);
        QCOMPARE(board.created.front(), &board.controller());
        QCOMPARE(board.controller().phase(), phase);
        // Starts another attempt, which must not count as a creation.
        board.controller().reconnect();
        // A call that should not happen cannot be polled for, so the test gives it a fixed 300 ms
        // to show up before counting again.
        QTest::qWait(300);
        QCOMPARE(board.created.size(), 1);
    }

    // The teacher's drag shows on the student's board while drawing and stays
    // after release; the read-only student's drag draws nothing; the teacher's
    // keyboard takes the stroke back and puts it again.
    void strokeDrawnInOneViewShowsLiveThenCommittedInTheOther()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        Board teacher(room.lectureBoardFor(room.teacherId), room.server.origin());
        Board student(room.lectureBoardFor(room.studentId), room.server.origin());
        QTRY_VERIFY_WITH_TIMEOUT(teacher.joined() && student.joined(), kWait);
        // The baseline: any other colour found here later must come from the stroke.
        QCOMPARE(student.pixel(kOnStroke), kWhite);

        // The button stays down through the next checks, so what the student sees is the stroke in
        // progress.
        teacher.press(kStrokePath.front());
        for (const QPoint &point : kStrokePath.mid(1))
            teacher.moveTo(point);
        QTRY_COMPARE_WITH_TIMEOUT(student.controller().remoteLive().strokes().size(), 1, kWait);
        // The press and four moves make five points. The check before it has already made sure
        // that there is a stroke for begin() to point at.
        QTRY_VERIFY_WITH_TIMEOUT(student.controller().remoteLive().strokes().begin()->stroke.points.size() == 5, kWait);
        // Nothing is committed yet, so the ink checked next can come just from the live stroke.
        QCOMPARE(student.elementCount(), 0);
        QVERIFY(student.pixel(kOnStroke) != kWhite);

        teacher.release(kStrokePath.back());
        QTRY_COMPARE_WITH_TIMEOUT(student.elementCount(), 1, kWait);
        // Waits for the live copy to go as well. Otherwise the pixel check below could pass on the
        // live overlay while the committed element was not drawn.
        QTRY_VERIFY_WITH_TIMEOUT(student.controller().remoteLive().strokes().isEmpty(), kWait);
        QVERIFY(student.pixel(kOnStroke) != kWhite);
        QCOMPARE(student.pixel(kOnStroke), teacher.pixel(kOnStroke));
        // std::get throws if the element holds another kind of shape, so this also checks that the
        // drag arrived as a stroke.
        const auto &stroke = std::get<StrokeShape>(student.controller().scene().elements(0).front()->shape);
        QCOMPARE(stroke.points.front(), QPointF(-100, 0)); // view (100, 150) is scene (-100, 0) at scale 1

        // Read-only: a drag draws nothing, but the member still pans.
        student.press({100, 250});
        student.moveTo({300, 250});
        student.release({300, 250});
        // The one element is still the teacher's stroke; the student's drag has added nothing to
        // it.
        QCOMPARE(student.elementCount(), 1);
        QCOMPARE(student.pixel({200, 250}), kWhite);
        // The drag moves the content by (10, 20). At scale 1 the camera's centre goes the opposite
        // way by the same amount, to (-10, -20).
        student.press({200, 200}, Qt::MiddleButton);
        student.moveTo({210, 220}, Qt::MiddleButton);
        student.release({210, 220}, Qt::MiddleButton);
        QCOMPARE(student.controller().camera().center(), QPointF(-10, -20));
        // The student's panning is its own and must not move the teacher's camera.
        QCOMPARE(teacher.controller().camera().center(), QPointF(0, 0));

        // Both redo shortcuts are tried, so the stroke is undone twice: once before Ctrl+Shift+Z
        // and again before Ctrl+Y, which would otherwise have nothing to put back. Waiting for the
        // student's count after a key shows that the step reached the other member.
        QTest::keyClick(&teacher.view, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(student.elementCount(), 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(teacher.pixel(kOnStroke), kWhite, kWait);
        QTest::keyClick(&teacher.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(student.elementCount(), 1, kWait);
        QTest::keyClick(&teacher.view, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(student.elementCount(), 0, kWait);
        QTest::keyClick(&teacher.view, Qt::Key_Y, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(student.elementCount(), 1, kWait);
    }

    // Mouse, tablet pen and one finger each draw one stroke where they went;
    // two fingers pan and zoom instead and draw nothing.
    void inputDevicesDraw_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("strokes");
        QTest::newRow("mouse") << QStringLiteral("mouse") << 1;
        QTest::newRow("tablet pen") << QStringLiteral("tablet") << 1;
        QTest::newRow("one finger") << QStringLiteral("finger") << 1;
        QTest::newRow("two fingers") << QStringLiteral("two fingers") << 0;
    }
    void inputDevicesDraw()
    {
        QFETCH(QString, device);
        QFETCH(int, strokes);
        BoardClassroom room;
        QVERIFY(room.open());
        Board teacher(room.lectureBoardFor(room.teacherId), room.server.origin());
        QTRY_VERIFY_WITH_TIMEOUT(teacher.joined(), kWait);
        // The synthesised touch events are sent to the widget's window, so that window has to be
        // on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&teacher.view));

        if (device == QLatin1String("mouse")) {
            teacher.press(kStrokePath.front());
            for (const QPoint &point : kStrokePath.mid(1))
                teacher.moveTo(point);
            teacher.release(kStrokePath.back());
        } else if (device == QLatin1String("tablet")) {
            // The pen declares pressure because its events carry one, fixed at 0.5.
            const QPointingDevice pen(QStringLiteral("pen"), 7, QInputDevice::DeviceType::Stylus,
                                      QPointingDevice::PointerType::Pen,
                                      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
            // The button that changed is passed as the left one throughout, while buttons says
            // what is held after the event. That is why the release below passes NoButton.
            const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
                QTabletEvent event(type, &pen, at, teacher.view.mapToGlobal(at), 0.5, 0, 0, 0, 0, 0, {}, Qt::LeftButton,
                                   buttons);
                QApplication::sendEvent(&teacher.view, &event);
            };
            send(QEvent::TabletPress, kStrokePath.front(), Qt::LeftButton);
            for (const QPoint &point : kStrokePath.mid(1))
                send(QEvent::TabletMove, point, Qt::LeftButton);
            send(QEvent::TabletRelease, kStrokePath.back(), Qt::NoButton);
        } else {
            QPointingDevice *screen = QTest::createTouchDevice();
            // The second finger rests at (100, 250) while the first slides along the stroke path,
            // which makes the gesture a pinch as well as a pan.
            const bool pinch = device == QLatin1String("two fingers");
            // The temporary sequence sends its event when it is destroyed at the end of the
            // statement, so one statement is one touch event. The second finger therefore lands in
            // an event of its own, with the first reported as stationary.
            QTest::touchEvent(&teacher.view, screen).press(0, kStrokePath.front());
            if (pinch)
                QTest::touchEvent(&teacher.view, screen).stationary(0).press(1, {100, 250});
            for (const QPoint &point : kStrokePath.mid(1)) {
                // A named sequence is sent when it goes out of scope, here at the end of the loop
                // body. Both fingers' moves thus travel in one event.
                auto touch = QTest::touchEvent(&teacher.view, screen);
                touch.move(0, point);
                if (pinch)
                    touch.move(1, {100, 250});
            }
            // Sent at the closing brace of this branch, before the checks below run.
            auto lift = QTest::touchEvent(&teacher.view, screen);
            lift.release(0, kStrokePath.back());
            if (pinch)
                lift.release(1, {100, 250});
        }

        // For two fingers the expected count of 0 holds straight away, so that row rests on the
        // live stroke, scale and pixel checks further down.
        QTRY_COMPARE_WITH_TIMEOUT(teacher.elementCount(), strokes, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(teacher.controller().scene().pendingOps().empty(), kWait);
        // The first finger touches down alone and may have begun a stroke before the second
        // arrived; nothing may be left in progress.
        QCOMPARE(teacher.controller().ownLiveStroke(), nullptr);
        if (strokes > 0) {
            QVERIFY(teacher.pixel(kOnStroke) != kWhite);
        } else {
            // The fingers start 100 apart and end about 224 apart, from (300, 150) to (100, 250),
            // so the pinch must have zoomed in.
            QVERIFY(teacher.controller().camera().scale() > 1.0);
            QCOMPARE(teacher.pixel(kOnStroke), kWhite);
        }
    }

    // An image the teacher inserts is downloaded by the student's engine and
    // drawn in its place.
    void insertedImageIsDrawnForTheOtherMember()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        Board teacher(room.lectureBoardFor(room.teacherId), room.server.origin());
        Board student(room.lectureBoardFor(room.studentId), room.server.origin());
        QTRY_VERIFY_WITH_TIMEOUT(teacher.joined() && student.joined(), kWait);
        // Has to be listening before the image is inserted, or the signal could come and go
        // unseen.
        QSignalSpy ready(&student.controller(), &FastRoomController::imageReady);

        // The directory and the file in it are removed when this goes out of scope, so it has to
        // outlive the checks below.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("red.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngWithText(8, 6));
        // Closing flushes the buffered bytes, so the controller finds a complete file when it
        // opens the path.
        file.close();
        teacher.controller().insertImage(QUrl::fromLocalFile(file.fileName()), 80, 60);

        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, kWait);
        const auto &image = std::get<ImageShape>(student.controller().scene().elements(0).front()->shape);
        // The signal's first argument is the id stored in the element, which is what ties a
        // finished download to its place on the page.
        QCOMPARE(ready.front().front().toString(), image.imageId);
        QVERIFY(!student.controller().image(image.imageId).isNull());
        // The image covers view (160, 120) to (240, 180) around the centre.
        QCOMPARE(QColor(student.pixel({200, 150})), QColor(Qt::red));
        // Ten pixels to the left of the image's edge at x = 160, so the picture must not spill
        // over its box.
        QCOMPARE(student.pixel({150, 150}), kWhite);
    }

    // The zoom view's buttons and Ctrl+wheel both stop at 25 % and 1000 %,
    // the label follows, and clicking it goes back to 100 %.
    void zoomIsClampedAndShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("label");
        QTest::newRow("zoom in button") << QStringLiteral("放大") << 10.0 << QStringLiteral("1000%");
        QTest::newRow("zoom out button") << QStringLiteral("缩小") << 0.25 << QStringLiteral("25%");
        QTest::newRow("ctrl wheel up") << QStringLiteral("wheel up") << 10.0 << QStringLiteral("1000%");
        QTest::newRow("ctrl wheel down") << QStringLiteral("wheel down") << 0.25 << QStringLiteral("25%");
    }
    // The how column holds either a button's tooltip, by which the button is looked up, or one of
    // two words for the wheel.
    void zoomIsClampedAndShown()
    {
        QFETCH(QString, how);
        QFETCH(double, scale);
        QFETCH(QString, label);
        // Zooming works on the view's own camera and needs no join, so an origin where nothing
        // answers is enough.
        Board board(FastRoomOptions{}, BoardClassroom::deadOrigin());
        FastZoomView zoom(board.controller());
        // The same button shows the scale as its text and resets it when clicked.
        QToolButton *percent = toolButtonWithTip(&zoom, QStringLiteral("恢复到 100%"));
        QVERIFY(percent);
        QCOMPARE(percent->text(), QStringLiteral("100%"));

        // Goes on well past the limit. Once a button is disabled click() does nothing, whereas the
        // wheel rows keep sending events, so they test that zooming itself stops.
        for (int step = 0; step < 30; ++step) {
            if (how.startsWith(QLatin1String("wheel")))
                board.wheel(how == QLatin1String("wheel up") ? 2 : -2, Qt::ControlModifier);
            else
                toolButtonWithTip(&zoom, how)->click();
        }
        // The scale has to land on the limit itself, not on the last step that fell short of it.
        QCOMPARE(board.controller().camera().scale(), scale);
        QCOMPARE(percent->text(), label);
        // At a limit just the button leading further out of range goes off; the way back stays
        // open.
        QCOMPARE(toolButtonWithTip(&zoom, QStringLiteral("放大"))->isEnabled(), scale < 10.0);
        QCOMPARE(toolButtonWithTip(&zoom, QStringLiteral("缩小"))->isEnabled(), scale > 0.25);

        // Resets from either limit, so the button is tried both from above and from below 100 %.
        percent->click();
        QCOMPARE(board.controller().camera().scale(), 1.0);
        QCOMPARE(percent->text(), QStringLiteral("100%"));
    }

    // The page indicator adds and moves pages for the writer; the read-only
    // member's indicator follows with its buttons off.
    void pageIndicatorAddsAndMoves()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        Board teacher(room.lectureBoardFor(room.teacherId), room.server.origin());
        Board student(room.lectureBoardFor(room.studentId), room.server.origin());
        QTRY_VERIFY_WITH_TIMEOUT(teacher.joined() && student.joined(), kWait);
        // One indicator on each member's controller, so the same page change can be read from both
        // sides.
        FastPageIndicator pages(teacher.controller());
        FastPageIndicator followed(student.controller());
        // Reads the text of the first label found inside; the indicator has to contain one, as the
        // result is used without a check for null.
        const auto label = [](const QWidget &indicator) { return indicator.findChild<QLabel *>()->text(); };
        QCOMPARE(label(pages), QStringLiteral("1 / 1"));
        QVERIFY(!toolButtonWithTip(&pages, QStringLiteral("上一页"))->isEnabled());

        toolButtonWithTip(&pages, QStringLiteral("添加页面"))->click();
        // Adding a page also moves to it, so the text goes from 1 / 1 to 2 / 2 in one step. The
        // writer's own indicator changes at once, while the student's has to be waited for.
        QCOMPARE(label(pages), QStringLiteral("2 / 2"));
        QTRY_COMPARE_WITH_TIMEOUT(label(followed), QStringLiteral("2 / 2"), kWait);
        toolButtonWithTip(&pages, QStringLiteral("上一页"))->click();
        QCOMPARE(label(pages), QStringLiteral("1 / 2"));
        QTRY_COMPARE_WITH_TIMEOUT(label(followed), QStringLiteral("1 / 2"), kWait);
        QVERIFY(toolButtonWithTip(&pages, QStringLiteral("下一页"))->isEnabled());
        // The student is on page 1 of 2 as well, so a next page exists; the button is off because
        // the member is read-only.
        QVERIFY(!toolButtonWithTip(&followed, QStringLiteral("下一页"))->isEnabled());
        QVERIFY(!toolButtonWithTip(&followed, QStringLiteral("添加页面"))->isEnabled());
    }

    // Undo and redo buttons follow the writer's history; a read-only member's stay off.
    void undoRedoViewFollowsHistory()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        Board teacher(room.lectureBoardFor(room.teacherId), room.server.origin());
        QTRY_VERIFY_WITH_TIMEOUT(teacher.joined(), kWait);
        FastUndoRedoView history(teacher.controller());
        QToolButton *undo = toolButtonWithTip(&history, QStringLiteral("撤销"));
        QToolButton *redo = toolButtonWithTip(&history, QStringLiteral("重做"));
        // Joining must leave no history behind, so both buttons start off.
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());

        teacher.press(kStrokePath.front());
        teacher.moveTo(kStrokePath.back());
        teacher.release(kStrokePath.back());
        // Read without waiting: the writer's history must change as soon as the drag ends, not
        // when the server answers.
        QVERIFY(undo->isEnabled() && !redo->isEnabled());
        undo->click();
        QCOMPARE(teacher.elementCount(), 0);
        // The single stroke was the whole history, so undoing it empties one side and fills the
        // other.
        QVERIFY(!undo->isEnabled() && redo->isEnabled());
        redo->click();
        QCOMPARE(teacher.elementCount(), 1);
    }

    // Another member's laser shows as a dot with a trail; once it leaves the
    // trail fades and the board is white again.
    // A follower's board shows the teacher's area (half the width: half the
    // scale), with the teacher's stroke in progress; "跟随老师" shows only once
    // the student moved its own view, and brings the teacher's view back. The
    // teacher, the presenter, never sees it.
    void followButtonShowsOnlyWhileNotFollowing()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        Board teacher(room.lectureBoardFor(room.teacherId), room.server.origin());
        Board student(room.lectureBoardFor(room.studentId), room.server.origin());
        // The teacher's view is 400 wide and this one 200 at the same height, so fitting the
        // teacher's area takes a scale of 200 / 400 = 0.5.
        student.view.resize(200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(teacher.joined() && student.joined(), kWait);
        FastFollowButton *follow = student.view.followButton();
        // isVisibleTo() tells whether the button would show along with its board, so the answer
        // does not depend on the state of the window.
        const auto shown = [](const Board &board) { return board.view.followButton()->isVisibleTo(&board.view); };
        QTRY_COMPARE_WITH_TIMEOUT(student.controller().camera().scale(), 0.5, kWait);
        // Checked after the student has taken on the teacher's area, when it is following and has
        // nothing to go back to.
        QVERIFY(!shown(student) && !shown(teacher));
        QToolButton *button = follow->findChild<QToolButton *>();
        QCOMPARE(button->text(), QStringLiteral("跟随老师"));
        QCOMPARE(button->accessibleName(), QStringLiteral("跟随老师"));

        // Scene (100, 0) to (180, 0): on the student's board around view (170, 150).
        teacher.press({300, 150});
        teacher.moveTo({340, 150});
        teacher.moveTo({380, 150});
        // The middle of the stroke is scene (140, 0). At scale 0.5 and with the view's centre at
        // (100, 150) it appears at 100 + 140 * 0.5 = 170. The teacher's button is still down, so
        // this is the live stroke.
        QTRY_VERIFY_WITH_TIMEOUT(student.pixel({170, 150}) != kWhite, kWait);
        teacher.release({380, 150});

        // Moving its own view is what stops the student from following and brings the button up.
        student.press({100, 100}, Qt::MiddleButton);
        student.moveTo({140, 100}, Qt::MiddleButton);
        student.release({140, 100}, Qt::MiddleButton);
        QVERIFY(shown(student));
        // Kept to show below that the teacher's later moves no longer carry this view along.
        const QPointF own = student.controller().camera().center();
        teacher.wheel(-2, {});
        // Waits until the teacher's new position has reached the student. Without this the next
        // check could pass just because the news had not arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            student.controller().follow().presenterView()->centre == teacher.controller().camera().center(), kWait);
        QCOMPARE(student.controller().camera().center(), own);
        QVERIFY(!shown(teacher));

        button->click();
        QVERIFY(!shown(student));
        // The position that came in while the student was away is the one restored, not the one it
        // left from.
        QCOMPARE(student.controller().camera().center(), teacher.controller().camera().center());
        QCOMPARE(student.controller().camera().scale(), 0.5);
    }

    // "适应内容" brings everything on the page into view, centred; the percent
    // button resets to 100 % about the origin. Both are named for a screen reader.
    void fitAndResetButtons()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        Board teacher(room.lectureBoardFor(room.teacherId), room.server.origin());
        QTRY_VERIFY_WITH_TIMEOUT(teacher.joined(), kWait);
        FastZoomView zoom(teacher.controller());
        zoom.show();
        QToolButton *fit = toolButtonWithTip(&zoom, QStringLiteral("适应内容"));
        QToolButton *percent = toolButtonWithTip(&zoom, QStringLiteral("恢复到 100%"));
        QVERIFY(fit && percent);
        QCOMPARE(fit->accessibleName(), QStringLiteral("适应内容"));
        QCOMPARE(percent->accessibleName(), QStringLiteral("恢复到 100%"));
        // Looks through the whole zoom view, so a control added later without an accessible name
        // fails here.
        QCOMPARE(unnamedControls(&zoom), QStringList());

        // Scene (100, -100) to (190, -100), then the board moved away from it.
        teacher.press({300, 50});
        teacher.moveTo({345, 50});
        teacher.moveTo({390, 50});
        teacher.release({390, 50});
        // The plain wheel scrolls the board and the wheel with Ctrl zooms it, so both the centre
        // and the scale have to be put right by the buttons below.
        teacher.wheel(-5, {});
        teacher.wheel(2, Qt::ControlModifier);
        // Makes sure the view really left the origin; otherwise the later reset to (0, 0) would
        // prove nothing.
        QVERIFY(teacher.controller().camera().center() != QPointF(0, 0));

        fit->click();
        // The stroke is the sole element on the first page, so its bounds are the bounds of the
        // whole content.
        const QRectF content = boardElementBounds(*teacher.controller().scene().elements(0).front());
        QCOMPARE(teacher.controller().camera().center(), content.center());
        QVERIFY(teacher.controller().camera().visibleArea().contains(content));
        // The stroke is level, so its middle lies on the ink, and centring it puts that ink in the
        // middle of the view.
        QVERIFY(teacher.pixel({200, 150}) != kWhite);
        // The scale that fits follows from the content, so the expected label is worked out from
        // the camera, rounded to a whole percent.
        QCOMPARE(percent->text(), QStringLiteral("%1%").arg(std::lround(teacher.controller().camera().scale() * 100)));

        percent->click();
        QCOMPARE(teacher.controller().camera().center(), QPointF(0, 0));
        QCOMPARE(teacher.controller().camera().scale(), 1.0);
        QCOMPARE(percent->text(), QStringLiteral("100%"));
        // Back at scale 1 about the origin, the stroke is again at the view points where it was
        // drawn, from (300, 50) to (390, 50).
        QVERIFY(teacher.pixel({345, 50}) != kWhite);
    }

    void laserTrailFadesAway()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        Board teacher(room.lectureBoardFor(room.teacherId), room.server.origin());
        Board student(room.lectureBoardFor(room.studentId), room.server.origin());
        QTRY_VERIFY_WITH_TIMEOUT(teacher.joined() && student.joined(), kWait);
        teacher.controller().setAppliance(QStringLiteral("laserPointer"));

        // A press without a move is enough to show the laser, and it is held until the student has
        // seen it.
        teacher.press({200, 150});
        QTRY_VERIFY_WITH_TIMEOUT(student.pixel({200, 150}) != kWhite, kWait);
        teacher.release({200, 150});
        // The laser leaves the list first and its trail fades afterwards, so the pixel needs a
        // wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(student.controller().remoteLive().lasers().isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(student.pixel({200, 150}), kWhite, kWait);
        // Pointing must leave nothing on the page, not even for the member who did it.
        QCOMPARE(teacher.elementCount(), 0);
    }
};

// Supplies a main() that creates the application object the widgets need and runs the private
// slots, calling a test once for each row of its _data slot.
QTEST_MAIN(TestFastRoomView)
#include "test_fast_room_view.moc"
