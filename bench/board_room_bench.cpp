// The interactive whiteboard's board rooms on a real sorvaly-server process,
// joined over loopback by room engines (FastRoomController) and by raw
// WebSockets that speak the board room protocol.
//
// 1. Latency ("latency"): one classroom, the teacher and 59 students on the
//    lecture board with the write right (collaboration switched on before the
//    students fetch their tokens). The members take turns finishing a stroke
//    of 100 points, so each finishes one about every second and the sends
//    spread over the second; after a 5 s warm-up, 30 s are timed. A delivery
//    is timed from just before the sender's pointerEnd() to another member's
//    engine reporting the element in sceneChanged. All 60 engines share this
//    process and its one thread, where in a classroom each has a machine of
//    its own; so a second run does the same with raw sockets that send the op
//    frame and time only its arrival, which leaves out the engines' own work.
//    Strokes are sent finished, without live chunks (relayed, never stored).
// 2. Join ("join"): a lecture board of 2,000 strokes of 100 points, written
//    by four members at once. The frames the service sends a joining member
//    (joined, the scene parts, synced) are captured by a raw socket, then
//    replayed in process through the engine's BoardFrameReader and
//    BoardSession::receive until the scene is held, against simdjson's bare
//    parse of the same texts, each with its parser kept between runs. The
//    first run of each is printed apart: it touches fresh memory and parser
//    buffers, as a program's first join does. The whole join of a
//    FastRoomController over loopback is timed beside them.
// 3. Memory ("memory"): the lecture boards of 20 classrooms, 2,000 strokes
//    each, filled at once; one member stays joined in each so the boards stay
//    loaded. The server's resident memory beside its figure before the fill,
//    and the size of its SQLite database on disk.
//
// Run by scripts/bench.sh; the first argument runs one part, all when absent.

#include "bench_table.h"
#include "board_bench_room.h"
#include "channel_client.h"
#include "event_loop_wait.h"
#include "http_client.h"
#include "process_status.h"
#include "random_pen_strokes.h"
#include "support/test_server.h"

#include "fastboard/board_history.h"
#include "fastboard/board_session.h"
#include "fastboard/fast_room_controller.h"
#include "wire/board/board_frame_reader.h"
#include "wire/board/board_frame_writer.h"
#include "wire/json/json_read.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/board_limits.h"
#include "wire/util/large_buffer_reuse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace board_bench;
using Clock = std::chrono::steady_clock;

constexpr int kLatencyStudents = 59;
constexpr auto kStrokeInterval = std::chrono::milliseconds(1000); // per member
constexpr auto kWarmUp = std::chrono::seconds(5);
constexpr auto kTimedSpan = std::chrono::seconds(30);
constexpr int kSceneStrokes = 2000;
constexpr int kWritersPerBoard = 4; // the teacher and three students
constexpr int kMemoryBoards = 20;
constexpr int kDecodeRepetitions = 30;
constexpr int kJoinRepetitions = 5;

double milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

double percentile(const std::vector<double> &sorted, double p)
{
    return sorted.empty() ? 0 : sorted[std::size_t(p * double(sorted.size() - 1))];
}

// The operation id of an accepted operation's frame as the service writes it
// (kind, seq, then id), read without parsing the element; empty for other frames.
QStringView opFrameId(const QString &text)
{
    static const QString kKind = QStringLiteral(R"({"t":"op")");
    static const QString kId = QStringLiteral(R"("id":")");
    if (!text.startsWith(kKind))
        return {};
    const qsizetype at = text.indexOf(kId);
    if (at < 0)
        return {};
    const qsizetype start = at + kId.size();
    return QStringView(text).mid(start, text.indexOf(QLatin1Char('"'), start) - start);
}

// --- 1. latency ---

