// A teacher's client under 40 students drawing on their answer boards: frames
// of 200 pen strokes x 100 points travel over a real loopback WebSocket into
// the room connection, which decodes them once, and on through the lecture
// board's port (which ignores them) into the teacher's answer cache.
//
// Reports per-frame latency (send to cached, one frame at a time), throughput
// with one frame in flight per student, and the resident memory every
// student's page holds, against the heap the decoded page itself takes.
// Goals: at least 200 frames per second, 99th percentile under 5 ms per
// frame, under 0.6 MB held per 1 MB page.

#include "bench_table.h"
#include "core/network/room_ws_client.h"
#include "core/whiteboard/network_whiteboard_sync_port.h"
#include "core/whiteboard/teacher_student_answer_cache.h"
#include "event_loop_wait.h"
#include "process_status.h"
#include "random_pen_strokes.h"
#include "wire/util/large_buffer_reuse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <malloc.h>

namespace {

constexpr int kStudents = 40;
constexpr int kStrokes = 200;
constexpr int kPointsPerStroke = 100;
constexpr int kLatencyFrames = 400;
constexpr int kThroughputRounds = 25; // frames per student

using Clock = std::chrono::steady_clock;

// One student's page of pen strokes as stroke-record JSON.
QByteArray strokesJson(quint32 seed)
{
    std::vector<StrokeRecord> records;
    for (PaintContentPtr &element : randomPenStrokes(kStrokes, kPointsPerStroke, QSize(1920, 1080), seed))
        records.push_back(StrokeRecord::fromElement(std::move(element)));
    return StrokeList(std::move(records)).toJson();
}

QString frame(int student, qint64 revision, const QByteArray &strokes)
{
    return QString::fromUtf8(R"({"type":"student_wb_snapshot","payload":{"student_client_id":"student-)"
                             + QByteArray::number(student) + R"(","page_index":0,"revision":)"
                             + QByteArray::number(revision) + R"(,"strokes":)" + strokes + R"(},"ts":1})");
}

