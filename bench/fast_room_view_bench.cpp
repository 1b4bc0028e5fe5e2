// The interactive board's room view over a page of 2,000 pen strokes of 100
// points, shown offscreen at 1280 x 800:
//
//  * one pointer move while drawing: the engine takes the point and the view
//    paints the area the new piece of stroke covers (committed strokes copied
//    from the cached layer, the live stroke drawn on top), timed from the move
//    to the end of the repaint, over a few hundred moves;
//  * a full redraw: the camera moves by one pixel, so every committed stroke
//    is rendered again, and the whole view is painted.
//
// The scene goes through the real service: the teacher and the student (with
// collaboration on) of a classroom on a real sorvaly-server write 1,000
// strokes each, paced under the service's 60 operations a second per member;
// then the view joins as a third member and receives the whole scene.
//
// Run by scripts/bench.sh (Release build, offscreen platform).

#include "bench_table.h"
#include "event_loop_wait.h"
#include "random_pen_strokes.h"
#include "support/board_classroom.h"

#include "board_view/fast_room_view.h"
#include "wire/util/large_buffer_reuse.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kStrokes = 2000;
constexpr int kPointsPerStroke = 100;
constexpr int kMoves = 400;
constexpr int kRedraws = 30;
const QSize kBoardSize(1920, 1080);
const QSize kViewSize(1280, 800);
// One stroke per writer every 20 ms: 50 a second, under the service's 60.
constexpr std::chrono::milliseconds kWriteInterval(20);
constexpr double kGoalMs = 2.0;

// Counts the paint events a widget receives, to show that each move painted once.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Spread
{
    double median = 0;
    double p99 = 0;
};

Spread spreadOf(std::vector<double> millis)
{
    std::sort(millis.begin(), millis.end());
    const auto at = [&millis](double share) { return millis[std::size_t(share * double(millis.size() - 1))]; };
    return {at(0.5), at(0.99)};
}

// Draws `strokes` through the writers' engines, one stroke per writer per
// tick; false when the service did not acknowledge them all.
bool writeScene(const std::vector<std::unique_ptr<FastRoomController>> &writers,
                const std::vector<PaintContentPtr> &strokes)
{
    const QPointF boardCentre(kBoardSize.width() / 2.0, kBoardSize.height() / 2.0);
    std::size_t next = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (const auto &writer : writers) {
            if (next == strokes.size())
                return;
            const auto &points = std::get<SimpleLine>(*strokes[next++]).points;
            writer->pointerBegin(points.front() - boardCentre);
            for (std::size_t i = 1; i < points.size(); ++i)
                writer->pointerMove(points[i] - boardCentre);
            writer->pointerEnd();
        }
    });
    tick.start(kWriteInterval);
    return waitUntil(
        [&] {
            return next == strokes.size() && std::all_of(writers.begin(), writers.end(), [](const auto &writer) {
                       return writer->scene().pendingOps().empty()
                           && writer->scene().elements(0).size() == std::size_t(kStrokes);
                   });
        },
        std::chrono::minutes(3));
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffersForReuse(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    BoardClassroom room;
    if (!room.open() || !room.setCollaboration(true)) {
        std::printf("the classroom could not be opened\n");
        return 1;
    }
    std::vector<std::unique_ptr<FastRoomController>> writers;
    writers.push_back(room.join(room.teacherId));
    writers.push_back(room.join(room.studentId));
    if (!waitUntil([&] {
            return std::all_of(writers.begin(), writers.end(), [](const auto &writer) {
                return writer->phase() == QLatin1String("connected") && writer->isWritable();
            });
        })) {
        std::printf("the writers did not join with the write right\n");
        return 1;
    }
    QElapsedTimer fill;
    fill.start();
    if (!writeScene(writers, randomPenStrokes(kStrokes, kPointsPerStroke, kBoardSize, 20241215))) {
        std::printf("the scene was not written\n");
        return 1;
    }
    const double fillSeconds = fill.elapsed() / 1000.0;

    FastRoomView view(room.lectureBoardFor(room.teacherId), QStringLiteral("bench"), {}, room.server.origin());
    FastRoomController &board = view.controller();
    view.resize(kViewSize);
    view.show();
    if (!waitUntil([&] {
            return board.phase() == QLatin1String("connected")
                && board.scene().elements(0).size() == std::size_t(kStrokes);
        })) {
        std::printf("the view did not receive the scene\n");
        return 1;
    }
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.repaint(); // renders the committed layer once

    // Pointer moves: a spiral from the centre, a new stroke every 100 points
    // like a real pen stroke, so the live stroke stays the size of one.
    std::vector<double> moveMillis;
    const QPointF centre;
    QElapsedTimer clock;
    const int paintsBefore = counter.paints;
    for (int step = 0; step < kMoves; ++step) {
        if (step % kPointsPerStroke == 0) {
            board.cancelPointer();
            QApplication::sendPostedEvents(&view, QEvent::UpdateRequest);
            board.pointerBegin(centre);
            QApplication::sendPostedEvents(&view, QEvent::UpdateRequest);
        }
        const double angle = step * 0.05;
        const QPointF point = centre
            + QPointF(std::cos(angle), std::sin(angle)) * (100.0 + step % kPointsPerStroke * 2.0);
        clock.start();
        board.pointerMove(point);
        QApplication::sendPostedEvents(&view, QEvent::UpdateRequest); // the view's dirty-area paint
        moveMillis.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double paintsPerMove = double(counter.paints - paintsBefore - 2 * (kMoves / kPointsPerStroke)) / kMoves;
    board.cancelPointer();

    std::vector<double> redrawMillis;
    double direction = 1;
    for (int i = 0; i < kRedraws; ++i) {
        clock.start();
        board.camera().panBy({direction, 0});
        view.repaint();
        redrawMillis.push_back(double(clock.nsecsElapsed()) / 1e6);
        direction = -direction;
    }

    const Spread move = spreadOf(moveMillis);
    const Spread redraw = spreadOf(redrawMillis);
    std::printf("Room view, %d x %d, a page of %d strokes x %d points (written through the service in %.1f s)\n",
                kViewSize.width(), kViewSize.height(), kStrokes, kPointsPerStroke, fillSeconds);
    std::printf("  one pointer move painted: median %.3f ms, p99 %.3f ms over %d moves (%.2f paints a move)\n",
                move.median, move.p99, kMoves, paintsPerMove);
    std::printf("  full redraw (committed layer rendered again): median %.1f ms, p99 %.1f ms over %d redraws\n",
                redraw.median, redraw.p99, kRedraws);
    printTableRow({"interactive board: paint of one pointer move at 2,000 strokes (p99)", format(move.p99, 3, "ms"),
                   "full redraw " + format(redraw.median, 1, "ms"), "under " + format(kGoalMs, 0, "ms"),
                   move.p99 < kGoalMs});
    return 0;
}
