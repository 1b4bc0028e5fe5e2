// The interactive whiteboard's board rooms on a real sorvaly-server process
// beside a bare relay: a Node.js program on the `ws` package (bench/relay/,
// pinned with its integrity hash) that forwards every frame unchanged to
// every other connection and reads, checks and stores nothing. It is the
// reference because it is the least a relay of these frames can do in a
// widely used WebSocket server; a relay of our own on Qt WebSockets would
// carry QWebSocket's costs (a text frame encoded again for every receiver)
// and make the comparison easier than it should be. Both are driven by the
// same clients: 60 connections in one Node.js process (bench/relay/members.mjs).
//
// 1. Latency: 60 members (the teacher and 59 students joined to the lecture
//    board), one writer, a stroke of 100 points every 50 ms, 100 strokes a
//    round, 5 rounds taking turns between the service and the relay after a
//    warm-up round of each. A delivery is timed from just before the writer's
//    send to its arrival at another member; the server's CPU (user and
//    system, all its threads) from the round's first send until its last
//    delivery, per stroke.
// 2. Late join: a lecture board of 2,000 strokes of 100 points, written by
//    four members at once; a member joining it is timed from its join frame
//    to the synced frame, the scene received (the median of 5 after a first
//    one), beside the same frames sent through the bare relay.
//
// Run by scripts/bench.sh.

#include "bench_table.h"
#include "board_bench_room.h"
#include "event_loop_wait.h"
#include "process_status.h"
#include "support/test_server.h"

#include "fastboard/board_history.h"
#include "wire/board/board_frame_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

using namespace board_bench;

namespace {

constexpr int kStudents = 59;
constexpr int kStrokeIntervalMs = 50;
constexpr int kRounds = 5;
constexpr int kStrokesPerRound = 100;
constexpr int kWarmUpStrokes = 40;
constexpr int kSceneStrokes = 2000;
constexpr int kSceneWriters = 4; // the teacher and three students
constexpr int kJoins = 5;
constexpr double kP99Goal = 1.2; // times the relay's
constexpr double kJoinGoalMs = 37;

const QString kRelayDirectory = QStringLiteral(SORVALY_BENCH_RELAY_DIR);

double percentile(std::vector<double> figures, double p)
{
    if (figures.empty())
        return 0;
    std::sort(figures.begin(), figures.end());
    return figures[std::size_t(p * double(figures.size() - 1))];
}

// One of the Node.js scripts of bench/relay/, talking in lines.
class NodeScript
{
public:
    bool start(const QString &script, const QStringList &arguments)
    {
        m_process.setWorkingDirectory(kRelayDirectory);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(SORVALY_NODE), QStringList{script} + arguments);
        return m_process.waitForStarted(10000);
    }

