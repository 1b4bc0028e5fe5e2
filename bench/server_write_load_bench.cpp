// sorvaly-server under one student writing large answer pages, one at a time
// and then back to back: the server's CPU time per page, how long the writer
// waits for the answer (its own copy, or a refusal), the member-to-member
// latency of a small lecture page in another room meanwhile, and the server's
// peak resident memory.
//
// Usage: server_write_load_bench <path of sorvaly-server> [page megabytes ...]
// (default pages: 15 and 4 MB). Goals: another room's round trip stays under
// 200 ms; a page costs the server's event loop well under 100 ms.

#include "event_loop_wait.h"
#include "process_status.h"
#include "random_pen_strokes.h"
#include "support/test_database.h"
#include "wire/json/json_read.h"
#include "wire/records/ws_envelope.h"
#include "wire/strokes/stroke_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStrokesPerMegabyte = 200;
constexpr int kPointsPerStroke = 100;
constexpr int kPagesPerSize = 6;

QByteArray pageOfMegabytes(double megabytes, quint32 seed)
{
    std::vector<StrokeRecord> records;
    const int strokes = int(megabytes * kStrokesPerMegabyte);
    for (PaintContentPtr &element : randomPenStrokes(strokes, kPointsPerStroke, QSize(1920, 1080), seed))
        records.push_back(StrokeRecord::fromElement(std::move(element)));
    return StrokeList(std::move(records)).toJson();
}

// A member's channel that counts what arrives by type.
class Member : public QObject
{
public:
    Member(const QString &origin, const QString &path, const QString &clientId, const QString &role)
    {
        connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            json::DocumentParser parser(std::size_t(1) << 30);
            const WsEnvelope envelope = WsEnvelope::fromJson(parser.parseObject(text.toUtf8()));
            ++m_counts[envelope.type()];
            if (m_onMessage)
                m_onMessage(envelope);
        });
        m_socket.setMaxAllowedIncomingMessageSize(quint64(1) << 30);
        QUrl url(origin + path);
        url.setScheme(QStringLiteral("ws"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), clientId);
        query.addQueryItem(QStringLiteral("role"), role);
        url.setQuery(query);
        m_socket.open(url);
    }

    bool joined()
    {
        return waitUntil([this] { return m_counts.value(QStringLiteral("room_joined")) > 0; });
    }
    bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    void send(const QString &frame) { m_socket.sendTextMessage(frame); }
    void onMessage(std::function<void(const WsEnvelope &)> handler) { m_onMessage = std::move(handler); }

private:
    QWebSocket m_socket;
    QHash<QString, int> m_counts;
    std::function<void(const WsEnvelope &)> m_onMessage;
};

class Server
{
public:
    bool start(const QString &executable)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
                              m_dataDir.path()};
        if (m_database.isPostgres())
            arguments += {QStringLiteral("--database"), m_database.connection()};
        m_process.start(executable, arguments);
        if (!m_process.waitForReadyRead(30000))
            return false;
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("listening on "))
            return false;
        origin = QString::fromUtf8(line.mid(13));
        return true;
    }
    ~Server()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    qint64 pid() const { return m_process.processId(); }

    QByteArray post(const QString &path, const QByteArray &body)
    {
        QNetworkRequest request(QUrl(origin + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, body));
        waitUntil([&] { return reply->isFinished(); });
        return reply->readAll();
    }

    QString origin;

private:
    QTemporaryDir m_dataDir;
    TestDatabase m_database; // SQLite unless SORVALY_TEST_DATABASE names PostgreSQL
    QProcess m_process;
    QNetworkAccessManager m_network;
};

struct Room
{
    QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::unique_ptr<Member> teacher;
    QString studentId;
    QString studentPath;
    std::unique_ptr<Member> student;
};

// A room with its teacher connected and one student seated (connected when asked).
Room openRoom(Server &server, bool connectStudent)
{
    json::DocumentParser parser;
    Room room;
    const json::ObjectReader created(parser.parseObject(server.post(QStringLiteral("/api/v0/rooms"), "{}")));
    room.teacher = std::make_unique<Member>(server.origin, created.requiredText("ws_url"), room.teacherId,
                                            QStringLiteral("teacher"));
    const json::ObjectReader joined(
        parser.parseObject(server.post(QStringLiteral("/api/v0/rooms/%1/join").arg(created.requiredText("code")),
                                       R"({"role":"student","display_name":"学生"})")));
    room.studentId = joined.requiredText("client_id");
    room.studentPath = joined.requiredText("ws_url");
    room.teacher->joined();
    if (connectStudent) {
        room.student = std::make_unique<Member>(server.origin, room.studentPath, room.studentId,
                                                QStringLiteral("student"));
        room.student->joined();
    }
    return room;
}