// The send times of the strokes of the timed span, and their deliveries.
class DeliveryClock
{
public:
    void setTiming(bool timing) { m_timing = timing; }
    void sending(const QString &id)
    {
        if (m_timing)
            m_sentAt.insert(id, Clock::now());
    }
    void arrived(QStringView id)
    {
        const auto sent = m_sentAt.constFind(id.toString());
        if (sent != m_sentAt.cend())
            m_latencies.push_back(milliseconds(Clock::now() - *sent));
    }
    qsizetype timedStrokes() const { return m_sentAt.size(); }
    std::size_t deliveries() const { return m_latencies.size(); }
    std::vector<double> sorted() const
    {
        std::vector<double> latencies = m_latencies;
        std::sort(latencies.begin(), latencies.end());
        return latencies;
    }

private:
    bool m_timing = false;
    QHash<QString, Clock::time_point> m_sentAt;
    std::vector<double> m_latencies;
};

// The members take turns finishing a stroke (draw(member, shape)), for the
// warm-up and then the timed span; prints what the clock saw.
int runTurns(const char *label, const TestServer &server, int members,
             const std::function<void(int, const StrokeShape &)> &draw, DeliveryClock &clock)
{
    int turn = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        draw(turn % members, strokeShapes()[std::size_t(turn) % strokeShapes().size()]);
        ++turn;
    });
    tick.start(kStrokeInterval / members);
    runFor(kWarmUp);

    const qint64 bench = QCoreApplication::applicationPid();
    const double serverCpuBefore = cpuMilliseconds(server.processId());
    const double ownCpuBefore = cpuMilliseconds(bench);
    const int turnsBefore = turn;
    clock.setTiming(true);
    runFor(kTimedSpan);
    clock.setTiming(false);
    tick.stop();
    const double serverCpu = cpuMilliseconds(server.processId()) - serverCpuBefore;
    const double ownCpu = cpuMilliseconds(bench) - ownCpuBefore;
    const double spanMs = milliseconds(kTimedSpan);
    const int strokes = turn - turnsBefore;
    const std::size_t expected = std::size_t(clock.timedStrokes()) * std::size_t(members - 1);
    const bool drained = waitUntil([&] { return clock.deliveries() >= expected; }, std::chrono::seconds(20));

    const std::vector<double> latencies = clock.sorted();
    std::printf("%s: %d members, %d strokes in %lld s\n", label, members, strokes,
                static_cast<long long>(kTimedSpan.count()));
    std::printf("  latency p50 %.1f ms, p99 %.1f ms, max %.1f ms (goal: p99 under 50 ms on loopback)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), latencies.empty() ? 0 : latencies.back());
    std::printf("  deliveries %zu of %zu%s\n", clock.deliveries(), expected, drained ? "" : " (not drained)");
    std::printf("  server CPU %.2f ms per accepted stroke (%.1f %% of one core), resident %.1f MB\n",
                serverCpu / std::max(strokes, 1), 100.0 * serverCpu / spanMs,
                statusMegabytes(server.processId(), "VmRSS"));
    std::printf("  this process (all members, one thread) %.1f %% of one core\n", 100.0 * ownCpu / spanMs);
    const double p99 = percentile(latencies, 0.99);
    printTableRow({std::string("interactive board: member-to-member latency, ") + std::to_string(members) + " members ("
                       + label + ")",
                   "p99 " + format(p99, 1, "ms"), "p50 " + format(percentile(latencies, 0.5), 1, "ms"),
                   "p99 under 50 ms", drained && p99 < 50.0});
    return drained ? 0 : 1;
}

// Starts the server and opens the lecture of the latency runs: the teacher and 59 students.
bool openLecture(TestServer &server, Classroom &room)
{
    return server.start() && room.open(kLatencyStudents);
}

int engineLatencyRun()
{
    TestServer server;
    Classroom room(server);
    if (!openLecture(server, room))
        return 1;
    DeliveryClock clock;
    std::vector<std::unique_ptr<FastRoomController>> engines;
    for (const QString &clientId : room.members()) {
        const FastRoomOptions options = room.lectureBoardFor(clientId);
        engines.push_back(std::make_unique<FastRoomController>(options, server.origin()));
        QObject::connect(engines.back().get(), &FastRoomController::sceneChanged,
                         [&clock, uid = options.uid](const SceneChange &change) {
                             for (const BoardElementPtr &element : change.shown) {
                                 if (element->by != uid)
                                     clock.arrived(element->id);
                             }
                         });
    }
    if (!waitUntil([&] {
            return std::all_of(engines.begin(), engines.end(), [](const auto &engine) {
                return engine->phase() == QLatin1String("connected") && engine->isWritable();
            });
        })) {
        std::printf("Engines: not every member joined with the write right\n");
        return 1;
    }
    return runTurns(
        "Engines", server, int(engines.size()),
        [&](int member, const StrokeShape &shape) {
            FastRoomController &engine = *engines[std::size_t(member)];
            engine.pointerBegin(shape.points.front());
            for (std::size_t i = 1; i < shape.points.size(); ++i)
                engine.pointerMove(shape.points[i]);
            clock.sending(engine.ownLiveStroke()->id);
            engine.pointerEnd();
        },
        clock);
}

