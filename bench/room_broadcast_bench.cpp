// sorvaly-server under a lecture: a real server process, the teacher and its
// students as WebSocket clients over loopback.
//
// 1. Latency: the teacher, a RoomWsClient as in the classroom, sends its
//    lecture page of 200 pen strokes twice a second; 60 students, held in
//    student-host child processes of five each (in a classroom every student
//    reads on its own machine), each draw a stroke on their answer boards
//    twice a second (their page with one more stroke). Each student's receipt
//    of each lecture revision and the teacher's receipt of each student's
//    answer pages are timed against the send on the machine's one steady
//    clock (member-to-member latency); the server's resident memory and CPU
//    time are read from /proc.
// 2. Slow readers: the teacher, one reading student and 10 students that stop
//    reading (a relay in front of each stops taking the server's bytes); the
//    teacher sends the same page five times a second for 60 s. Prints the
//    server's resident memory over time and what the reading student got.
//
// Run by scripts/bench.sh; "latency" or "slow" as the first argument runs one
// part, and a number after "latency" sets how many students join (default 60).

#include "bench_table.h"
#include "event_loop_wait.h"
#include "http_client.h"
#include "process_status.h"
#include "random_pen_strokes.h"
#include "support/test_server.h"
#include "tcp_relay.h"

#include "core/config/app_config.h"
#include "core/detached_task.h"
#include "core/network/room_ws_client.h"
#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/ws_envelope.h"
#include "wire/strokes/stroke_record.h"
#include "wire/util/large_buffer_reuse.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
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
constexpr int kStudentsPerHost = 5;
constexpr auto kLatencyInterval = std::chrono::milliseconds(500);
constexpr auto kLatencyRun = std::chrono::seconds(30);
constexpr auto kQuietAfterLesson = std::chrono::seconds(2);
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

    void note(qint64 revision)
    {
        ++snapshots;
        lastRevision = revision;
    }
};

// One member's raw channel, optionally behind a relay that can stop reading.
struct Member
{
    std::unique_ptr<TcpRelay> relay;
    QWebSocket socket;
    QString clientId;
    Receipts receipts;
};

// Where a member's channel is and who it claims to be.
struct Credentials
{
    QString path;
    QString clientId;
};

// Opens a member's raw channel; true once "room_joined" has come.
bool openChannel(Member &member, const QString &origin, const Credentials &credentials, const char *role)
{
    member.clientId = credentials.clientId;
    QUrl url(AppConfig::wsUrlFromPath(origin, credentials.path));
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
        return openChannel(member, member.relay ? member.relay->origin() : origin(), credentials, role);
    }

    // The classroom client's channel once "room_joined" has come, else null.
    std::unique_ptr<RoomWsClient> openClient(const Credentials &credentials, WhiteboardRole role)
    {
        auto client = std::make_unique<RoomWsClient>(credentials.clientId, role,
                                                     AppConfig::wsUrlFromPath(origin(), credentials.path));
        bool joined = false;
        const auto watch = client->messages().subscribe([&joined](const WsEnvelope &envelope) {
            joined = joined || envelope.type() == QLatin1String("room_joined");
        });
        startDetached(client->connect());
        return waitUntil([&] { return joined; }) ? std::move(client) : nullptr;
    }

    QString origin() const { return m_server.origin(); }

private:
    QString api(const char *path) const { return m_server.apiBaseUrl() + QLatin1String(path); }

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
    receipts.note(revision);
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

