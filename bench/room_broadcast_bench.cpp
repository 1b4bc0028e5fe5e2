// sorvaly-server under a lecture: a real server process, the teacher and its
// students as WebSocket clients over loopback.
//
// 1. Latency: the teacher and 60 students, each a RoomWsClient as in the
//    classroom; the teacher sends its lecture page of 200 pen strokes twice a
//    second, and every student draws a stroke on its answer board twice a
//    second (its page with one more stroke). Each student's receipt of each
//    lecture revision and the teacher's receipt of each answer page (the
//    envelope as the client publishes it) are timed against the send
//    (member-to-member latency); the server's resident memory and CPU time
//    are read from /proc.
// 2. Slow readers: the teacher, one reading student and 10 students that stop
//    reading (a relay in front of each stops taking the server's bytes); the
//    teacher sends the same page five times a second for 60 s. Prints the
//    server's resident memory over time and what the reading student got.
//
// Run by scripts/bench.sh; "latency" or "slow" as the first argument runs one
// part, and a number after "latency" sets how many students join (default 60).
// All clients share this one process: past a few students their own parsing of
// the pages, which in a classroom runs on each student's machine, adds to the
// later receivers' latency; the server's CPU time per page does not depend on it.

#include "bench_table.h"
#include "event_loop_wait.h"
#include "http_client.h"
#include "process_status.h"
#include "random_pen_strokes.h"
#include "support/test_server.h"
#include "tcp_relay.h"

#include "core/detached_task.h"
#include "core/network/room_ws_client.h"
#include "wire/json/json_read.h"
#include "wire/strokes/stroke_record.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStrokes = 200;
constexpr int kPointsPerStroke = 100; // about 1 MB of JSON per page
constexpr int kDefaultLatencyStudents = 60;
constexpr auto kLatencyInterval = std::chrono::milliseconds(500);
constexpr auto kLatencyRun = std::chrono::seconds(30);
constexpr int kSlowStudents = 10;
constexpr auto kSlowInterval = std::chrono::milliseconds(200);
constexpr auto kSlowRun = std::chrono::seconds(60);
constexpr auto kSampleInterval = std::chrono::seconds(5);
// The first pages of a run meet cold caches, fresh connections and first allocations; their latency is reported apart.
constexpr qint64 kWarmUpPages = 4;

// A process's resident and peak resident memory in MB.
std::pair<double, double> residentMegabytes(qint64 pid)
{
    return {statusMegabytes(pid, "VmRSS"), statusMegabytes(pid, "VmHWM")};
}

QByteArray lecturePayload(const QByteArray &strokes)
{
    return R"({"page_index":0,"strokes":)" + strokes + '}';
}

QString lectureFrame(const QByteArray &strokes)
{
    return QString::fromUtf8(R"({"type":"wb_snapshot","payload":)" + lecturePayload(strokes) + '}');
}

// A page of the teacher's pen strokes (no author: the server stamps the writer's).
QByteArray lecturePage()
{
    std::vector<StrokeRecord> records;
    for (PaintContentPtr &element : randomPenStrokes(kStrokes, kPointsPerStroke, QSize(1920, 1080), 7))
        records.push_back(StrokeRecord::fromElement(std::move(element)));
    return StrokeList(std::move(records)).toJson();
}

// The revision of a "wb_snapshot" frame, read without parsing the strokes; -1 for other frames.
qint64 snapshotRevision(const QString &text)
{
    static const QString kType = QStringLiteral(R"({"type":"wb_snapshot")");
    static const QString kRevision = QStringLiteral(R"("revision":)");
    if (!text.startsWith(kType))
        return -1;
    const qsizetype at = text.indexOf(kRevision);
    if (at < 0)
        return -1;
    const qsizetype start = at + kRevision.size();
    qsizetype end = start;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    return QStringView(text).mid(start, end - start).toLongLong();
}

// Member-to-member latencies in ms: of the warm-up pages and of those after.
struct Latencies
{
    std::vector<double> warmUp;
    std::vector<double> steady;

    void add(qint64 revision, double ms) { (revision <= kWarmUpPages ? warmUp : steady).push_back(ms); }
    void sort()
    {
        std::sort(warmUp.begin(), warmUp.end());
        std::sort(steady.begin(), steady.end());
    }
    std::size_t size() const { return warmUp.size() + steady.size(); }
};