int rawLatencyRun()
{
    TestServer server;
    Classroom room(server);
    if (!openLecture(server, room))
        return 1;
    DeliveryClock clock;
    std::vector<std::unique_ptr<RawBoardMember>> members;
    std::vector<BoardHistory> ids;
    for (const QString &clientId : room.members()) {
        members.push_back(std::make_unique<RawBoardMember>(room.lectureBoardFor(clientId)));
        ids.emplace_back(members.back()->uid());
        members.back()->onFrame = [&clock](const QString &text) {
            if (const QStringView id = opFrameId(text); !id.isEmpty())
                clock.arrived(id);
        };
        if (!members.back()->join(server.origin()))
            return 1;
    }
    return runTurns(
        "Raw sockets", server, int(members.size()),
        [&](int member, const StrokeShape &shape) {
            RawBoardMember &sender = *members[std::size_t(member)];
            const QString id = ids[std::size_t(member)].nextId();
            clock.sending(id);
            sender.send(strokeFrame(id, sender.uid(), shape));
        },
        clock);
}

// --- 2. join ---

// Figures of a repeated run in ms: the first apart (cold: memory and parser
// buffers touched for the first time), then the least and the median of the others.
struct Spread
{
    double first = 0;
    double min = 0;
    double median = 0;
};

// Runs `once` (which answers milliseconds) once and then `times` more.
Spread repeat(int times, const std::function<double()> &once)
{
    const double first = once();
    std::vector<double> figures;
    for (int i = 0; i < times; ++i)
        figures.push_back(once());
    std::sort(figures.begin(), figures.end());
    return Spread{first, figures.front(), figures[figures.size() / 2]};
}

void printSpread(const char *what, const Spread &spread, int times)
{
    std::printf("  %s: first %.1f ms, then min %.1f ms, median %.1f ms of %d runs\n", what, spread.first, spread.min,
                spread.median, times);
}

