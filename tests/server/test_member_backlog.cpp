#include "channel_client.h"
#include "http_client.h"
#include "pen_record.h"
#include "tcp_relay.h"

#include "app/classroom_server.h"
#include "support/test_database.h"
#include "wire/json/json_read.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

constexpr int kTooSlow = 4408;

// Frames of at most 64 KB; a member falling 256 KB behind is closed, and its
// closing may take a minute, so that a member reading again sees the close code.
server::ServerOptions serverOptions(const QString &dataDirectory, const TestDatabase &database)
{
    server::ServerOptions options;
    options.port = 0;
    options.dataDirectory = dataDirectory;
    options.database = database.connection();
    options.maxBodyBytes = 64 * 1024;
    options.maxMemberBacklogBytes = 256 * 1024;
    // The teacher writes far faster than a lesson would; no write may be refused for it.
    options.memberWriteBytesPerSecond = qint64(1) << 30;
    options.closingHandshakeTimeout = std::chrono::minutes(1);
    return options;
}

json::Value valueAt(const json::Value &object, const QString &key)
{
    const json::Value *value = object.member(key);
    return value ? *value : json::Value();
}

qint64 integerAt(const json::Value &object, const QString &key)
{
    return valueAt(object, key).toInteger().value_or(-1);
}

// A lecture snapshot of about 40 KB for the page.
QString pageFrame(int pageIndex)
{
    const QString record = penRecord(QString(4000, QLatin1Char('x')));
    QStringList records;
    for (int i = 0; i < 10; ++i)
        records.append(record);
    return QStringLiteral(R"({"type":"wb_snapshot","payload":{"page_index":%1,"strokes":[%2]}})")
        .arg(pageIndex)
        .arg(records.join(QLatin1Char(',')));
}

// What a member received of the lecture board, in order: "wb_snapshot 0 7", "wb_page_change 1".
QStringList boardEvents(const ChannelClient &client)
{
    QStringList events;
    for (const WsEnvelope &envelope : client.received()) {
        if (envelope.type() == QLatin1String("wb_snapshot"))
            events.append(QStringLiteral("wb_snapshot %1 %2")
                              .arg(integerAt(envelope.payload(), QStringLiteral("page_index")))
                              .arg(integerAt(envelope.payload(), QStringLiteral("revision"))));
        else if (envelope.type() == QLatin1String("wb_page_change"))
            events.append(
                QStringLiteral("wb_page_change %1").arg(integerAt(envelope.payload(), QStringLiteral("page_index"))));
    }
    return events;
}

bool isSubsequence(const QStringList &part, const QStringList &whole)
{
    qsizetype at = 0;
    for (const QString &item : whole) {
        if (at < part.size() && part.at(at) == item)
            ++at;
    }
    return at == part.size();
}

// A running server with a room whose teacher and one reading student are
// connected, and a second student connected through a relay that can stop reading.
class Room
{
public:
    Room()
        : server(serverOptions(m_dataDirectory.path(), m_database))
    {
    }

    bool start()
    {
        if (!server.start().isEmpty())
            return false;
        origin = server.listeningUrl();
        const json::ObjectReader created(
            m_parser.parseObject(http.post(origin + QStringLiteral("/api/v0/rooms"), "{}").body));
        const QString code = created.requiredText("code");
        const QString teacherPath = created.requiredText("ws_url");
        relay = std::make_unique<TcpRelay>(QStringLiteral("127.0.0.1"), quint16(QUrl(origin).port()));
        std::tie(readerId, readerPath) = join(code);
        std::tie(slowId, slowPath) = join(code);
        return open(teacher, origin, teacherPath, teacherId, "teacher")
            && open(reader, origin, readerPath, readerId, "student")
            && open(slow, relay->origin(), slowPath, slowId, "student");
    }

    static bool open(ChannelClient &client, const QString &origin, const QString &path, const QString &clientId,
                     const char *role)
    {
        return client.open(origin, path, clientId, QLatin1String(role)) && client.next(QStringLiteral("room_joined"));
    }