// The writer's pages, from a thread of its own so that sending them costs the
// measuring thread nothing: one at a time, each after the server's answer
// (its own copy, a refusal, or closing a connection that sent more than any
// page may hold, after which the writer joins again), then all back to back.
void writePages(const QString &origin, const QString &path, const QString &clientId, const QString &frame,
                std::vector<double> &answerMs)
{
    int answers = 0;
    std::unique_ptr<Member> writer;
    const auto connectWriter = [&] {
        writer = std::make_unique<Member>(origin, path, clientId, QStringLiteral("student"));
        writer->onMessage([&](const WsEnvelope &envelope) {
            answers += envelope.type() == QLatin1String("student_wb_snapshot")
                || envelope.type() == QLatin1String("error");
        });
        return writer->joined();
    };
    // Waits for the answers to the pages sent so far; a closed connection answers all of them.
    const auto answered = [&](int expected) {
        const bool done = waitUntil([&] { return answers >= expected || writer->isClosed(); });
        if (done && writer->isClosed()) {
            answers = expected;
            return connectWriter();
        }
        return done;
    };
    if (!connectWriter())
        return;
    for (int page = 0; page < kPagesPerSize; ++page) {
        QElapsedTimer timer;
        timer.start();
        writer->send(frame);
        if (!answered(page + 1))
            return;
        answerMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    for (int page = 0; page < kPagesPerSize; ++page)
        writer->send(frame);
    answered(2 * kPagesPerSize);
}

QString answerFrame(const QString &studentId, const QByteArray &strokes)
{
    return QString::fromUtf8(R"({"type":"student_wb_snapshot","payload":{"student_client_id":")" + studentId.toUtf8()
                             + R"(","page_index":0,"strokes":)" + strokes + "}}");
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: server_write_load_bench <sorvaly-server> [page megabytes ...]\n");
        return 2;
    }
    std::vector<double> sizes;
    for (qsizetype i = 2; i < arguments.size(); ++i)
        sizes.push_back(arguments.at(i).toDouble());
    if (sizes.empty())
        sizes = {15, 4};

    Server server;
    if (!server.start(arguments.at(1))) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const Room writerRoom = openRoom(server, false);
    const Room otherRoom = openRoom(server, true);
    const QByteArray smallPage = pageOfMegabytes(0.05, 7);
    const QString lectureFrame = QString::fromUtf8(R"({"type":"wb_snapshot","payload":{"page_index":0,"strokes":)"
                                                   + smallPage + "}}");
    std::printf("idle server: %.1f MB resident\n", statusMegabytes(server.pid(), "VmRSS"));

    // Another room's lecture page every 100 ms while the writer writes. A reader that
    // falls behind gets only the newest revision of a page, so receipts are matched
    // to sends by revision.
    std::vector<double> latencyMs;
    QHash<qint64, Clock::time_point> sentAt;
    qint64 revision = 0;
    otherRoom.student->onMessage([&](const WsEnvelope &envelope) {
        if (envelope.type() != QLatin1String("wb_snapshot"))
            return;
        const json::Value *received = envelope.payload().member(QStringLiteral("revision"));
        const auto sent = sentAt.constFind(received ? received->toInteger().value_or(-1) : -1);
        if (sent != sentAt.cend())
            latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - *sent).count());
    });
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        sentAt.insert(++revision, Clock::now());
        otherRoom.teacher->send(lectureFrame);
    });

    for (const double megabytes : sizes) {
        const QString frame = answerFrame(writerRoom.studentId, pageOfMegabytes(megabytes, 1));
        std::vector<double> answerMs;
        latencyMs.clear();
        const double cpuBefore = cpuMilliseconds(server.pid());
        std::unique_ptr<QThread> writer(QThread::create(writePages, server.origin, writerRoom.studentPath,
                                                        writerRoom.studentId, frame, std::ref(answerMs)));
        writer->start();
        ticker.start();
        waitUntil([&] { return writer->isFinished(); }, std::chrono::seconds(600));
        ticker.stop();
        waitUntil([&] { return latencyMs.size() > 0; }, std::chrono::seconds(30));
        if (answerMs.size() != std::size_t(kPagesPerSize)) {
            std::fprintf(stderr, "no answer to a %.1f MB page\n", megabytes);
            return 1;
        }
        const double serverCpuPerPage = (cpuMilliseconds(server.pid()) - cpuBefore) / (2 * kPagesPerSize);
        std::printf("%5.1f MB pages: server CPU %.0f ms per page, answered after p50 %.0f ms, max %.0f ms; "
                    "other room meanwhile: %zu pages, p50 %.0f ms, p99 %.0f ms, max %.0f ms; "
                    "server peak %.0f MB\n",
                    megabytes, serverCpuPerPage, percentile(answerMs, 0.5), percentile(answerMs, 1.0), latencyMs.size(),
                    percentile(latencyMs, 0.5), percentile(latencyMs, 0.99), percentile(latencyMs, 1.0),
                    statusMegabytes(server.pid(), "VmHWM"));
    }
    return 0;
}