// What one student has received of the lecture pages.
struct Receipts
{
    qint64 lastRevision = 0;
    int snapshots = 0;
};

// One member's raw channel, optionally behind a relay that can stop reading.
struct Member
{
    std::unique_ptr<TcpRelay> relay;
    QWebSocket socket;
    Receipts receipts;
};

// One member's channel as the classroom client holds it.
struct ClientMember
{
    QString clientId;
    std::unique_ptr<RoomWsClient> client;
    EventStream<WsEnvelope>::Subscription subscription;
    Receipts receipts;
};

// Where a member's channel is and who it claims to be.
struct Credentials
{
    QString path;
    QString clientId;
};

// A room on the server with its teacher's channel, and joins of students.
class Room
{
public:
    explicit Room(TestServer &server)
        : m_server(server)
    {
        const json::ObjectReader created(m_parser.parseObject(m_http.post(api("/rooms"), "{}").body));
        m_code = created.requiredText("code");
        m_teacher = Credentials{created.requiredText("ws_url"), QStringLiteral("bench-teacher")};
    }

    const Credentials &teacher() const { return m_teacher; }

    std::optional<Credentials> joinStudent()
    {
        const HttpAnswer answer = m_http.post(api("/rooms/") + m_code + QStringLiteral("/join"),
                                              R"({"role":"student","display_name":"学生"})");
        if (answer.status != 200)
            return std::nullopt;
        const json::ObjectReader body(m_parser.parseObject(answer.body));
        return Credentials{body.requiredText("ws_url"), body.requiredText("client_id")};
    }

    // A raw channel (through the member's relay when it has one), open once "room_joined" has come.
    bool open(Member &member, const Credentials &credentials, const char *role)
    {
        QUrl url(wsOrigin(member.relay ? member.relay->origin() : m_server.origin()) + credentials.path);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), credentials.clientId);
        query.addQueryItem(QStringLiteral("role"), QLatin1String(role));
        url.setQuery(query);
        bool joined = false;
        const QMetaObject::Connection watch = QObject::connect(
            &member.socket, &QWebSocket::textMessageReceived, [&joined](const QString &text) {
                joined = joined || text.startsWith(QLatin1String(R"({"type":"room_joined")"));
            });
        member.socket.open(url);
        const bool ok = waitUntil([&] { return joined; });
        QObject::disconnect(watch);
        return ok;
    }

    // The classroom client's channel, open once "room_joined" has come.
    bool open(ClientMember &member, const Credentials &credentials, WhiteboardRole role)
    {
        member.clientId = credentials.clientId;
        member.client = std::make_unique<RoomWsClient>(credentials.clientId, role,
                                                       wsOrigin(m_server.origin()) + credentials.path);
        bool joined = false;
        const auto watch = member.client->messages().subscribe([&joined](const WsEnvelope &envelope) {
            joined = joined || envelope.type() == QLatin1String("room_joined");
        });
        startDetached(member.client->connect());
        return waitUntil([&] { return joined; });
    }

private:
    QString api(const char *path) const { return m_server.apiBaseUrl() + QLatin1String(path); }

    static QString wsOrigin(QString httpOrigin) { return httpOrigin.replace(0, 4, QStringLiteral("ws")); }

    TestServer &m_server;
    HttpClient m_http;
    json::DocumentParser m_parser;
    QString m_code;
    Credentials m_teacher;
};

double percentile(const std::vector<double> &sorted, double p)
{
    return sorted.empty() ? 0 : sorted[std::size_t(p * double(sorted.size() - 1))];
}

double maximum(const std::vector<double> &sorted)
{
    return sorted.empty() ? 0 : sorted.back();
}

void printLatencies(const Latencies &latencies)
{
    std::printf("  member-to-member latency: p50 %.1f ms, p99 %.1f ms, max %.1f ms after the first %lld pages;"
                " max %.1f ms over those\n",
                percentile(latencies.steady, 0.5), percentile(latencies.steady, 0.99), maximum(latencies.steady),
                static_cast<long long>(kWarmUpPages), maximum(latencies.warmUp));
}

