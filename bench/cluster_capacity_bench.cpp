// How many lessons one sorvaly-server process and three behind nginx hold:
// scripts/cluster.sh (PostgreSQL, the processes, nginx) with rooms of a
// teacher and 40 students added in steps. In each room the teacher sends its
// lecture page every second and every student its answer page every 2 s, at
// random phases; every delivery (lecture page to each student, answer page to
// the teacher) is timed from just before its send on the machine's one steady
// clock. Each room runs in a child process of its own, as its members read on
// machines of their own. After each step (a short settling, then a measured
// span) the p99 of the step's deliveries decides: the largest number of rooms
// whose p99 stayed under 100 ms is the figure, for 1 process and for 3 (whose
// ramp starts at what one held).
//
// Run by scripts/bench.sh; needs PostgreSQL 15 and nginx. A child is started
// as "cluster_capacity_bench room ORIGIN".

#include "bench_table.h"
#include "cluster_process.h"
#include "event_loop_wait.h"
#include "http_client.h"
#include "pen_record.h"

#include "core/config/app_config.h"
#include "core/network/room_ws_client.h"
#include "wire/json/json_read.h"
#include "wire/util/large_buffer_reuse.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStudents = 40;
constexpr auto kLectureInterval = std::chrono::seconds(1);
constexpr auto kAnswerInterval = std::chrono::seconds(2);
constexpr int kLectureStrokes = 20;
constexpr int kAnswerStrokes = 5;
constexpr auto kSettle = std::chrono::seconds(3);
constexpr auto kMeasured = std::chrono::seconds(8);
constexpr double kP99GoalMs = 100.0;
constexpr int kStep = 2;
constexpr int kMostRooms = 80;
constexpr double kScalingGoal = 2.5;

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A page of `strokes` pen records, the last one tagged with its send time.
QByteArray pageJson(const QString &prefix, int strokes)
{
    QStringList records;
    for (int i = 0; i + 1 < strokes; ++i)
        records.append(penRecord(QStringLiteral("p%1").arg(i)));
    records.append(penRecord(QStringLiteral("t%1").arg(steadyNanoseconds())));
    return (QLatin1Char('{') + prefix + QStringLiteral("\"strokes\":[") + records.join(QLatin1Char(',')) + "]}")
        .toUtf8();
}

// The milliseconds since the send time a page's records carry, or a negative number.
double latencyOf(const WsEnvelope &envelope)
{
    const json::Value *strokes = envelope.payload().member(QStringLiteral("strokes"));
    if (!strokes)
        return -1;
    for (const json::Value &record : strokes->elements()) {
        const json::Value *tag = record.member(QStringLiteral("tag"));
        const QString text = tag ? tag->toText().value_or(QString()) : QString();
        if (text.startsWith(QLatin1Char('t')))
            return double(steadyNanoseconds() - text.mid(1).toLongLong()) / 1e6;
    }
    return -1;
}

// One member's room channel, sending its page at its interval from a random phase.
class Member
{
public:
    Member(const QString &origin, const QString &clientId, WhiteboardRole role, const QString &wsPath,
           std::vector<double> &latencies)
        : m_clientId(clientId)
        , m_role(role)
        , m_channel(clientId, role, AppConfig::wsUrlFromPath(origin, wsPath))
    {
        const QString heard = role == WhiteboardRole::teacher ? QStringLiteral("student_wb_snapshot")
                                                              : QStringLiteral("wb_snapshot");
        m_messages = m_channel.messages().subscribe([heard, &latencies](const WsEnvelope &envelope) {
            if (envelope.type() != heard)
                return;
            const double latency = latencyOf(envelope);
            if (latency >= 0)
                latencies.push_back(latency);
        });
        m_channel.connect();
        const auto interval = role == WhiteboardRole::teacher ? kLectureInterval : kAnswerInterval;
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { send(); });
        // The first send at a random point of the interval, so that rooms do not send in step.
        QTimer::singleShot(QRandomGenerator::global()->bounded(int(std::chrono::milliseconds(interval).count())),
                           &m_timer, [this] { m_timer.start(); });
    }

    bool isConnected() const { return m_channel.currentState() == WsConnectionState::connected; }

private:
    void send()
    {
        if (m_role == WhiteboardRole::teacher) {
            m_channel.sendPayloadText(QStringLiteral("wb_snapshot"), pageJson(QString(), kLectureStrokes));
        } else {
            m_channel.sendPayloadText(
                QStringLiteral("student_wb_snapshot"),
                pageJson(QStringLiteral("\"student_client_id\":\"%1\",").arg(m_clientId), kAnswerStrokes));
        }
    }

    const QString m_clientId;
    const WhiteboardRole m_role;
    RoomWsClient m_channel;
    EventStream<WsEnvelope>::Subscription m_messages;
    QTimer m_timer;
};