    // Sends a lecture snapshot and waits until the reading student has it; returns its revision.
    qint64 draw(int pageIndex)
    {
        teacher.sendText(pageFrame(pageIndex));
        const std::optional<WsEnvelope> received = reader.next(QStringLiteral("wb_snapshot"));
        return received ? integerAt(received->payload(), QStringLiteral("revision")) : -1;
    }

private:
    QTemporaryDir m_dataDirectory;
    TestDatabase m_database;

public:
    server::ClassroomServer server;
    QString origin;
    HttpClient http;
    std::unique_ptr<TcpRelay> relay;
    QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString readerId, readerPath, slowId, slowPath;
    ChannelClient teacher, reader, slow;

private:
    std::pair<QString, QString> join(const QString &code)
    {
        const HttpAnswer answer = http.post(origin + QStringLiteral("/api/v0/rooms/%1/join").arg(code),
                                            R"({"role":"student","display_name":"学生"})");
        const json::ObjectReader body(m_parser.parseObject(answer.body));
        return {body.requiredText("client_id"), body.requiredText("ws_url")};
    }

    json::DocumentParser m_parser;
};

} // namespace

class TestMemberBacklog : public QObject
{
    Q_OBJECT

private slots:
    void memberThatStopsReadingIsClosedToRejoinWhileOthersReceiveEveryPage()
    {
        Room room;
        QVERIFY(room.start());
        room.relay->pause();

        // Every page in turn, so that latest-wins alone cannot hold the backlog small:
        // 12 MB, far more than the kernel's buffers and the backlog limit hold.
        constexpr int kWrites = 300;
        QList<qint64> revisions(10, 0);
        for (int written = 0; written < kWrites; ++written) {
            const qint64 revision = room.draw(written % 10);
            QCOMPARE(revision, revisions[written % 10] + 1);
            revisions[written % 10] = revision;
        }
        // Reading again, the member finds the close frame after what was sent before it.
        room.relay->resume();
        QVERIFY(room.slow.waitForClose());
        QCOMPARE(room.slow.closeCode(), kTooSlow);
        QVERIFY(!room.slow.closeReason().isEmpty());
        // The reading student got each write, in order, and is still connected.
        QCOMPARE(boardEvents(room.reader).size(), kWrites);
        QVERIFY(room.reader.isOpen());
        QCOMPARE(room.draw(0), revisions[0] + 1);
        ++revisions[0];

        // Rejoining brings the current state of every page.
        ChannelClient rejoined;
        QVERIFY(rejoined.open(room.origin, room.slowPath, room.slowId, QStringLiteral("student")));
        const std::optional<WsEnvelope> joined = rejoined.next(QStringLiteral("room_joined"));
        QVERIFY(joined);
        QList<qint64> joinedRevisions(10, 0);
        for (const json::Value &page : valueAt(joined->payload(), QStringLiteral("pages")).elements())
            joinedRevisions[integerAt(page, QStringLiteral("page_index"))] = integerAt(page,
                                                                                       QStringLiteral("revision"));
        QCOMPARE(joinedRevisions, revisions);
    }

    void burstOfOnePageReachesSlowMemberAsItsLatestRevisionInOrder()
    {
        Room room;
        QVERIFY(room.start());
        room.relay->pause();

        // 12 MB of one page: more than the kernel's buffers hold.
        constexpr int kWrites = 300;
        qint64 last = 0;
        for (int i = 0; i < kWrites; ++i) {
            if (i == kWrites / 2) {
                room.teacher.sendText(QStringLiteral(R"({"type":"wb_page_change","payload":{"page_index":1}})"));
                QVERIFY(room.reader.next(QStringLiteral("wb_page_change")));
            }
            last = room.draw(0);
            QCOMPARE(last, qint64(i + 1));
        }
        room.relay->resume();
        QTRY_VERIFY_WITH_TIMEOUT(!boardEvents(room.slow).isEmpty()
                                     && boardEvents(room.slow).last() == QStringLiteral("wb_snapshot 0 %1").arg(last),
                                 20000);

        const QStringList slowEvents = boardEvents(room.slow);
        QVERIFY(room.slow.isOpen());
        QVERIFY2(slowEvents.size() < kWrites / 2, qPrintable(QString::number(slowEvents.size())));
        // What the slow member got is the reader's sequence less superseded snapshots: same order, page change
        // included.
        QVERIFY(slowEvents.contains(QStringLiteral("wb_page_change 1")));
        QVERIFY(isSubsequence(slowEvents, boardEvents(room.reader)));
    }
};

QTEST_GUILESS_MAIN(TestMemberBacklog)
#include "test_member_backlog.moc"