// Sends the page every interval for the span, noting each revision's send time (index = revision).
void sendPages(const std::function<void()> &send, Clock::duration interval, Clock::duration span,
               std::vector<Clock::time_point> &sentAt, const std::function<void()> &onTick = {})
{
    sentAt.assign(1, Clock::now()); // revision 0 is never sent
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
    QObject::connect(&timer, &QTimer::timeout, [&] {
        sentAt.push_back(Clock::now());
        send();
        if (onTick)
            onTick();
    });
    timer.start();
    runFor(std::chrono::duration_cast<std::chrono::milliseconds>(span));
}

// Notes a received revision and its latency against the teacher's send.
void noteReceipt(Receipts &receipts, qint64 revision, const std::vector<Clock::time_point> &sentAt,
                 Latencies &latencies)
{
    ++receipts.snapshots;
    receipts.lastRevision = revision;
    if (revision < qint64(sentAt.size()))
        latencies.add(revision,
                      std::chrono::duration<double, std::milli>(Clock::now() - sentAt[std::size_t(revision)]).count());
}

// Times each raw channel's receipt of each revision against its send.
void timeReceipts(Member &student, const std::vector<Clock::time_point> &sentAt, Latencies &latencies)
{
    QObject::connect(&student.socket, &QWebSocket::textMessageReceived,
                     [&student, &sentAt, &latencies](const QString &text) {
                         const qint64 revision = snapshotRevision(text);
                         if (revision > 0)
                             noteReceipt(student.receipts, revision, sentAt, latencies);
                     });
}

// The same for a classroom client: the receipt is the envelope the client publishes.
void timeReceipts(ClientMember &student, const std::vector<Clock::time_point> &sentAt, Latencies &latencies)
{
    student.subscription = student.client->messages().subscribe(
        [&student, &sentAt, &latencies](const WsEnvelope &envelope) {
            if (envelope.type() != QLatin1String("wb_snapshot"))
                return;
            const qint64 revision = json::ObjectReader(envelope.payloadObject()).integer("revision", 0);
            if (revision > 0)
                noteReceipt(student.receipts, revision, sentAt, latencies);
        });
}

// The students drawing on their answer boards during a lecture: each sends
// its page with one more pen stroke every interval, the students spread
// evenly over it, and the teacher's receipt of each page is timed against
// its send.
class AnswerTraffic
{
public:
    AnswerTraffic(const std::vector<std::unique_ptr<ClientMember>> &students, ClientMember &teacher)
        : m_students(students)
        , m_sentAt(students.size())
    {
        const qsizetype maxStrokes = qsizetype(kLatencyRun / kLatencyInterval) + 1;
        for (const PaintContentPtr &element :
             randomPenStrokes(int(maxStrokes), kPointsPerStroke, QSize(1920, 1080), 11))
            m_strokes.append(StrokeRecord::fromElement(element).toJson());
        for (std::size_t i = 0; i < students.size(); ++i)
            m_indexOf.insert(students[i]->clientId, i);
        m_receipts = teacher.client->messages().subscribe([this](const WsEnvelope &envelope) { received(envelope); });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kLatencyInterval)
                            / std::max<std::size_t>(students.size(), 1));
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sendNext(); });
    }

    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    std::size_t sent() const { return m_sent; }
    bool allReceived() const { return m_received >= m_sent; }
    Latencies &latencies() { return m_latencies; }

private:
    void sendNext()
    {
        const std::size_t student = m_sent++ % m_students.size();
        std::vector<Clock::time_point> &sentAt = m_sentAt[student];
        if (sentAt.empty())
            sentAt.push_back(Clock::now()); // revision 0 is never sent
        const qsizetype strokes = std::min(qsizetype(sentAt.size()), m_strokes.size());
        ClientMember &member = *m_students[student];
        const QByteArray payload = R"({"student_client_id":")" + member.clientId.toUtf8()
            + R"(","page_index":0,"strokes":[)" + m_strokes.first(strokes).join(',') + "]}";
        sentAt.push_back(Clock::now());
        member.client->sendPayloadText(QStringLiteral("student_wb_snapshot"), payload);
    }

    void received(const WsEnvelope &envelope)
    {
        if (envelope.type() != QLatin1String("student_wb_snapshot"))
            return;
        const json::ObjectReader payload(envelope.payloadObject());
        const auto student = m_indexOf.constFind(payload.text("student_client_id"));
        const qint64 revision = payload.integer("revision", 0);
        if (student == m_indexOf.cend() || revision <= 0)
            return;
        ++m_received;
        const std::vector<Clock::time_point> &sentAt = m_sentAt[*student];
        if (revision < qint64(sentAt.size()))
            m_latencies.add(
                revision,
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt[std::size_t(revision)]).count());
    }

    const std::vector<std::unique_ptr<ClientMember>> &m_students;
    QByteArrayList m_strokes; // one record each
    QHash<QString, std::size_t> m_indexOf;
    std::vector<std::vector<Clock::time_point>> m_sentAt; // per student, index = revision
    std::size_t m_sent = 0;
    std::size_t m_received = 0;
    Latencies m_latencies;
    EventStream<WsEnvelope>::Subscription m_receipts;
    QTimer m_timer;
};