// A steady-clock instant in nanoseconds: one clock for every process on the machine (CLOCK_MONOTONIC).
qint64 nanosOf(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

double millisBetween(qint64 fromNanos, qint64 toNanos)
{
    return double(toNanos - fromNanos) / 1e6;
}

// The students of one student host: they read the lecture pages and draw on
// their answer boards, each sending its page with one more pen stroke once an
// interval on average, in turns. A turn lasts from half to one and a half
// times its share of the interval, at random, as nobody draws like a clock:
// turns of a fixed length keep every host's pages at the same moments
// relative to the teacher's, in bursts of one page a host, which then meet
// the same lecture pages all through the run. The host notes each lecture
// receipt and each answer send, with its steady-clock time.
class HostedStudents
{
public:
    explicit HostedStudents(std::vector<std::unique_ptr<Member>> students)
        : m_students(std::move(students))
        , m_sent(m_students.size())
    {
        const qsizetype maxStrokes = qsizetype(kLatencyRun / kLatencyInterval) + 1;
        for (const PaintContentPtr &element :
             randomPenStrokes(int(maxStrokes), kPointsPerStroke, QSize(1920, 1080), 11))
            m_strokes.append(StrokeRecord::fromElement(element).toJson());
        for (std::size_t i = 0; i < m_students.size(); ++i) {
            Member &student = *m_students[i];
            QObject::connect(&student.socket, &QWebSocket::textMessageReceived, [this, &student](const QString &text) {
                const qint64 revision = snapshotRevision(text);
                if (revision <= 0)
                    return;
                student.receipts.note(revision);
                m_lectureReceipts.push_back({revision, nanosOf(Clock::now())});
            });
        }
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            sendNext();
            m_timer.start(nextTurn());
        });
    }

    void startDrawing() { m_timer.start(nextTurn()); }
    void stopDrawing() { m_timer.stop(); }
    // Whether every answer page sent has left for the server: the host exits once it has reported.
    bool allSent() const
    {
        return std::all_of(m_students.begin(), m_students.end(),
                           [](const auto &s) { return s->socket.bytesToWrite() == 0; });
    }
    bool allReceived(qint64 revision) const
    {
        return std::all_of(m_students.begin(), m_students.end(),
                           [revision](const auto &s) { return s->receipts.lastRevision >= revision; });
    }

    // One line a receipt or send: "lecture REVISION NANOS", "answer CLIENT_ID REVISION NANOS".
    void report() const
    {
        for (const auto &[revision, at] : m_lectureReceipts)
            std::printf("lecture %lld %lld\n", static_cast<long long>(revision), static_cast<long long>(at));
        for (std::size_t i = 0; i < m_students.size(); ++i) {
            const QByteArray id = m_students[i]->clientId.toUtf8();
            for (std::size_t revision = 1; revision < m_sent[i].size() + 1; ++revision)
                std::printf("answer %s %zu %lld\n", id.constData(), revision,
                            static_cast<long long>(m_sent[i][revision - 1]));
        }
        std::fflush(stdout);
    }

private:
    std::chrono::milliseconds nextTurn() const
    {
        const auto share = std::chrono::duration_cast<std::chrono::milliseconds>(kLatencyInterval)
            / std::max<std::size_t>(m_students.size(), 1);
        return std::chrono::milliseconds(
            qRound64(double(share.count()) * (0.5 + QRandomGenerator::global()->generateDouble())));
    }

    void sendNext()
    {
        const std::size_t student = m_next++ % m_students.size();
        std::vector<qint64> &sent = m_sent[student]; // revision n at index n - 1
        const qsizetype strokes = std::min(qsizetype(sent.size()) + 1, m_strokes.size());
        Member &member = *m_students[student];
        const QByteArray payload = R"({"student_client_id":")" + member.clientId.toUtf8()
            + R"(","page_index":0,"strokes":[)" + m_strokes.first(strokes).join(',') + "]}";
        sent.push_back(nanosOf(Clock::now()));
        member.socket.sendTextMessage(QString::fromUtf8(WsEnvelope::toJson(
            QStringLiteral("student_wb_snapshot"), json::bytesView(payload), QDateTime::currentMSecsSinceEpoch())));
        member.socket.flush(); // as the classroom client sends
    }

    std::vector<std::unique_ptr<Member>> m_students;
    QByteArrayList m_strokes; // one record each
    std::vector<std::vector<qint64>> m_sent;
    std::size_t m_next = 0;
    std::vector<std::pair<qint64, qint64>> m_lectureReceipts; // revision, nanos
    QTimer m_timer;
};

