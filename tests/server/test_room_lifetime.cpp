/*
 * Runs the server in the test process and checks how rooms and seats expire, and how the caps on
 * open rooms are answered. LiveServer gives the server a clock that reads its public now member,
 * so a test skips hours by adding to it and then calls sweep() or sends a request to let expiry
 * take effect. Data flows from createRoom() through join() to connectMember(), each step using the
 * code, ids or paths the previous answer returned. start() has to succeed first, since the URLs
 * are built from the listening address.
 */
#include "channel_client.h"
#include "http_client.h"

#include "app/classroom_server.h"
#include "rooms/room_service.h"
#include "support/test_database.h"
#include "wire/json/json_read.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace server;

namespace {

constexpr qint64 kSecondMs = 1000;
constexpr qint64 kMinuteMs = 60 * kSecondMs;
constexpr qint64 kHourMs = 60 * kMinuteMs;

struct Room
{
    QString roomId;
    QString code;
    QString teacherPath;
};

struct Student
{
    QString clientId;
    QString wsPath;
};

// The server library over loopback with a clock the test moves; the sweep
// runs when the test calls it.
class LiveServer
{
public:
    // withDataDirectory() runs while m_server is being built and reads m_dataDirectory and
    // m_database, so both must be declared before m_server. The clock captures this, so the object
    // has to stay in place as long as the server uses it.
    explicit LiveServer(ServerOptions options)
        : m_server(withDataDirectory(std::move(options)), [this] { return now; })
    {
    }

    bool start() { return m_server.start().isEmpty(); }
    QString origin() const { return m_server.listeningUrl(); }
    QString roomsUrl() const { return origin() + QStringLiteral("/api/v0/rooms"); }
    void sweep() { m_server.rooms().sweep(); }

    Room createRoom()
    {
        const HttpAnswer answer = m_http.post(roomsUrl(), "{}");
        const json::ObjectReader body(m_parser.parseObject(answer.body));
        return Room{body.requiredText("room_id"), body.requiredText("code"), body.requiredText("ws_url")};
    }

    // Returns the raw answer so that tests can check a refusal such as 409; join() parses the same
    // answer and expects a seat in it.
    HttpAnswer postJoin(const Room &room)
    {
        return m_http.post(roomsUrl() + QStringLiteral("/%1/join").arg(room.code), R"({"role":"student"})");
    }

    Student join(const Room &room)
    {
        const json::ObjectReader body(m_parser.parseObject(postJoin(room).body));
        return Student{body.requiredText("client_id"), body.requiredText("ws_url")};
    }

    // Asks by room id rather than by code, because the snapshot still answers after the room has
    // ended.
    QString roomStatus(const Room &room)
    {
        const HttpAnswer answer = m_http.get(roomsUrl() + QStringLiteral("/%1/snapshot").arg(room.roomId));
        return json::ObjectReader(m_parser.parseObject(answer.body)).requiredText("status");
    }

    // In milliseconds. The clock reads the value at the time of each call, so a change here
    // reaches the running server at once.
    qint64 now = 1'700'000'000'000;

private:
    ServerOptions withDataDirectory(ServerOptions options) const
    {
        options.port = 0;
        options.dataDirectory = m_dataDirectory.path();
        options.database = m_database.connection();
        return options;
    }

    // Members are destroyed in reverse order, so the server goes away before the database and the
    // directory it was given.
    QTemporaryDir m_dataDirectory;
    TestDatabase m_database;
    ClassroomServer m_server;
    HttpClient m_http;
    json::DocumentParser m_parser;
};

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Opens the member's channel and takes its "room_joined".
bool connectMember(ChannelClient &client, const LiveServer &server, const QString &path, const QString &clientId,
                   const QString &role)
{
    // The second check runs only if the channel opened. Tests that expect a refusal call open()
    // directly, as no "room_joined" would come.
    return client.open(server.origin(), path, clientId, role) && client.next(QStringLiteral("room_joined"));
}

} // namespace

class TestRoomLifetime : public QObject
{
    Q_OBJECT

private slots:
    void heartbeatsKeepTheRoomOpenAndIdleExpiryEndsItForItsMembers()
    {
        ServerOptions options;
        options.roomIdleTimeout = std::chrono::hours(12);
        LiveServer server(options);
        QVERIFY(server.start());
        const Room room = server.createRoom();
        const Student joined = server.join(room);
        ChannelClient teacher;
        ChannelClient student;
        QVERIFY(connectMember(teacher, server, room.teacherPath, newId(), QStringLiteral("teacher")));
        QVERIFY(connectMember(student, server, joined.wsPath, joined.clientId, QStringLiteral("student")));

        // Still inside the 12 hours, so the heartbeat arrives in time to renew the room.
        server.now += 11 * kHourMs;
        student.sendEvent(QStringLiteral("heartbeat"));
        // The acknowledgement shows the server has handled the heartbeat before the clock moves
        // again.
        QVERIFY(student.next(QStringLiteral("heartbeat_ack")));
        // Now 13 hours after creation but 2 hours after the heartbeat, so the sweep leaves the
        // room open.
        server.now += 2 * kHourMs;
        server.sweep();
        QCOMPARE(server.roomStatus(room), QStringLiteral("open"));

        // The last activity is now 2 + 13 = 15 hours old, past the 12 allowed.
        server.now += 13 * kHourMs;
        server.sweep();
        for (ChannelClient *member : {&teacher, &student}) {
            QVERIFY(member->next(QStringLiteral("room_ended")));
            QVERIFY(member->waitForClose());
            QCOMPARE(member->closeCode(), 1000);
        }
        QCOMPARE(server.roomStatus(room), QStringLiteral("ended"));
    }