int latencyRun(const QByteArray &page, int studentCount)
{
    TestServer server;
    if (!server.start())
        return 1;
    Room room(server);
    ClientMember teacher;
    std::vector<std::unique_ptr<ClientMember>> students;
    if (!room.open(teacher, room.teacher(), WhiteboardRole::teacher))
        return 1;
    for (int i = 0; i < studentCount; ++i) {
        students.push_back(std::make_unique<ClientMember>());
        const std::optional<Credentials> joined = room.joinStudent();
        if (!joined || !room.open(*students.back(), *joined, WhiteboardRole::student))
            return 1;
    }
    const auto [rssBefore, peakBefore] = residentMegabytes(server.processId());

    std::vector<Clock::time_point> sentAt;
    Latencies latencies;
    for (auto &student : students)
        timeReceipts(*student, sentAt, latencies);
    AnswerTraffic answers(students, teacher);
    const QByteArray payload = lecturePayload(page);
    const QString snapshot = QStringLiteral("wb_snapshot");
    const double serverCpuBefore = cpuMilliseconds(server.processId());
    const double ownCpuBefore = cpuMilliseconds(QCoreApplication::applicationPid());
    const auto start = Clock::now();
    answers.start();
    sendPages([&] { teacher.client->sendPayloadText(snapshot, payload); }, kLatencyInterval, kLatencyRun, sentAt);
    answers.stop();
    const qint64 last = qint64(sentAt.size()) - 1;
    const bool drained = waitUntil([&] {
        return answers.allReceived() && std::all_of(students.begin(), students.end(), [&](const auto &s) {
                   return s->receipts.lastRevision >= last;
               });
    });
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double serverCpu = cpuMilliseconds(server.processId()) - serverCpuBefore;
    const double ownCpu = cpuMilliseconds(QCoreApplication::applicationPid()) - ownCpuBefore;
    const auto [rss, peak] = residentMegabytes(server.processId());

    latencies.sort();
    std::printf(
        "Latency run: teacher + %d students, %lld pages at %lld ms intervals; %zu receipts of %lld expected%s\n",
        studentCount, static_cast<long long>(last), static_cast<long long>(kLatencyInterval.count()), latencies.size(),
        static_cast<long long>(last * studentCount), drained ? "" : " (not drained)");
    printLatencies(latencies);
    Latencies &answerLatencies = answers.latencies();
    answerLatencies.sort();
    std::printf("  meanwhile each student drew a stroke on its answer board every %lld ms: %zu answer pages sent\n",
                static_cast<long long>(kLatencyInterval.count()), answers.sent());
    printLatencies(answerLatencies);
    std::printf("  CPU over the run: server %.1f %% of one core (%.1f ms per page), clients %.1f %%\n",
                100.0 * serverCpu / wallMs, serverCpu / double(std::max<qint64>(last, 1)), 100.0 * ownCpu / wallMs);
    std::printf("  server resident memory: %.1f MB after joins, %.1f MB after the run (peak %.1f MB)\n", rssBefore, rss,
                std::max(peakBefore, peak));

    const std::string crowd = std::to_string(studentCount) + " students";
    const auto latencyRow = [&](const std::string &figure, const Latencies &measured) {
        const double p99 = percentile(measured.steady, 0.99);
        printTableRow({figure, "p99 " + format(p99, 1, "ms"),
                       "p50 " + format(percentile(measured.steady, 0.5), 1, "ms"), "p99 under 50 ms",
                       drained && p99 < 50.0});
    };
    latencyRow("room server: the teacher's lecture page, twice a second, to " + crowd, latencies);
    latencyRow("room server: " + crowd + "' answer pages, a stroke each every 0.5 s, to the teacher", answerLatencies);
    printTableRow({"room server: CPU during that lesson", format(100.0 * serverCpu / wallMs, 1, "% of a core"),
                   "clients in this process " + format(100.0 * ownCpu / wallMs, 1, "%"), "", std::nullopt});
    printTableRow({"room server: resident memory after that lesson", format(rss, 1, "MB"),
                   "after the joins " + format(rssBefore, 1, "MB"), "", std::nullopt});
    return drained ? 0 : 1;
}

