// The room engine against the board room service of a real sorvaly-server.

#include "support/await_task.h"
#include "support/board_classroom.h"
#include "support/test_images.h"

#include "fastboard/board_geometry.h"
#include "fastboard/fast_room_controller.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

constexpr int kWait = 20000;

void drawStroke(FastRoomController &board, QPointF from)
{
    board.pointerBegin(from);
    for (int i = 1; i <= 5; ++i)
        board.pointerMove(from + QPointF(i * 4.0, i * 3.0));
    board.pointerEnd();
}

qsizetype elementCount(const FastRoomController &board)
{
    return qsizetype(board.scene().elements(board.pageIndex()).size());
}

// The ids of the elements on the current page, in drawing order.
QStringList elementIds(const FastRoomController &board)
{
    QStringList ids;
    for (const BoardElementPtr &element : board.scene().elements(board.pageIndex()))
        ids.append(element->id);
    return ids;
}

bool isConnected(const FastRoomController &board)
{
    return board.phase() == QLatin1String("connected");
}

// What one of an engine's error streams reports, in order.
class ErrorLog
{
public:
    explicit ErrorLog(EventStream<FastRoomError> &stream)
        : m_subscription(stream.subscribe([this](const FastRoomError &error) { errors.append(error); }))
    {
    }
    QStringList codes() const
    {
        QStringList codes;
        for (const FastRoomError &error : errors)
            codes.append(error.code);
        return codes;
    }
    QList<FastRoomError> errors;

private:
    EventStream<FastRoomError>::Subscription m_subscription;
};

// An origin where nothing listens: a port taken and released again.
} // namespace

class TestFastRoomController : public QObject
{
    Q_OBJECT

private slots:
    // The first join attempt ends once, joined or failed, in the phase it left
    // the controller in; later attempts to rejoin do not end it again.
    void firstJoinAttemptEndsOnce_data() { BoardClassroom::addFirstJoinRows(); }
    void firstJoinAttemptEndsOnce()
    {
        QFETCH(QString, failure);
        QFETCH(QString, phase);
        BoardClassroom room;
        QVERIFY(room.open());
        const auto [options, origin] = room.firstJoinTarget(failure);

        FastRoomController board(options, origin, BoardClassroom::quickTiming());
        QStringList phasesAtEnd;
        connect(&board, &FastRoomController::firstJoinAttemptEnded, this, [&] { phasesAtEnd.append(board.phase()); });
        QTRY_COMPARE_WITH_TIMEOUT(phasesAtEnd.size(), 1, kWait);
        QCOMPARE(phasesAtEnd.front(), phase);
        QVERIFY(board.hasFirstJoinAttemptEnded());
        // A lost connection and its rejoin are no first attempt.
        board.reconnect();
        QTest::qWait(300);
        QCOMPARE(phasesAtEnd.size(), 1);
    }

    void teacherStrokeReachesTheStudentLiveFirst()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        const auto student = room.join(room.studentId);
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("connected"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(student->phase(), QStringLiteral("connected"), kWait);
        QVERIFY(teacher->isWritable());
        QVERIFY(!student->isWritable());

        // The stroke in progress reaches the student before it is finished.
        teacher->pointerBegin(QPointF(0, 0));
        for (int i = 1; i <= 5; ++i)
            teacher->pointerMove(QPointF(i * 4.0, i * 3.0));
        QTRY_COMPARE_WITH_TIMEOUT(student->remoteLive().strokes().size(), 1, kWait);
        QCOMPARE(elementCount(*student), 0);
        teacher->pointerEnd();
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(student->remoteLive().strokes().isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty(), kWait);
        QCOMPARE(elementCount(*teacher), 1);

        // A read-only member's input changes nothing and sends nothing.
        drawStroke(*student, QPointF(50, 50));
        QCOMPARE(elementCount(*student), 1);
        QVERIFY(student->scene().pendingOps().empty());
        QVERIFY(!student->canUndo());
    }