    // The next line it prints, without its end; nothing when it ends first or the limit passes.
    std::optional<QString> readLine(std::chrono::milliseconds limit = std::chrono::seconds(120))
    {
        if (!waitUntil([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, limit)
            || !m_process.canReadLine())
            return std::nullopt;
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    void writeLine(const QByteArray &line) { m_process.write(line + '\n'); }
    qint64 processId() const { return m_process.processId(); }

    ~NodeScript()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// The bare relay, listening.
class BareRelay
{
public:
    bool start()
    {
        if (!m_script.start(QStringLiteral("bare_relay.mjs"), {}))
            return false;
        const std::optional<QString> line = m_script.readLine(std::chrono::seconds(30));
        if (!line || !line->startsWith(QLatin1String("listening ")))
            return false;
        m_url = QStringLiteral("ws://127.0.0.1:") + line->section(QLatin1Char(' '), 1);
        return true;
    }
    const QString &url() const { return m_url; }
    qint64 processId() const { return m_script.processId(); }

private:
    NodeScript m_script;
    QString m_url;
};

// Runs bench/relay/members.mjs with the configuration and answers its last line as JSON.
std::optional<QJsonObject> runMembers(const QJsonObject &config, const std::function<void(NodeScript &)> &onReady = {})
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("config.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson(QJsonDocument::Compact)) < 0)
        return std::nullopt;
    file.close();
    NodeScript members;
    if (!members.start(QStringLiteral("members.mjs"), {path}))
        return std::nullopt;
    if (onReady) {
        const std::optional<QString> ready = members.readLine();
        if (ready != QStringLiteral("ready"))
            return std::nullopt;
        onReady(members);
    }
    const std::optional<QString> result = members.readLine(std::chrono::minutes(5));
    if (!result)
        return std::nullopt;
    return QJsonDocument::fromJson(result->toUtf8()).object();
}

std::vector<double> figuresOf(const QJsonValue &array)
{
    std::vector<double> figures;
    for (const QJsonValue &value : array.toArray())
        figures.push_back(value.toDouble());
    return figures;
}

// Where the members connect, how each joins, and whose CPU is counted.
struct Target
{
    const char *label;
    QString url;
    QJsonArray joins; // a join frame per member, or null
    qint64 processId;
};

struct RoundFigures
{
    std::vector<double> latencies;
    double cpuMs = 0;
    qsizetype expected = 0;
};

// One round of `strokes` strokes by the first member.
std::optional<RoundFigures> runRound(const Target &target, BoardHistory &ids, const QString &writerUid, int strokes)
{
    QJsonArray frames;
    for (int i = 0; i < strokes; ++i)
        frames.append(strokeFrame(ids.nextId(), writerUid, strokeShapes()[std::size_t(i) % strokeShapes().size()]));
    const QJsonObject config{{"mode", "latency"}, {"url", target.url}, {"joins", target.joins},
                             {"writer", 0},       {"strokes", frames}, {"intervalMs", kStrokeIntervalMs}};
    double cpuBefore = 0;
    const std::optional<QJsonObject> result = runMembers(config, [&](NodeScript &members) {
        cpuBefore = cpuMilliseconds(target.processId);
        members.writeLine("go");
    });
    const double cpuAfter = cpuMilliseconds(target.processId);
    if (!result)
        return std::nullopt;
    return RoundFigures{figuresOf(result->value(QStringLiteral("latencies"))), cpuAfter - cpuBefore,
                        qsizetype(result->value(QStringLiteral("expected")).toInteger())};
}

struct Totals
{
    std::vector<double> latencies;
    double cpuMs = 0;
    int strokes = 0;
    qsizetype expected = 0;

    double p50() const { return percentile(latencies, 0.5); }
    double p99() const { return percentile(latencies, 0.99); }
    double cpuPerStroke() const { return cpuMs / std::max(strokes, 1); }
};

int latencyRun(const TestServer &server, const BareRelay &relay)
{
    Classroom room(server);
    if (!room.open(kStudents)) {
        std::printf("Latency: the classroom did not open\n");
        return 1;
    }
    QJsonArray boardJoins;
    QJsonArray relayJoins;
    QString writerUid;
    for (const QString &clientId : room.members()) {
        const FastRoomOptions options = room.lectureBoardFor(clientId);
        if (writerUid.isEmpty())
            writerUid = options.uid;
        boardJoins.append(QString::fromUtf8(frameJson(board_frame::Join{
            board_frame::kProtocolVersion, options.roomUuid, options.uid, options.roomToken, std::nullopt})));
        relayJoins.append(QJsonValue::Null);
    }
    const Target targets[] = {
        {"service", server.origin().replace(0, 4, QStringLiteral("ws")) + kWsPath, boardJoins, server.processId()},
        {"bare relay", relay.url(), relayJoins, relay.processId()}};
    BoardHistory ids(writerUid);
    Totals totals[2];
    for (int round = -1; round < kRounds; ++round) {
        for (int t = 0; t < 2; ++t) {
            const int strokes = round < 0 ? kWarmUpStrokes : kStrokesPerRound;
            const std::optional<RoundFigures> figures = runRound(targets[t], ids, writerUid, strokes);
            if (!figures) {
                std::printf("Latency: a round on the %s failed\n", targets[t].label);
                return 1;
            }
            if (round < 0)
                continue;
            std::printf("  round %d, %s: p50 %.2f ms, p99 %.2f ms, %zu of %lld deliveries, CPU %.2f ms a stroke\n",
                        round + 1, targets[t].label, percentile(figures->latencies, 0.5),
                        percentile(figures->latencies, 0.99), figures->latencies.size(),
                        static_cast<long long>(figures->expected), figures->cpuMs / strokes);
            Totals &total = totals[t];
            total.latencies.insert(total.latencies.end(), figures->latencies.begin(), figures->latencies.end());
            total.cpuMs += figures->cpuMs;
            total.strokes += strokes;
            total.expected += figures->expected;
        }
    }
    const Totals &service = totals[0];
    const Totals &bare = totals[1];
    std::printf("Latency: %d members, one writer, a stroke of %d points every %d ms, %d rounds of %d strokes\n",
                kStudents + 1, kPointsPerStroke, kStrokeIntervalMs, kRounds, kStrokesPerRound);
    for (const auto &[label, total] : {std::pair{"service", &service}, std::pair{"bare relay", &bare}})
        std::printf("  %s: p50 %.2f ms, p99 %.2f ms, deliveries %zu of %lld, CPU %.2f ms a stroke\n", label,
                    total->p50(), total->p99(), total->latencies.size(), static_cast<long long>(total->expected),
                    total->cpuPerStroke());
    const bool delivered = qsizetype(service.latencies.size()) == service.expected
        && qsizetype(bare.latencies.size()) == bare.expected;
    printTableRow({"interactive board vs bare relay: member-to-member latency, 60 members, one writer, 20 strokes/s",
                   "p99 " + format(service.p99(), 2, "ms") + ", p50 " + format(service.p50(), 2, "ms"),
                   "relay p99 " + format(bare.p99(), 2, "ms") + ", p50 " + format(bare.p50(), 2, "ms"),
                   "p99 within 1.2x of the relay's", delivered && service.p99() <= kP99Goal * bare.p99()});
    printTableRow({"interactive board vs bare relay: server CPU per stroke (all threads)",
                   format(service.cpuPerStroke(), 2, "ms"), "relay " + format(bare.cpuPerStroke(), 2, "ms"),
                   "below the relay's", service.cpuPerStroke() < bare.cpuPerStroke()});
    return delivered ? 0 : 1;
}

// The median of the figures after the first, which is printed apart.
double medianAfterFirst(const char *what, const std::vector<double> &figures)
{
    const std::vector<double> rest(figures.begin() + 1, figures.end());
    const double median = percentile(rest, 0.5);
    std::printf("  %s: first %.1f ms, then median %.1f ms, min %.1f ms of %zu\n", what, figures.front(), median,
                *std::min_element(rest.begin(), rest.end()), rest.size());
    return median;
}

int lateJoinRun(const TestServer &server, const BareRelay &relay)
{
    Classroom room(server);
    std::vector<std::unique_ptr<StrokeWriter>> writers;
    if (!room.open(kSceneWriters - 1) || !joinWriters(server, room, kSceneStrokes, writers) || writeAll(writers) < 0) {
        std::printf("Late join: the scene was not written\n");
        return 1;
    }
    const FastRoomOptions options = room.lectureBoardFor(room.members().front());
    QTemporaryDir directory;
    const QString framesFile = directory.filePath(QStringLiteral("frames.json"));
    const std::optional<QJsonObject> joins = runMembers(
        QJsonObject{{"mode", "join"},
                    {"url", server.origin().replace(0, 4, QStringLiteral("ws")) + kWsPath},
                    {"join",
                     QString::fromUtf8(frameJson(board_frame::Join{board_frame::kProtocolVersion, options.roomUuid,
                                                                   options.uid, options.roomToken, std::nullopt}))},
                    {"repetitions", kJoins + 1},
                    {"framesFile", framesFile}});
    const std::optional<QJsonObject> forwarded = runMembers(QJsonObject{
        {"mode", "forward"}, {"url", relay.url()}, {"framesFile", framesFile}, {"repetitions", kJoins + 1}});
    if (!joins || !forwarded) {
        std::printf("Late join: a run failed\n");
        return 1;
    }
    const qint64 sceneBytes = QFileInfo(framesFile).size();
    std::printf("Late join: %d strokes x %d points, about %.1f MB of frames\n", kSceneStrokes, kPointsPerStroke,
                double(sceneBytes) / (1024.0 * 1024.0));
    const double service = medianAfterFirst("service, join frame to synced", figuresOf(joins->value("times")));
    const double bare = medianAfterFirst("bare relay, the same frames from one member to another",
                                         figuresOf(forwarded->value("times")));
    printTableRow({"interactive board: late join of a 2,000-stroke scene, join to synced (median)",
                   format(service, 1, "ms"), "relay forwarding its frames " + format(bare, 1, "ms"), "under 37 ms",
                   service < kJoinGoalMs});
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestServer server;
    BareRelay relay;
    if (!server.start() || !relay.start()) {
        std::printf("the server or the bare relay did not start\n");
        return 1;
    }
    int failures = latencyRun(server, relay);
    failures += lateJoinRun(server, relay);
    return failures == 0 ? 0 : 1;
}