// The heap one more student's page holds once decoded and cached, read the
// way the room connection reads it: the growth from the first page to the
// second, so that the reader's reused parser counts once and not per page.
double heapHeldPerPage(const std::vector<QByteArray> &pages)
{
    WsFrameReader reader;
    TeacherStudentAnswerCache cache;
    const auto cachePage = [&](int student) {
        cache.handleWsMessage(reader.read(frame(student, 1, pages[std::size_t(student)])));
    };
    cachePage(0);
    const double oneCached = heapInUseMegabytes();
    cachePage(1);
    return heapInUseMegabytes() - oneCached;
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffersForReuse(); // as the program does
    QCoreApplication app(argc, argv);

    QWebSocketServer server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    QWebSocket *peer = nullptr;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] { peer = server.nextPendingConnection(); });

    const double rssStart = statusMegabytes(QCoreApplication::applicationPid(), "VmRSS");
    RoomWsClient client(QStringLiteral("teacher"), WhiteboardRole::teacher,
                        QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort()));
    NetworkWhiteboardSyncPort board(WhiteboardRole::teacher, client);
    board.start();
    TeacherStudentAnswerCache cache;
    int handled = 0;
    Clock::time_point handledAt;
    const auto subscription = client.messages().subscribe([&](const WsEnvelope &envelope) {
        if (cache.handleWsMessage(envelope))
            ++handled;
        handledAt = Clock::now();
    });
    QCoro::waitFor(client.connect());
    if (!waitUntil([&] { return peer != nullptr; }))
        return 1;
    peer->setOutgoingFrameSize(quint64(64) * 1024 * 1024);

    std::vector<QByteArray> pages;
    for (int student = 0; student < kStudents; ++student)
        pages.push_back(strokesJson(quint32(student + 1)));
    const double pageMegabytes = double(pages.front().size()) / (1024.0 * 1024.0);
    std::printf("Frame: %d strokes x %d points, %.2f MB of JSON; %d students\n", kStrokes, kPointsPerStroke,
                pageMegabytes, kStudents);
    const double heldHeap = heapHeldPerPage(pages);
    std::printf("Heap held per page once decoded and cached: %.2f MB\n", heldHeap);
    const double rssFrames = statusMegabytes(QCoreApplication::applicationPid(), "VmRSS");

    // The client's own share: decoding a frame and caching it, without the socket.
    double decodeP50 = 0;
    {
        WsFrameReader reader;
        TeacherStudentAnswerCache decodeOnly;
        std::vector<double> costs;
        for (int i = 0; i < kLatencyFrames; ++i) {
            const int student = i % kStudents;
            const QString text = frame(student, i + 1, pages[std::size_t(student)]);
            const auto start = Clock::now();
            decodeOnly.handleWsMessage(reader.read(text));
            costs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(costs.begin(), costs.end());
        decodeP50 = costs[costs.size() / 2];
        std::printf("Decode and cache only (UTF-16 to UTF-8, parse, strokes, cache): p50 %.2f ms, p99 %.2f ms\n",
                    decodeP50, costs[std::size_t(0.99 * double(costs.size() - 1))]);
    }

    // Latency: one frame at a time, from the server's send to the cache's update.
    // The bench's own freed memory goes back first, so that what grows after is the client's.
    malloc_trim(0);
    const double rssBeforeFrames = statusMegabytes(QCoreApplication::applicationPid(), "VmRSS");
    std::vector<double> latencies;
    qint64 revision = 0;
    for (int i = 0; i < kLatencyFrames; ++i) {
        const int student = i % kStudents;
        const QString text = frame(student, ++revision, pages[std::size_t(student)]);
        const int before = handled;
        const auto sentAt = Clock::now();
        peer->sendTextMessage(text);
        if (!waitUntil([&] { return handled > before; }))
            return 1;
        latencies.push_back(std::chrono::duration<double, std::milli>(handledAt - sentAt).count());
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) { return latencies[std::size_t(p * double(latencies.size() - 1))]; };
    std::printf("Latency per frame over %d frames: p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal p99 < 5 ms)\n",
                kLatencyFrames, percentile(0.5), percentile(0.99), latencies.back());

    // Throughput: every student has one frame in flight at once.
    const int target = handled + kStudents * kThroughputRounds;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int round = 0; round < kThroughputRounds; ++round) {
        const int roundEnd = handled + kStudents;
        for (int student = 0; student < kStudents; ++student)
            peer->sendTextMessage(frame(student, ++revision, pages[std::size_t(student)]));
        if (!waitUntil([&] { return handled >= roundEnd; }))
            return 1;
    }
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    std::printf("Throughput: %d frames in %.2f s = %.0f frames/s (goal >= 200)\n", kStudents * kThroughputRounds,
                seconds, kStudents * kThroughputRounds / seconds);
    if (handled != target)
        return 1;

    // The client returns the memory its frames' copies left free a second after a burst.
    runFor(std::chrono::milliseconds(1500));
    const double rssCached = statusMegabytes(QCoreApplication::applicationPid(), "VmRSS");
    std::printf("Resident memory: %.1f MB at start, %.1f MB with the test frames built, %.1f MB before the first "
                "frame, %.1f MB with %lld students' pages cached\n",
                rssStart, rssFrames, rssBeforeFrames, rssCached,
                static_cast<long long>(cache.knownStudentIds().size()));

    const std::string workload = "(" + std::to_string(kStudents) + " students, " + std::to_string(kStrokes)
        + " strokes x " + std::to_string(kPointsPerStroke) + " points)";
    const double framesPerSecond = kStudents * kThroughputRounds / seconds;
    printTableRow({"teacher's answer cache: frames absorbed a second " + workload, format(framesPerSecond, 0, "/s"),
                   "decode and cache alone " + format(decodeP50, 2, "ms") + " a frame", "at least 200/s",
                   framesPerSecond >= 200});
    printTableRow({"teacher's answer cache: time per frame on the UI thread, send to cached (p99)",
                   format(percentile(0.99), 2, "ms"), "p50 " + format(percentile(0.5), 2, "ms"), "under 5 ms",
                   percentile(0.99) < 5.0});
    const double heldPerMegabyte = (rssCached - rssBeforeFrames) / kStudents / pageMegabytes;
    printTableRow({"teacher's answer cache: resident memory held per 1 MB page", format(heldPerMegabyte, 2, "MB"),
                   "heap of the decoded page " + format(heldHeap / pageMegabytes, 2, "MB"), "under 0.6 MB",
                   heldPerMegabyte < 0.6});
    client.dispose();
    return 0;
}