    // Drawn while the server is down: the stroke stays on the writer's board
    // and reaches every member once the server is back, exactly once.
    void strokeDrawnWhileTheServerIsDownArrivesOnce()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        const auto student = room.join(room.studentId);
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("connected"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(student->phase(), QStringLiteral("connected"), kWait);
        drawStroke(*teacher, QPointF(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 1, kWait);

        room.server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("reconnecting"), kWait);
        drawStroke(*teacher, QPointF(100, 0));
        QCOMPARE(elementCount(*teacher), 2);
        QVERIFY(room.server.restart());
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("connected"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 2, kWait);
        QCOMPARE(elementCount(*teacher), 2);

        // A member joining now sees the two strokes, once each.
        const auto late = room.join(room.studentId);
        QTRY_COMPARE_WITH_TIMEOUT(late->phase(), QStringLiteral("connected"), kWait);
        QCOMPARE(elementCount(*late), 2);
    }

    // Away for longer than the socket's back-off, the room reports the lost
    // connection once per give-up and goes on rejoining by itself.
    void roomAwayBeyondTheBackOffKeepsRejoining()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        FastRoomController::Timing timing = BoardClassroom::quickTiming();
        timing.rejoin = {std::chrono::milliseconds(200), std::chrono::milliseconds(50)};
        FastRoomController teacher(room.lectureBoardFor(room.teacherId), room.server.origin(), timing);
        ErrorLog errors(teacher.errors());
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(teacher), kWait);

        room.server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(teacher.phase(), QStringLiteral("disconnected"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(errors.codes().size() >= 2, kWait);
        QVERIFY(errors.codes().count(FastRoomController::kConnectionLost) == errors.codes().size());
        QVERIFY(!teacher.isClosedForGood());
        QVERIFY(room.server.restart());
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(teacher), kWait);
    }

    // Another process takes the room over for a moment: the stroke drawn
    // meanwhile is refused ROOM_MOVING and the connection closed (4013); the
    // engine rejoins by itself, reports no error, and the stroke arrives once
    // when the room is served again.
    void strokeDrawnWhileTheRoomMovesArrivesOnce()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        if (!room.server.database().isPostgres())
            QSKIP("only a PostgreSQL database is shared by several processes");
        const auto teacher = room.join(room.teacherId);
        ErrorLog errors(teacher->errors());
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacher), kWait);
        drawStroke(*teacher, QPointF(0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty(), kWait);

        QVERIFY(leaseRoomToAnotherProcess(room.server, room.roomId, 1500));
        drawStroke(*teacher, QPointF(100, 0));
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("reconnecting"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacher), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty(), kWait);
        QCOMPARE(elementCount(*teacher), 2);
        QVERIFY(errors.codes().isEmpty());
        QVERIFY(!teacher->isClosedForGood());

        const auto late = room.join(room.studentId);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*late), kWait);
        QCOMPARE(elementCount(*late), 2);
    }

    // Killed with SIGKILL mid-lesson, the server keeps every stroke it
    // acknowledged; strokes still in flight are sent again after its restart
    // and kept once each. A member joining afterwards finds them all.
    void killedServerLosesNoAcknowledgedStroke()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("connected"), kWait);
        for (int i = 0; i < 20; ++i)
            drawStroke(*teacher, QPointF(i * 10.0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty(), kWait);
        for (int i = 0; i < 5; ++i)
            drawStroke(*teacher, QPointF(i * 10.0, 100));

        room.server.kill();
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("reconnecting"), kWait);
        QVERIFY(room.server.restart());
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("connected"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty(), kWait);
        QCOMPARE(elementCount(*teacher), 25);

        const auto late = room.join(room.studentId);
        QTRY_COMPARE_WITH_TIMEOUT(late->phase(), QStringLiteral("connected"), kWait);
        QCOMPARE(elementCount(*late), 25);
    }

    // Each member takes back only its own operations; the eraser removes a
    // whole stroke of any author, and taking the erase back brings it back.
    void undoRedoAndTheEraserActOnTheRightStrokes()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        QVERIFY(room.setCollaboration(true));
        const auto teacher = room.join(room.teacherId);
        const auto student = room.join(room.studentId);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacher) && isConnected(*student), kWait);
        QVERIFY(student->isWritable());

        drawStroke(*teacher, QPointF(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 1, kWait);
        const QString teacherStroke = elementIds(*student).front();
        drawStroke(*student, QPointF(200, 0));
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*teacher), 2, kWait);
        const QString studentStroke = elementIds(*teacher).back();
        QCOMPARE(elementIds(*student), (QStringList{teacherStroke, studentStroke}));

        teacher->undo();
        QTRY_COMPARE_WITH_TIMEOUT(elementIds(*student), QStringList{studentStroke}, kWait);
        QCOMPARE(elementIds(*teacher), QStringList{studentStroke});
        QVERIFY(teacher->canRedo());
        QVERIFY(!teacher->canUndo());
        teacher->redo();
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 2, kWait);

        // The student's eraser drags across the teacher's stroke only.
        student->setAppliance(QStringLiteral("eraser"));
        student->pointerBegin(QPointF(-10, 10));
        student->pointerMove(QPointF(10, 10));
        student->pointerEnd();
        QCOMPARE(elementIds(*student), QStringList{studentStroke});
        QTRY_COMPARE_WITH_TIMEOUT(elementIds(*teacher), QStringList{studentStroke}, kWait);
        student->undo();
        QTRY_COMPARE_WITH_TIMEOUT(elementIds(*teacher), (QStringList{teacherStroke, studentStroke}), kWait);
        QCOMPARE(elementIds(*student), (QStringList{teacherStroke, studentStroke}));

        // Everything settles with nothing left unacknowledged or refused.
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty() && student->scene().pendingOps().empty(), kWait);
        QCOMPARE(elementCount(*teacher), 2);
        QCOMPARE(elementCount(*student), 2);
    }

    // The teacher's pages are the room's: the student follows add, previous
    // and next, and each page keeps its own strokes. The laser pointer
    // reaches the student and leaves nothing in the scene.
    void pagesAndTheLaserAreFollowed()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        const auto student = room.join(room.studentId);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacher) && isConnected(*student), kWait);
        drawStroke(*teacher, QPointF(0, 0));

        teacher->addPage();
        QCOMPARE(teacher->pageIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(student->pageCount(), 2, kWait);
        QCOMPARE(student->pageIndex(), 1);
        drawStroke(*teacher, QPointF(0, 0));
        drawStroke(*teacher, QPointF(50, 0));
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 2, kWait);
        teacher->previousPage();
        QTRY_COMPARE_WITH_TIMEOUT(student->pageIndex(), 0, kWait);
        QCOMPARE(elementCount(*student), 1);
        teacher->previousPage(); // already on the first page: nothing to send
        teacher->nextPage();
        QTRY_COMPARE_WITH_TIMEOUT(student->pageIndex(), 1, kWait);
        QCOMPARE(student->pageCount(), 2);

        teacher->setAppliance(QStringLiteral("laserPointer"));
        teacher->pointerBegin(QPointF(12, -40.5));
        QTRY_COMPARE_WITH_TIMEOUT(student->remoteLive().lasers().size(), 1, kWait);
        const LaserPointer laser = student->remoteLive().lasers().cbegin().value();
        QCOMPARE(laser.page, 1);
        QCOMPARE(laser.position, QPointF(12, -40.5));
        teacher->pointerEnd();
        QTRY_VERIFY_WITH_TIMEOUT(student->remoteLive().lasers().isEmpty(), kWait);

        // A member joining now finds the same pages and strokes, and no laser.
        const auto late = room.join(room.studentId);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*late), kWait);
        QCOMPARE(late->pageCount(), 2);
        QCOMPARE(late->pageIndex(), 1);
        QCOMPARE(elementIds(*late), elementIds(*teacher));
        QCOMPARE(late->scene().elements(0).size(), 1u);
        QVERIFY(late->remoteLive().lasers().isEmpty());
    }

    // Switching collaboration on lets a student who joins with a new token
    // write; switching it off refuses the student's next stroke, which is
    // taken back from its board and never reaches the teacher.
    void collaborationGrantsAndRevokesTheStudentsRight()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        QVERIFY(room.setCollaboration(true));
        const auto student = room.join(room.studentId);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacher) && isConnected(*student), kWait);
        QVERIFY(student->isWritable());
        drawStroke(*student, QPointF(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*teacher), 1, kWait);

        QVERIFY(room.setCollaboration(false));
        const ErrorLog log(student->refusals());
        const ErrorLog closures(student->errors());
        QSignalSpy writable(student.get(), &FastRoomController::writableChanged);
        drawStroke(*student, QPointF(100, 0));
        QTRY_COMPARE_WITH_TIMEOUT(log.codes(), QStringList{QStringLiteral("READ_ONLY")}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 1, kWait);
        QVERIFY(!student->isWritable());
        QCOMPARE(writable.size(), 1);
        QVERIFY(!log.errors.front().message.isEmpty());
        // A refused write leaves the room joined.
        QVERIFY(closures.errors.isEmpty());
        QCOMPARE(student->phase(), QStringLiteral("connected"));
        // Further input is not even sent.
        drawStroke(*student, QPointF(200, 0));
        QVERIFY(student->scene().pendingOps().empty());
        QCOMPARE(elementCount(*teacher), 1);
    }

    // A local image is uploaded, re-encoded by the service without its text
    // chunk, and placed centred for every member. Each refusal comes back to
    // the caller with its message, places nothing and leaves the room's error
    // stream alone.
    // An area is shown whole with one uniform scale (the smaller of the two
    // sides' ratios, within the fit's limits), centred on it. Following is
    // no move of the member's own; zooming out from a fit beyond the least
    // zoom goes no further, zooming in does.
    void cameraFitsAnAreaWholeAndCentred_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("scale");
        QTest::newRow("twice as wide as the view") << QSizeF(330, 480) << QRectF(-430, -220, 660, 480) << 0.5;
        QTest::newRow("taller than the view") << QSizeF(400, 300) << QRectF(10, 10, 400, 600) << 0.5;
        QTest::newRow("smaller than the view") << QSizeF(400, 300) << QRectF(-50, -25, 100, 50) << 4.0;
        QTest::newRow("tiny: the most zoom") << QSizeF(400, 300) << QRectF(0, 0, 1, 1) << 10.0;
        QTest::newRow("huge: the least fit") << QSizeF(400, 300) << QRectF(0, 0, 1e6, 1e6) << 0.02;
    }
    void cameraFitsAnAreaWholeAndCentred()
    {
        QFETCH(QSizeF, view);
        QFETCH(QRectF, area);
        QFETCH(double, scale);
        FastRoomCamera camera;
        camera.setViewSize(view);
        QSignalSpy ownMoves(&camera, &FastRoomCamera::movedByUser);
        camera.followArea(area);
        QCOMPARE(camera.scale(), scale);
        QCOMPARE(camera.center(), area.center());
        QCOMPARE(ownMoves.count(), 0);
        const QRectF visible = camera.visibleArea();
        QCOMPARE(visible.center(), area.center());
        if (scale > FastRoomCamera::kMinFitScale && scale < FastRoomCamera::kMaxScale) {
            QVERIFY(visible.width() >= area.width() - 1e-9 && visible.height() >= area.height() - 1e-9);
            QVERIFY(qFuzzyCompare(visible.width(), area.width()) || qFuzzyCompare(visible.height(), area.height()));
        }

        camera.zoomOut();
        QCOMPARE(camera.scale(),
                 std::max(scale / FastRoomCamera::kZoomStep, std::min(scale, FastRoomCamera::kMinScale)));
        camera.zoomIn();
        QVERIFY(camera.scale() > scale / FastRoomCamera::kZoomStep || scale == FastRoomCamera::kMaxScale);
    }

    // The presenter's visible area fits the follower's board with one
    // uniform scale, centred, live as the presenter pans, zooms and turns the
    // page, and as the follower's board changes size; a later join starts
    // with it. A follower that pans or zooms keeps its own view until it
    // follows again.
    void followersShowThePresentersView_data()
    {
        QTest::addColumn<bool>("answerBoard");
        QTest::newRow("students follow the teacher on the lecture board") << false;
        QTest::newRow("the patrolling teacher follows the student") << true;
    }
    void followersShowThePresentersView()
    {
        QFETCH(bool, answerBoard);
        BoardClassroom room;
        QVERIFY(room.open());
        const auto join = [&](const QString &clientId, QSizeF viewSize) {
            auto board = std::make_unique<FastRoomController>(answerBoard ? room.answerBoardFor(clientId)
                                                                          : room.lectureBoardFor(clientId),
                                                              room.server.origin(), BoardClassroom::quickTiming());
            board->camera().setViewSize(viewSize);
            return board;
        };
        const QString followerId = answerBoard ? room.teacherId : room.studentId;
        const auto presenter = join(answerBoard ? room.studentId : room.teacherId, QSizeF(660, 480));
        const auto follower = join(followerId, QSizeF(330, 480));
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*presenter) && isConnected(*follower), kWait);
        QVERIFY(presenter->follow().isPresenter() && !presenter->follow().isFollowing());
        QVERIFY(!follower->follow().isPresenter() && follower->follow().isFollowing());
        // 660 pixels wide into 330: half the scale, the origin still in the middle.
        QTRY_COMPARE_WITH_TIMEOUT(follower->camera().scale(), 0.5, kWait);
        QCOMPARE(follower->camera().center(), QPointF(0, 0));

        presenter->camera().panBy(QPointF(200, -60));
        presenter->camera().setScale(2.0); // 330 × 240 about (-200, 60)
        QTRY_COMPARE_WITH_TIMEOUT(follower->camera().visibleArea(), QRectF(-365, -180, 330, 480), kWait);
        QCOMPARE(follower->camera().scale(), 1.0);
        presenter->addPage();
        presenter->camera().panBy(QPointF(100, 0));
        QTRY_COMPARE_WITH_TIMEOUT(follower->camera().center(), QPointF(-250, 60), kWait);
        QCOMPARE(follower->pageIndex(), 1);
        follower->camera().setViewSize(QSizeF(660, 480));
        QCOMPARE(follower->camera().scale(), 2.0);

        const auto late = join(followerId, QSizeF(330, 480));
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*late), kWait);
        QCOMPARE(late->camera().center(), QPointF(-250, 60));
        QCOMPARE(late->camera().scale(), 1.0);

        QSignalSpy followingChanged(&follower->follow(), &FastRoomFollow::followingChanged);
        const std::function<void()> ownMoves[] = {
            [&] { follower->camera().panBy(QPointF(30, 0)); },
            [&] { follower->camera().zoomAt(QPointF(5, 5), 1.25); },
            [&] { follower->fitContent(); },
        };
        for (const auto &ownMove : ownMoves) {
            ownMove();
            QVERIFY(!follower->follow().isFollowing());
            const QPointF own = follower->camera().center();
            const double ownScale = follower->camera().scale();
            presenter->camera().panBy(QPointF(-40, 20));
            const QSizeF presented = presenter->camera().visibleArea().size();
            QTRY_COMPARE_WITH_TIMEOUT(follower->follow().presenterView()->centre, presenter->camera().center(), kWait);
            QCOMPARE(follower->follow().presenterView()->size, presented);
            QCOMPARE(follower->camera().center(), own);
            QCOMPARE(follower->camera().scale(), ownScale);

            follower->follow().follow();
            QVERIFY(follower->follow().isFollowing());
            QCOMPARE(follower->camera().center(), presenter->camera().center());
            QCOMPARE(follower->camera().scale(), 2.0);
        }
        QCOMPARE(followingChanged.count(), 6);
    }

    // "适应内容" shows everything on the current page, centred, and an empty
    // page at 100 % about the origin.
    void fitContentShowsThePageWhole()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        teacher->camera().setViewSize(QSizeF(400, 300));
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacher), kWait);
        teacher->camera().panBy(QPointF(-500, 90));
        teacher->fitContent();
        QCOMPARE(teacher->camera().center(), QPointF(0, 0));
        QCOMPARE(teacher->camera().scale(), 1.0);

        drawStroke(*teacher, QPointF(900, -700));
        drawStroke(*teacher, QPointF(1300, -500));
        QRectF content;
        for (const BoardElementPtr &element : teacher->scene().elements(0))
            content |= boardElementBounds(*element);
        teacher->fitContent();
        const QRectF visible = teacher->camera().visibleArea();
        QCOMPARE(visible.center(), content.center());
        QVERIFY(visible.contains(content));
        QVERIFY(visible.width() < 1.2 * content.width() || visible.height() < 1.2 * content.height());
    }

    void insertedImagesAreUploadedCleanAndRefusedWithAMessage()
    {
        BoardClassroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        const auto student = room.join(room.studentId);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacher) && isConnected(*student), kWait);
        const ErrorLog teacherLog(teacher->errors());
        const ErrorLog studentLog(student->errors());
        QTemporaryDir dir;
        const auto writeFile = [&](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return QUrl();
            return QUrl::fromLocalFile(file.fileName());
        };

        const QUrl photo = writeFile(QStringLiteral("photo.png"), pngWithText(4, 3));
        const std::optional<FastRoomError> inserted = awaitTask(teacher->insertImage(photo, 0, 0));
        QVERIFY2(!inserted, qPrintable(inserted ? inserted->message : QString()));
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 1, kWait);
        const BoardElementPtr placed = student->scene().elements(0).front();
        const auto &image = std::get<ImageShape>(placed->shape);
        QCOMPARE(image.rect, QRectF(-2, -1.5, 4, 3));
        const HttpAnswer downloaded = room.downloadImage(room.lectureBoardFor(room.studentId), image.imageId);
        QCOMPARE(downloaded.status, 200);
        QVERIFY(!downloaded.body.contains("secret-place"));
        QCOMPARE(QImage::fromData(downloaded.body).size(), QSize(4, 3));

        const struct
        {
            FastRoomController *board;
            QUrl url;
            QString code;
        } refused[] = {
            {teacher.get(), writeFile(QStringLiteral("notes.png"), "not an image at all"),
             QStringLiteral("NOT_AN_IMAGE")},
            {teacher.get(), writeFile(QStringLiteral("huge.png"), QByteArray(10 * 1000 * 1000 + 1, 'x')),
             QStringLiteral("IMAGE_TOO_LARGE")},
            {teacher.get(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))),
             QStringLiteral("IMAGE_UNREADABLE")},
            {teacher.get(), QUrl(QStringLiteral("https://example.invalid/photo.png")),
             QStringLiteral("IMAGE_NOT_LOCAL")},
            {student.get(), photo, QStringLiteral("NOT_WRITABLE")},
        };
        for (const auto &attempt : refused) {
            const std::optional<FastRoomError> failure = awaitTask(attempt.board->insertImage(attempt.url, 100, 100));
            QVERIFY2(failure, qPrintable(attempt.code));
            QCOMPARE(failure->code, attempt.code);
            QVERIFY2(!failure->message.isEmpty(), qPrintable(attempt.code));
        }
        QCOMPARE(elementCount(*teacher), 1);
        QCOMPARE(elementCount(*student), 1);
        QVERIFY(teacherLog.errors.isEmpty());
        QVERIFY(studentLog.errors.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFastRoomController)
#include "test_fast_room_controller.moc"