// A student host: a process of its own holding some of the students, as in a
// classroom each student reads on its own machine; in one process, a
// student's handling of the page would delay the receipt of the next. Opens
// their channels, prints "ready", then follows its commands on standard
// input, a line each: "start" (the students begin drawing) and "stop LAST"
// (they stop; once each has received lecture revision LAST, or after the
// wait's limit, the host reports and exits).
int studentHostMain(const QStringList &arguments)
{
    // arguments: ORIGIN then PATH CLIENT_ID pairs
    std::vector<std::unique_ptr<Member>> students;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        auto student = std::make_unique<Member>();
        if (!openChannel(*student, arguments.first(), Credentials{arguments[i], arguments[i + 1]}, "student"))
            return 1;
        students.push_back(std::move(student));
    }
    HostedStudents hosted(std::move(students));
    std::printf("ready\n");
    std::fflush(stdout);

    QFile commands;
    if (!commands.open(stdin, QIODevice::ReadOnly))
        return 1;
    QSocketNotifier readable(0, QSocketNotifier::Read);
    std::optional<qint64> last;
    bool ended = false;
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        do {
            const QByteArray line = commands.readLine();
            if (line.isEmpty()) {
                ended = true; // the parent went away
            } else if (line.trimmed() == "start") {
                hosted.startDrawing();
            } else if (line.startsWith("stop ")) {
                hosted.stopDrawing();
                last = line.mid(5).trimmed().toLongLong();
            }
        } while (!ended && commands.canReadLine());
    });
    const bool drained = waitUntil([&] { return ended || (last && hosted.allReceived(*last) && hosted.allSent()); },
                                   kLatencyRun + std::chrono::seconds(120));
    hosted.report();
    std::printf("drained %d\n", drained && !ended ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

// The student hosts of a latency run, as child processes of this one.
class StudentHosts
{
public:
    // Starts a host for every group of students and waits until each has opened its channels.
    bool start(const QString &origin, const std::vector<Credentials> &students, int perHost)
    {
        for (std::size_t first = 0; first < students.size(); first += std::size_t(perHost)) {
            QStringList arguments{QStringLiteral("student-host"), origin};
            for (std::size_t i = first; i < std::min(students.size(), first + std::size_t(perHost)); ++i)
                arguments << students[i].path << students[i].clientId;
            auto host = std::make_unique<QProcess>();
            host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            host->start(QCoreApplication::applicationFilePath(), arguments);
            m_hosts.push_back(std::move(host));
        }
        return std::all_of(m_hosts.begin(), m_hosts.end(), [](const auto &host) {
            return waitUntil([&] { return host->canReadLine(); }) && host->readLine().trimmed() == "ready";
        });
    }

    void command(const QByteArray &line)
    {
        for (const auto &host : m_hosts)
            host->write(line + '\n');
    }

    // After "stop": waits for every host's report. Lecture latencies against
    // the teacher's sends; answer sends by (client id, revision).
    bool collect(const std::vector<Clock::time_point> &lectureSentAt, Latencies &lecture,
                 QHash<QPair<QString, qint64>, qint64> &answersSent)
    {
        bool drained = true;
        for (const auto &host : m_hosts) {
            if (!waitUntil([&] { return host->state() == QProcess::NotRunning; },
                           kLatencyRun + std::chrono::seconds(150)))
                return false;
            for (const QByteArray &line : host->readAllStandardOutput().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() == 3 && fields[0] == "lecture") {
                    const qint64 revision = fields[1].toLongLong();
                    if (revision > 0 && revision < qint64(lectureSentAt.size()))
                        lecture.add(
                            revision,
                            millisBetween(nanosOf(lectureSentAt[std::size_t(revision)]), fields[2].toLongLong()));
                } else if (fields.size() == 4 && fields[0] == "answer") {
                    answersSent.insert({QString::fromUtf8(fields[1]), fields[2].toLongLong()}, fields[3].toLongLong());
                } else if (fields.size() == 2 && fields[0] == "drained") {
                    drained = drained && fields[1] == "1";
                }
            }
        }
        return drained;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_hosts;
};

int latencyRun(const QByteArray &page, int studentCount)
{
    TestServer server;
    if (!server.start())
        return 1;
    Room room(server);
    const std::unique_ptr<RoomWsClient> teacher = room.openClient(room.teacher(), WhiteboardRole::teacher);
    if (!teacher)
        return 1;
    std::vector<Credentials> joined;
    for (int i = 0; i < studentCount; ++i) {
        const std::optional<Credentials> student = room.joinStudent();
        if (!student)
            return 1;
        joined.push_back(*student);
    }
    StudentHosts hosts;
    if (!hosts.start(room.origin(), joined, kStudentsPerHost))
        return 1;
    const auto [rssBefore, peakBefore] = residentMegabytes(server.processId());

    // The teacher's receipt of each answer page, by (client id, revision).
    QHash<QPair<QString, qint64>, qint64> answersReceived;
    const auto answerReceipts = teacher->messages().subscribe([&](const WsEnvelope &envelope) {
        if (envelope.type() != QLatin1String("student_wb_snapshot"))
            return;
        const json::ObjectReader payload(envelope.payloadObject());
        const qint64 revision = payload.integer("revision", 0);
        if (revision > 0)
            answersReceived.insert({payload.text("student_client_id"), revision}, nanosOf(Clock::now()));
    });
    const QByteArray payload = lecturePayload(page);
    const QString snapshot = QStringLiteral("wb_snapshot");
    std::vector<Clock::time_point> sentAt;
    const double serverCpuBefore = cpuMilliseconds(server.processId());
    const auto start = Clock::now();
    hosts.command("start");
    sendPages([&] { teacher->sendPayloadText(snapshot, payload); }, kLatencyInterval, kLatencyRun, sentAt);
    const qint64 last = qint64(sentAt.size()) - 1;
    hosts.command("stop " + QByteArray::number(last));
    Latencies latencies;
    QHash<QPair<QString, qint64>, qint64> answersSent;
    const bool lectureDrained = hosts.collect(sentAt, latencies, answersSent);
    // Every student's last page reaches the teacher; earlier ones may have been superseded on the way (latest wins).
    QHash<QString, qint64> lastAnswerSent;
    for (auto sent = answersSent.keyBegin(); sent != answersSent.keyEnd(); ++sent)
        lastAnswerSent[sent->first] = std::max(lastAnswerSent.value(sent->first), sent->second);
    const bool answersDrained = waitUntil([&] {
        return std::all_of(lastAnswerSent.keyValueBegin(), lastAnswerSent.keyValueEnd(), [&](const auto &last) {
            return answersReceived.contains({last.first, last.second});
        });
    });
    const bool drained = lectureDrained && answersDrained;
    if (!lectureDrained)
        std::printf("  not every student received the last lecture page\n");
    for (auto student = lastAnswerSent.cbegin(); !answersDrained && student != lastAnswerSent.cend(); ++student) {
        qint64 received = 0;
        for (auto receipt = answersReceived.keyBegin(); receipt != answersReceived.keyEnd(); ++receipt) {
            if (receipt->first == student.key())
                received = std::max(received, receipt->second);
        }
        if (received != student.value())
            std::printf("  the teacher received answer revision %lld of %s, which sent %lld\n",
                        static_cast<long long>(received), qPrintable(student.key()),
                        static_cast<long long>(student.value()));
    }
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double serverCpu = cpuMilliseconds(server.processId()) - serverCpuBefore;
    const auto [rss, peak] = residentMegabytes(server.processId());
    // The server returns its free heap pages once the traffic pauses.
    runFor(kQuietAfterLesson);
    const double rssQuiet = residentMegabytes(server.processId()).first;
    Latencies answerLatencies;
    for (auto sent = answersSent.cbegin(); sent != answersSent.cend(); ++sent) {
        const auto received = answersReceived.constFind(sent.key());
        if (received != answersReceived.cend())
            answerLatencies.add(sent.key().second, millisBetween(sent.value(), *received));
    }

    latencies.sort();
    answerLatencies.sort();
    std::printf("Latency run: teacher + %d students in %d processes, %lld pages at %lld ms intervals; %zu receipts of "
                "%lld expected%s\n",
                studentCount, (studentCount + kStudentsPerHost - 1) / kStudentsPerHost, static_cast<long long>(last),
                static_cast<long long>(kLatencyInterval.count()), latencies.size(),
                static_cast<long long>(last * studentCount), drained ? "" : " (not drained)");
    printLatencies(latencies);
    std::printf("  meanwhile each student drew a stroke on its answer board every %lld ms: %lld answer pages sent\n",
                static_cast<long long>(kLatencyInterval.count()), static_cast<long long>(answersSent.size()));
    printLatencies(answerLatencies);
    std::printf("  server CPU over the run: %.1f %% of one core (%.1f ms per lecture page)\n",
                100.0 * serverCpu / wallMs, serverCpu / double(std::max<qint64>(last, 1)));
    std::printf("  server resident memory: %.1f MB after joins, %.1f MB after the run (peak %.1f MB), %.1f MB %lld s "
                "later\n",
                rssBefore, rss, std::max(peakBefore, peak), rssQuiet,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kQuietAfterLesson).count()));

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
                   format(serverCpu / double(std::max<qint64>(last, 1)), 1, "ms per lecture page"), "", std::nullopt});
    printTableRow({"room server: resident memory at the end of that lesson, and 2 s later", format(rss, 1, "MB"),
                   format(rssQuiet, 1, "MB") + " 2 s later; " + format(rssBefore, 1, "MB") + " after the joins", "",
                   std::nullopt});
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
    // The teacher and the student hosts stand for the program, which does this too.
    keepLargeBuffersForReuse();
    QCoreApplication app(argc, argv);
    if (const QStringList arguments = app.arguments(); arguments.size() > 1 && arguments[1] == "student-host")
        return studentHostMain(arguments.mid(2));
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