int slowReaderRun(const QByteArray &page)
{
    TestServer server;
    if (!server.start())
        return 1;
    Room room(server);
    Member teacher;
    Member reader;
    std::vector<std::unique_ptr<Member>> stalled;
    const std::optional<Credentials> readerJoined = room.joinStudent();
    if (!room.open(teacher, room.teacher(), "teacher") || !readerJoined || !room.open(reader, *readerJoined, "student"))
        return 1;
    for (int i = 0; i < kSlowStudents; ++i) {
        auto student = std::make_unique<Member>();
        student->relay = std::make_unique<TcpRelay>(QStringLiteral("127.0.0.1"), server.port());
        const std::optional<Credentials> joined = room.joinStudent();
        if (!joined || !room.open(*student, *joined, "student"))
            return 1;
        student->relay->pause();
        stalled.push_back(std::move(student));
    }

    std::vector<Clock::time_point> sentAt;
    Latencies latencies;
    timeReceipts(reader, sentAt, latencies);
    const auto start = Clock::now();
    auto nextSample = start;
    std::printf("Slow-reader run: %d students stop reading, %.0f KB pages every %lld ms for %lld s\n", kSlowStudents,
                double(lectureFrame(page).toUtf8().size()) / 1024.0, static_cast<long long>(kSlowInterval.count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kSlowRun).count()));
    const auto sample = [&] {
        if (Clock::now() < nextSample)
            return;
        nextSample += kSampleInterval;
        const auto [rss, peak] = residentMegabytes(server.processId());
        std::printf(
            "  t=%3lld s  server RSS %.1f MB (peak %.1f MB)\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count()), rss,
            peak);
        std::fflush(stdout);
    };
    const QString frame = lectureFrame(page);
    sendPages([&] { teacher.socket.sendTextMessage(frame); }, kSlowInterval, kSlowRun, sentAt, sample);
    const auto stoppedAt = Clock::now();
    const qint64 last = qint64(sentAt.size()) - 1;
    const bool drained = waitUntil([&] { return reader.receipts.lastRevision >= last; }, std::chrono::seconds(120));
    const double drainSeconds = std::chrono::duration<double>(Clock::now() - stoppedAt).count();
    const auto [rss, peak] = residentMegabytes(server.processId());
    const auto closed = std::count_if(stalled.begin(), stalled.end(), [](const auto &s) {
        return s->socket.state() != QAbstractSocket::ConnectedState;
    });

    latencies.sort();
    std::printf("  after the run: server RSS %.1f MB (peak %.1f MB); %lld of %d stalled students disconnected\n", rss,
                peak, static_cast<long long>(closed), kSlowStudents);
    std::printf("  reading student: %d of %lld pages, last %.1f s after the teacher stopped%s; latency p50 %.1f ms, "
                "p99 %.1f ms, max %.1f ms (after the first %lld pages)\n",
                reader.receipts.snapshots, static_cast<long long>(last), drainSeconds, drained ? "" : " (not drained)",
                percentile(latencies.steady, 0.5), percentile(latencies.steady, 0.99), maximum(latencies.steady),
                static_cast<long long>(kWarmUpPages));
    return drained ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QByteArray page = lecturePage();
    std::printf("Lecture page: %d strokes x %d points, %.1f KB of JSON\n", kStrokes, kPointsPerStroke,
                double(page.size()) / 1024.0);
    int failures = 0;
    if (only.isEmpty() || only == QLatin1String("latency"))
        failures += latencyRun(page, argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultLatencyStudents);
    if (only.isEmpty() || only == QLatin1String("slow"))
        failures += slowReaderRun(page);
    return failures == 0 ? 0 : 1;
}