int joinRun()
{
    TestServer server;
    Classroom room(server);
    std::vector<std::unique_ptr<StrokeWriter>> writers;
    if (!server.start() || !room.open(kWritersPerBoard - 1) || !joinWriters(server, room, kSceneStrokes, writers))
        return 1;
    const double fillSeconds = writeAll(writers);
    if (fillSeconds < 0)
        return 1;

    // What a joining member is sent, as it arrives.
    const FastRoomOptions options = room.lectureBoardFor(room.members().front());
    QStringList frames;
    {
        RawBoardMember reader(options);
        reader.onFrame = [&frames](const QString &text) { frames.append(text); };
        if (!reader.join(server.origin()))
            return 1;
    }
    std::vector<QByteArray> texts;
    qsizetype bytes = 0;
    for (const QString &frame : frames) {
        texts.push_back(frame.toUtf8());
        bytes += texts.back().size();
    }

    // The engine's path: the text as the socket hands it over, to the scene held.
    // A connection's owner keeps one reader, and so its parser, for all its frames.
    BoardFrameReader reader(board_limits::kFrameCapBytes);
    const Spread engine = repeat(kDecodeRepetitions, [&] {
        BoardSession session{BoardHistory(options.uid)};
        QElapsedTimer timer;
        timer.start();
        for (const QString &frame : frames)
            session.receive(reader.readServiceFrame(frame.toUtf8()));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!session.isSynced() || session.scene().elements(0).size() != std::size_t(kSceneStrokes))
            std::printf("  the engine did not hold the scene\n");
        return ms;
    });
    simdjson::dom::parser parser;
    const Spread bare = repeat(kDecodeRepetitions, [&] {
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &text : texts) {
            if (parser.parse(text.constData(), std::size_t(text.size())).error() != simdjson::SUCCESS)
                std::printf("  simdjson refused a frame\n");
        }
        return double(timer.nsecsElapsed()) / 1e6;
    });
    const Spread whole = repeat(kJoinRepetitions, [&] {
        const auto start = Clock::now();
        FastRoomController joining(options, server.origin());
        const bool held = waitUntil([&] {
            return joining.phase() == QLatin1String("connected")
                && joining.scene().elements(0).size() == std::size_t(kSceneStrokes);
        });
        if (!held)
            std::printf("  a FastRoomController did not hold the scene\n");
        return milliseconds(Clock::now() - start);
    });

    std::printf("Join: %d strokes x %d points written by %d members in %.1f s\n", kSceneStrokes, kPointsPerStroke,
                kWritersPerBoard, fillSeconds);
    std::printf("  frames to a joining member: %lld, %.2f MB\n", static_cast<long long>(frames.size()),
                double(bytes) / (1024.0 * 1024.0));
    printSpread("engine decode + receive until synced", engine, kDecodeRepetitions);
    printSpread("simdjson bare parse (reference)", bare, kDecodeRepetitions);
    std::printf("  engine / reference: %.2fx of the medians (goal: within 2x), %.2fx of the first runs\n",
                engine.median / bare.median, engine.first / bare.first);
    printSpread("whole join of a FastRoomController over loopback, until connected with the scene held", whole,
                kJoinRepetitions);
    printTableRow({"interactive board: join of a 2,000-stroke scene, frames to the scene held (median)",
                   format(engine.median, 1, "ms") + " = " + times(engine.median / bare.median),
                   "simdjson parse " + format(bare.median, 1, "ms"), "within 2x", engine.median <= 2 * bare.median});
    return 0;
}

// --- 3. memory ---

int memoryRun()
{
    TestServer server;
    if (!server.start())
        return 1;
    std::vector<std::unique_ptr<Classroom>> rooms;
    std::vector<std::unique_ptr<StrokeWriter>> writers;
    for (int i = 0; i < kMemoryBoards; ++i) {
        rooms.push_back(std::make_unique<Classroom>(server));
        if (!rooms.back()->open(kWritersPerBoard - 1) || !joinWriters(server, *rooms.back(), kSceneStrokes, writers))
            return 1;
    }
    const double idle = statusMegabytes(server.processId(), "VmRSS");
    const double fillSeconds = writeAll(writers);
    if (fillSeconds < 0)
        return 1;
    // The teacher's writer (first of each board) stays joined.
    for (std::size_t i = 0; i < writers.size(); ++i) {
        if (i % kWritersPerBoard != 0)
            writers[i].reset();
    }
    runFor(std::chrono::seconds(2));
    const double loaded = statusMegabytes(server.processId(), "VmRSS");
    const double peak = statusMegabytes(server.processId(), "VmHWM");
    const QString database = QDir(server.dataDirectory()).filePath(QStringLiteral("sorvaly-server.sqlite"));
    const double databaseMb = double(QFileInfo(database).size()) / (1024.0 * 1024.0);
    const double walMb = double(QFileInfo(database + QStringLiteral("-wal")).size()) / (1024.0 * 1024.0);

    std::printf("Memory: %d lecture boards of %d strokes x %d points, filled by %d members each in %.1f s\n",
                kMemoryBoards, kSceneStrokes, kPointsPerStroke, kWritersPerBoard, fillSeconds);
    std::printf("  server resident %.1f MB with one member on each board (peak %.1f MB); idle before the fill "
                "(reference) %.1f MB\n",
                loaded, peak, idle);
    if (!server.database().isPostgres())
        std::printf("  SQLite database on disk %.1f MB (and %.1f MB of write-ahead log)\n", databaseMb, walMb);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffersForReuse(); // as the program does
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto runs = [&only](const char *part) { return only.isEmpty() || only == QLatin1String(part); };
    int failures = 0;
    if (runs("latency"))
        failures += engineLatencyRun() + rawLatencyRun();
    if (runs("join"))
        failures += joinRun();
    if (runs("memory"))
        failures += memoryRun();
    return failures == 0 ? 0 : 1;
}