    void seatOfAJoinThatNeverConnectsIsReleased()
    {
        ServerOptions options;
        // Counts students only: the teacher below is connected, and two students still get a seat.
        options.capacity = 2;
        options.seatClaimTimeout = std::chrono::seconds(60);
        LiveServer server(options);
        QVERIFY(server.start());
        const Room room = server.createRoom();
        ChannelClient teacher;
        QVERIFY(connectMember(teacher, server, room.teacherPath, newId(), QStringLiteral("teacher")));

        // A student that connected and left keeps its seat; a join that never connects holds one for a while.
        const Student returning = server.join(room);
        {
            ChannelClient firstVisit;
            QVERIFY(connectMember(firstVisit, server, returning.wsPath, returning.clientId, QStringLiteral("student")));
        }
        const Student absent = server.join(room);
        // The returning and the absent student hold both seats, so a third join is refused.
        QCOMPARE(server.postJoin(room).status, 409);

        // One second past the claim timeout: the absent student's seat becomes free, and the next
        // join takes it.
        server.now += 61 * kSecondMs;
        const HttpAnswer admitted = server.postJoin(room);
        QCOMPARE(admitted.status, 200);
        // The seat is taken again by the join just admitted, and the returning student's seat was
        // not given away.
        QCOMPARE(server.postJoin(room).status, 409);

        ChannelClient late;
        QVERIFY(late.open(server.origin(), absent.wsPath, absent.clientId, QStringLiteral("student")));
        QVERIFY(late.waitForClose());
        // The path and id were valid when issued, but the seat behind them is gone, so the channel
        // closes with 4403.
        QCOMPARE(late.closeCode(), 4403);
        ChannelClient back;
        QVERIFY(connectMember(back, server, returning.wsPath, returning.clientId, QStringLiteral("student")));
    }

    void strangersRoomsFromOneAddressDoNotLockOutOtherTeachers()
    {
        ServerOptions options;
        // Well above the number of rooms opened here, so that only the cap per address can refuse.
        options.maxOpenRooms = 10;
        options.maxOpenRoomsPerAddress = 3;
        options.unclaimedRoomTimeout = std::chrono::minutes(10);
        LiveServer server(options);
        QVERIFY(server.start());
        // Different loopback source addresses stand for different clients on one machine.
        const QHostAddress stranger(QStringLiteral("127.0.0.2"));
        const QHostAddress otherTeacher(QStringLiteral("127.0.0.3"));

        for (int i = 0; i < 3; ++i)
            QCOMPARE(HttpClient::sendFrom(stranger, "POST", server.roomsUrl(), "{}").status, 200);
        // The address's own share is spent: too many requests of that client, to be
        // asked again later, with a message the client shows as it is.
        const HttpAnswer refused = HttpClient::sendFrom(stranger, "POST", server.roomsUrl(), "{}");
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.retryAfter, QByteArray("60"));
        QVERIFY(refused.contentType.startsWith("application/json"));
        json::DocumentParser parser;
        const json::ObjectReader error(json::ObjectReader(parser.parseObject(refused.body)).requiredObject("error"));
        QCOMPARE(error.requiredText("code"), QStringLiteral("TOO_MANY_ROOMS_FROM_ADDRESS"));
        QCOMPARE(error.requiredText("message"),
                 QStringLiteral("从同一网络地址开放的房间过多，请先结束不再使用的房间，或稍后再试"));
        // The share is counted per address, so a spent one does not affect another client.
        QCOMPARE(HttpClient::sendFrom(otherTeacher, "POST", server.roomsUrl(), "{}").status, 200);

        // Rooms no teacher ever connected to expire within minutes, and free the address's share.
        server.now += 11 * kMinuteMs;
        server.sweep();
        QCOMPARE(HttpClient::sendFrom(stranger, "POST", server.roomsUrl(), "{}").status, 200);
    }

    void theTotalCapOnOpenRoomsAnswersServiceUnavailable()
    {
        ServerOptions options;
        // Equal to the cap per address, so two rooms from one address reach both limits together.
        options.maxOpenRooms = 2;
        options.maxOpenRoomsPerAddress = 2;
        LiveServer server(options);
        QVERIFY(server.start());
        const QHostAddress teacher(QStringLiteral("127.0.0.2"));
        const QHostAddress otherTeacher(QStringLiteral("127.0.0.3"));
        QCOMPARE(HttpClient::sendFrom(teacher, "POST", server.roomsUrl(), "{}").status, 200);
        QCOMPARE(HttpClient::sendFrom(teacher, "POST", server.roomsUrl(), "{}").status, 200);
        // The server is full for everyone: not a fault of the client, nor a wait it can know.
        const HttpAnswer refused = HttpClient::sendFrom(otherTeacher, "POST", server.roomsUrl(), "{}");
        QCOMPARE(refused.status, 503);
        // No Retry-After header here, unlike the 429 answer for a spent address share.
        QVERIFY(refused.retryAfter.isEmpty());
        json::DocumentParser parser;
        const json::ObjectReader error(json::ObjectReader(parser.parseObject(refused.body)).requiredObject("error"));
        QCOMPARE(error.requiredText("code"), QStringLiteral("TOO_MANY_ROOMS"));
        QCOMPARE(error.requiredText("message"), QStringLiteral("当前开放的房间过多，请稍后再试"));
        // Both caps reached at once: the total one answers.
        QCOMPARE(HttpClient::sendFrom(teacher, "POST", server.roomsUrl(), "{}").status, 503);
    }
};

QTEST_GUILESS_MAIN(TestRoomLifetime)
#include "test_room_lifetime.moc"