// The child: one room through `origin`. Prints "ready" once every member is
// connected; each line on stdin is answered with one line of the latencies
// (ms) measured since the last; stdin's end ends it.
int runRoom(const QString &origin)
{
    HttpClient http;
    json::DocumentParser parser;
    const HttpAnswer created = http.post(origin + QStringLiteral("/api/v0/rooms"), "{}");
    if (created.status != 200)
        return 1;
    const json::ObjectReader room(parser.parseObject(created.body));
    std::vector<double> latencies;
    std::vector<std::unique_ptr<Member>> members;
    members.push_back(std::make_unique<Member>(origin, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                               WhiteboardRole::teacher, room.requiredText("ws_url"), latencies));
    if (!waitUntil([&] { return members.front()->isConnected(); }, std::chrono::seconds(30)))
        return 1;
    for (int i = 0; i < kStudents; ++i) {
        const HttpAnswer joined = http.post(origin + QStringLiteral("/api/v0/rooms/") + room.requiredText("code")
                                                + QStringLiteral("/join"),
                                            R"({"role":"student","display_name":"学生"})");
        if (joined.status != 200)
            return 1;
        const json::ObjectReader student(parser.parseObject(joined.body));
        members.push_back(std::make_unique<Member>(origin, student.requiredText("client_id"), WhiteboardRole::student,
                                                   student.requiredText("ws_url"), latencies));
    }
    if (!waitUntil(
            [&] {
                return std::all_of(members.begin(), members.end(),
                                   [](const auto &member) { return member->isConnected(); });
            },
            std::chrono::seconds(60)))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) {
            QCoreApplication::exit(0);
            return;
        }
        for (const double latency : latencies)
            std::printf("%.3f ", latency);
        std::printf("\n");
        std::fflush(stdout);
        latencies.clear();
    });
    return QCoreApplication::exec();
}

// A running room child.
class RoomProcess
{
public:
    explicit RoomProcess(const QString &origin)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("room"), origin});
    }
    ~RoomProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }

    bool waitReady() { return readLine().trimmed() == "ready"; }
    // The latencies measured since the last call.
    std::vector<double> latencies()
    {
        m_process.write("report\n");
        std::vector<double> values;
        for (const QByteArray &value : readLine().trimmed().split(' ')) {
            if (!value.isEmpty())
                values.push_back(value.toDouble());
        }
        return values;
    }

private:
    QByteArray readLine()
    {
        waitUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                  std::chrono::seconds(120));
        return m_process.readLine();
    }

    QProcess m_process;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::size_t(p * double(values.size() - 1))];
}

// Opens `first` rooms on a cluster of `processes`, then adds kStep at a time
// until the p99 passes the goal; the most rooms held under it (0 when the
// first step already passes it), or -1 when the cluster did not start.
int roomsHeld(int processes, int first)
{
    ClusterProcess cluster(processes);
    if (!cluster.start()) {
        std::fprintf(stderr, "the cluster did not start:\n%s\n", cluster.output().constData());
        return -1;
    }
    std::vector<std::unique_ptr<RoomProcess>> rooms;
    int held = 0;
    for (int step = first; int(rooms.size()) + step <= kMostRooms; step = kStep) {
        for (int i = 0; i < step; ++i)
            rooms.push_back(std::make_unique<RoomProcess>(cluster.origin()));
        const bool ready = std::all_of(rooms.end() - step, rooms.end(),
                                       [](const auto &room) { return room->waitReady(); });
        if (!ready) {
            std::printf("  %zu rooms: a room did not connect\n", rooms.size());
            break;
        }
        runFor(kSettle);
        for (const auto &room : rooms)
            room->latencies();
        runFor(kMeasured);
        std::vector<double> all;
        for (const auto &room : rooms) {
            const std::vector<double> values = room->latencies();
            all.insert(all.end(), values.begin(), values.end());
        }
        const double p99 = percentile(all, 0.99);
        std::printf("  %d process(es), %zu rooms of %d students: %zu deliveries, p50 %.1f ms, p99 %.1f ms\n", processes,
                    rooms.size(), kStudents, all.size(), percentile(all, 0.5), p99);
        std::fflush(stdout);
        if (all.empty() || p99 >= kP99GoalMs)
            break;
        held = int(rooms.size());
    }
    return held;
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffersForReuse();
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("room"))
        return runRoom(arguments.at(2));

    std::printf("rooms of a teacher and %d students (lecture page every second, answer pages every 2 s), "
                "added until the p99 of deliveries passes %.0f ms\n",
                kStudents, kP99GoalMs);
    const int one = roomsHeld(1, kStep);
    // Three processes start from what one held.
    const int three = roomsHeld(3, std::max(one, kStep));
    if (one < 0 || three < 0)
        return 1;
    const std::string capped = " (the benchmark's most: " + std::to_string(kMostRooms) + ")";
    printTableRow({"cluster: rooms of 40 students held with p99 under 100 ms, 1 process", std::to_string(one), "",
                   "report", std::nullopt});
    printTableRow({"cluster: rooms of 40 students held with p99 under 100 ms, 3 processes behind nginx",
                   std::to_string(three) + (three + kStep > kMostRooms ? capped : ""),
                   std::to_string(one) + " with 1 process", "at least " + times(kScalingGoal) + " one's",
                   three >= kScalingGoal * one && one > 0});
    return 0;
}
