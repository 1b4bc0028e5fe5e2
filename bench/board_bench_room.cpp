/*
 * Fills a lecture board with repeatable pen strokes and times it. Joining comes first: each room
 * member gets a writer with a share of the strokes and its own token. One shared timer then drives
 * the writers from the event loop, while their sockets' answers advance the counts that end the
 * wait.
 */
#include "board_bench_room.h"

#include "random_pen_strokes.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace board_bench {

const std::vector<StrokeShape> &strokeShapes()
{
    // Built once, on the first call, so references into the vector stay valid between calls.
    static const std::vector<StrokeShape> shapes = [] {
        std::vector<StrokeShape> strokes;
        for (const PaintContentPtr &content : randomPenStrokes(kStrokeShapes, kPointsPerStroke, QSize(1920, 1080), 5))
            strokes.push_back(StrokeShape{std::get<SimpleLine>(*content).points, 4.0, BoardColour(0xFF1E88E5U)});
        return strokes;
    }();
    return shapes;
}

QString strokeFrame(const QString &id, const QString &uid, const StrokeShape &shape)
{
    return QString::fromUtf8(
        frameJson(board_frame::Op{id, AddOp{std::make_shared<const BoardElement>(BoardElement{id, uid, 0, shape})}}));
}

bool joinWriters(const TestServer &server, Classroom &room, int strokes,
                 std::vector<std::unique_ptr<StrokeWriter>> &writers)
{
    const qsizetype count = room.members().size();
    for (qsizetype i = 0; i < count; ++i) {
        // The remainder goes to the first members: 10 strokes among 4 give 3, 3, 2 and 2.
        const int share = int(strokes / count + (i < strokes % count ? 1 : 0));
        // Held by pointer because a writer's callbacks capture its address, which must survive the
        // vector growing.
        writers.push_back(std::make_unique<StrokeWriter>(room.lectureBoardFor(room.members().at(i)), share));
        if (!writers.back()->join(server.origin()))
            return false;
    }
    return true;
}

double writeAll(const std::vector<std::unique_ptr<StrokeWriter>> &writers)
{
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&writers] {
        for (const auto &writer : writers)
            writer->write();
    });
    const auto start = std::chrono::steady_clock::now();
    tick.start(kWriteInterval);
    const auto refused = [&writers] {
        return std::any_of(writers.begin(), writers.end(), [](const auto &w) { return !w->refusal().isEmpty(); });
    };
    const bool written = waitUntil(
        [&] {
            // An error frame does not raise the acknowledged count, so without the refusal test
            // the wait could last the full five minutes.
            return refused() || std::all_of(writers.begin(), writers.end(), [](const auto &w) { return w->done(); });
        },
        std::chrono::minutes(5));
    for (const auto &writer : writers) {
        if (!writer->refusal().isEmpty()) {
            std::printf("  a stroke was refused: %s\n", qPrintable(writer->refusal()));
            return -1;
        }
    }
    return written ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
}
} // namespace board_bench
