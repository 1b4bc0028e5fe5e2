/*
 * Starts real server processes and checks their HTTP answers: status, content type, JSON fields
 * and error codes. Most tests build a TestServer with the options they need, start it, create a
 * room through createRoom and feed its code to join. Answers pass through bodyOf, whose reader the
 * tests either query directly or copy into a RoomAnswer or JoinAnswer, while refusals go to
 * verifyError. The table of refused requests shares one server, started in initTestCase before any
 * test runs. Tests that use up seats or rate budgets have a server of their own, because the order
 * of requests decides their answers.
 */
#include "http_client.h"
#include "support/test_server.h"

#include "wire/json/json_read.h"

#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// Compared as a whole, so a change in the charset part or in the spacing fails the tests.
// Successful answers and error bodies must both carry it.
const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");

// What a test needs from a create answer, copied out of the parsed body so that it outlives later
// parses.
struct RoomAnswer
{
    QString roomId;
    QString code;
    // A path starting at /api/v0, without scheme or host. It belongs to the creator and differs
    // from the one a joining student receives.
    QString wsUrl;
};

// The same for a join answer. roomId is kept so that a test can check that the code led to the
// room it was issued for.
struct JoinAnswer
{
    QString roomId;
    QString clientId;
    // Members online as counted for this join, the joining student included, so the first join to
    // a room nobody is connected to gives 1.
    qint64 memberCount = 0;
    QString wsUrl;
};

} // namespace

class TestServerHttp : public QObject
{
    Q_OBJECT

private:
    HttpClient m_http;
    // Shared by all parses in this class. The callers finish with one reader before they ask
    // bodyOf for the next.
    json::DocumentParser m_parser;
    // One server for the table of refused requests, which change nothing.
    std::unique_ptr<TestServer> m_sharedServer;

    // Turns an answer's body into a reader over its top-level object. It does not look at the
    // status, so callers that care check that themselves.
    json::ObjectReader bodyOf(const HttpAnswer &answer)
    {
        return json::ObjectReader(m_parser.parseObject(answer.body));
    }

    // The answer is the error body with this status and code, and a message for users.
    void verifyError(const HttpAnswer &answer, int status, const QString &code, const QString &message = {})
    {
        // A failed check returns from this helper only: the test is marked as failed, but its
        // remaining lines still run.
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.contentType, kJsonType);
        const auto error = bodyOf(answer).optionalObject("error");
        // Prints the raw body when there is no error object, which shows what the server answered
        // instead.
        QVERIFY2(error, answer.body.constData());
        const json::ObjectReader reader(*error);
        QCOMPARE(reader.requiredText("code"), code);
        QVERIFY(!reader.requiredText("message").isEmpty());
        // The exact text is compared only when the caller passes one; otherwise any message that
        // is not empty will do.
        if (!message.isEmpty())
            QCOMPARE(reader.requiredText("message"), message);
    }

    // Creates a room and returns its fields. An unexpected status is logged, not failed, so a test
    // that is about the create answer itself posts directly and compares the status.
    RoomAnswer createRoom(const TestServer &server)
    {
        const HttpAnswer answer = m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        if (answer.status != 200)
            qWarning("create room answered %d: %s", answer.status, answer.body.constData());
        const json::ObjectReader body = bodyOf(answer);
        return RoomAnswer{body.requiredText("room_id"), body.requiredText("code"), body.requiredText("ws_url")};
    }

    // Returns the raw answer, not the parsed one, because callers expect refusals such as 404, 409
    // and 429 as well as 200.
    HttpAnswer join(const TestServer &server, const QString &code,
                    const QByteArray &body = QByteArrayLiteral(R"({"role":"student","display_name":"学生"})"))
    {
        return m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms/%1/join").arg(code), body);
    }

    // A missing member_count reads as -1, which no expected count equals, so it cannot pass for a
    // real value.
    JoinAnswer joinAnswer(const HttpAnswer &answer)
    {
        const json::ObjectReader body = bodyOf(answer);
        return JoinAnswer{body.requiredText("room_id"), body.requiredText("client_id"),
                          body.integer("member_count", -1), body.requiredText("ws_url")};
    }

private slots:
    // Qt Test runs this once before the first test; if the server does not start, the tests are
    // not run.
    void initTestCase()
    {
        m_sharedServer = std::make_unique<TestServer>();
        QVERIFY(m_sharedServer->start());
    }

    void cleanupTestCase() { m_sharedServer.reset(); }

    void health_data()
    {
        // Qt Test calls health once per row. The column names and types here must match the QFETCH
        // lines there, and each row must give its values in column order.
        QTest::addColumn<int>("protocolVersion");
        QTest::addColumn<QString>("provider");

        QTest::newRow("level 3 with the interactive whiteboard") << 3 << QStringLiteral("agora");
        QTest::newRow("level 2") << 2 << QStringLiteral("agora");
        QTest::newRow("level 3 without a provider") << 3 << QStringLiteral("none");
    }

    void health()
    {
        QFETCH(int, protocolVersion);
        QFETCH(QString, provider);
        TestServer::Options options;
        options.protocolVersion = protocolVersion;
        options.whiteboardProvider = provider;
        TestServer server(options);
        QVERIFY(server.start());

        const HttpAnswer answer = m_http.get(server.apiBaseUrl() + QStringLiteral("/health"));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, kJsonType);
        const json::ObjectReader body = bodyOf(answer);
        QCOMPARE(body.requiredText("status"), QStringLiteral("ok"));
        QCOMPARE(body.integer("protocol_version", -1), qint64(protocolVersion));
        // Without a provider the field may be absent or null; it just must not be text. The word
        // "none" is a setting and must not show up in the answer as a name.
        if (provider == QLatin1String("none"))
            QVERIFY(!body.object().at_key("whiteboard_provider").is_string());
        else
            QCOMPARE(body.requiredText("whiteboard_provider"), provider);
    }

    void createJoinAndSnapshot()
    {
        TestServer server;
        QVERIFY(server.start());

        // This first room serves to check the create answer itself. The rest of the test works on
        // the second one, made by createRoom.
        const HttpAnswer created = m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        QCOMPARE(created.status, 200);
        QCOMPARE(created.contentType, kJsonType);
        QCOMPARE(bodyOf(created).requiredText("status"), QStringLiteral("open"));
        const RoomAnswer room = createRoom(server);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(room.code).hasMatch());
        QVERIFY(!QUuid::fromString(room.roomId).isNull());
        // The path must contain this room's own id, then at least 32 lowercase hex digits up to
        // its end.
        QVERIFY(QRegularExpression(QStringLiteral("^/api/v0/rooms/%1/ws/[0-9a-f]{32,}$").arg(room.roomId))
                    .match(room.wsUrl)
                    .hasMatch());

        const HttpAnswer joined = join(server, room.code);
        QCOMPARE(joined.status, 200);
        QCOMPARE(bodyOf(joined).requiredText("role"), QStringLiteral("student"));
        QCOMPARE(bodyOf(joined).requiredText("code"), room.code);
        const JoinAnswer student = joinAnswer(joined);
        QCOMPARE(student.roomId, room.roomId);
        QVERIFY(!QUuid::fromString(student.clientId).isNull());
        // Nobody has connected yet: the joining student is the one member online.
        QCOMPARE(student.memberCount, qint64(1));
        QVERIFY(student.wsUrl.startsWith(QStringLiteral("/api/v0/rooms/%1/ws/").arg(room.roomId)));
        // The student gets a channel path of their own, not the creator's.
        QVERIFY(student.wsUrl != room.wsUrl);
        // A body without a display name is fine too.
        QCOMPARE(joinAnswer(join(server, room.code, R"({"role":"student"})")).memberCount, qint64(1));

        const HttpAnswer snapshot = m_http.get(server.apiBaseUrl()
                                               + QStringLiteral("/rooms/%1/snapshot").arg(room.roomId));
        QCOMPARE(snapshot.status, 200);
        QCOMPARE(snapshot.contentType, kJsonType);
        const json::ObjectReader body = bodyOf(snapshot);
        QCOMPARE(body.requiredText("room_id"), room.roomId);
        QCOMPARE(body.requiredText("status"), QStringLiteral("open"));
        QCOMPARE(body.integer("current_page_index", -1), qint64(0));
        // Zero although two students have joined: neither has opened a channel, and the snapshot
        // has no joining student to add as the join answers do.
        QCOMPARE(body.integer("member_count", -1), qint64(0));
        QCOMPARE(body.integer("max_whiteboard_pages", -1), qint64(10));
        // The fallback is the opposite of the expected value, so a missing field fails here. The
        // -1 fallbacks above work the same way.
        QCOMPARE(body.boolean("collaboration_enabled", true), false);
        QVERIFY(body.object().at_key("current_question").is_null());
        const auto pages = body.objectList("pages");
        QCOMPARE(pages.size(), std::size_t(1));
        const json::ObjectReader page(pages.front());
        QCOMPARE(page.integer("page_index", -1), qint64(0));
        QCOMPARE(page.integer("revision", -1), qint64(0));
        QVERIFY(page.objectList("strokes").empty());
        // Looks at the raw value too: strokes must be present as a JSON array, not merely read as
        // an empty list.
        QVERIFY(page.object().at_key("strokes").is_array());
    }

    void refusedRequestsAnswerWithErrorBody_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        // A valid join body, so that in the row using it the code in the path is the only reason
        // for refusal.
        const QByteArray student = R"({"role":"student","display_name":"学生"})";
        QTest::newRow("unknown path") << QByteArray("GET") << QStringLiteral("/nothing/here") << QByteArray() << 404
                                      << QStringLiteral("NOT_FOUND");
        QTest::newRow("path outside the API") << QByteArray("GET") << QStringLiteral("/../etc/passwd") << QByteArray()
                                              << 404 << QStringLiteral("NOT_FOUND");
        QTest::newRow("trailing slash") << QByteArray("GET") << QStringLiteral("/api/v0/health/") << QByteArray() << 404
                                        << QStringLiteral("NOT_FOUND");
        QTest::newRow("wrong method") << QByteArray("GET") << QStringLiteral("/api/v0/rooms") << QByteArray() << 405
                                      << QStringLiteral("METHOD_NOT_ALLOWED");
        QTest::newRow("malformed JSON") << QByteArray("POST") << QStringLiteral("/api/v0/rooms")
                                        << QByteArray("{\"a\":") << 400 << QStringLiteral("BAD_REQUEST");
        QTest::newRow("array body") << QByteArray("POST") << QStringLiteral("/api/v0/rooms") << QByteArray("[]") << 400
                                    << QStringLiteral("BAD_REQUEST");
        // The byte 0xFF never occurs in UTF-8. No row creates a room, yet the bad join bodies sent
        // to code 123456 expect 400, not 404: the body is checked before the room is looked up.
        QTest::newRow("invalid UTF-8") << QByteArray("POST") << QStringLiteral("/api/v0/rooms/123456/join")
                                       << QByteArray("{\"role\":\"student\",\"display_name\":\"\xff\"}") << 400
                                       << QStringLiteral("BAD_REQUEST");
        QTest::newRow("join as teacher") << QByteArray("POST") << QStringLiteral("/api/v0/rooms/123456/join")
                                         << QByteArray(R"({"role":"teacher"})") << 400 << QStringLiteral("BAD_REQUEST");
        QTest::newRow("join without role") << QByteArray("POST") << QStringLiteral("/api/v0/rooms/123456/join")
                                           << QByteArray("{}") << 400 << QStringLiteral("BAD_REQUEST");
        QTest::newRow("display name not text")
            << QByteArray("POST") << QStringLiteral("/api/v0/rooms/123456/join")
            << QByteArray(R"({"role":"student","display_name":7})") << 400 << QStringLiteral("BAD_REQUEST");
        // A code of five digits is answered like an unknown room, with 404, not as a malformed
        // request.
        QTest::newRow("code not six digits") << QByteArray("POST") << QStringLiteral("/api/v0/rooms/12345/join")
                                             << student << 404 << QStringLiteral("ROOM_NOT_FOUND");
        // A channel path answers plain requests instead of leaving them hanging.
        QTest::newRow("channel path without upgrade")
            << QByteArray("GET") << QStringLiteral("/api/v0/rooms/r/ws/%1").arg(QString(64, QLatin1Char('a')))
            << QByteArray() << 400 << QStringLiteral("BAD_REQUEST");
        // A newly made id has the right form but belongs to no room, so the lookup itself has to
        // fail.
        QTest::newRow("snapshot of unknown room")
            << QByteArray("GET")
            << QStringLiteral("/api/v0/rooms/%1/snapshot").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
            << QByteArray() << 404 << QStringLiteral("ROOM_NOT_FOUND");
    }

    void refusedRequestsAnswerWithErrorBody()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);

        // Joined to origin, not to apiBaseUrl, because the rows spell out full paths and some of
        // them lie outside /api/v0.
        verifyError(m_http.send(method, m_sharedServer->origin() + path, body), status, code);
    }

    void unknownCodeAndFullRoom()
    {
        TestServer::Options options;
        // One seat is enough to show the limit: creating the room takes none, the first student
        // fills it and the second is refused with 409.
        options.capacity = 1;
        TestServer server(options);
        QVERIFY(server.start());
        const RoomAnswer room = createRoom(server);
        // Codes are random, so the test picks one that is sure to differ: 999999, or 999998 if the
        // room happened to get 999999. With a single room on this server, that code is unknown.
        const QString otherCode = room.code == QLatin1String("999999") ? QStringLiteral("999998")
                                                                       : QStringLiteral("999999");
        verifyError(join(server, otherCode), 404, QStringLiteral("ROOM_NOT_FOUND"),
                    QStringLiteral("房间不存在或已结束"));

        QCOMPARE(join(server, room.code).status, 200);
        verifyError(join(server, room.code), 409, QStringLiteral("ROOM_FULL"), QStringLiteral("房间已满"));
    }

    void oversizedBodyIsRefused()
    {
        TestServer::Options options;
        options.extraArguments = {QStringLiteral("--max-body-bytes"), QStringLiteral("1024")};
        TestServer server(options);
        QVERIFY(server.start());
        // Spaces after the object are still valid JSON, so the 2002 bytes can be refused for their
        // size alone, against a limit of 1024.
        const QByteArray padding(2000, ' ');
        verifyError(m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}" + padding), 413,
                    QStringLiteral("PAYLOAD_TOO_LARGE"));
        // The same request without the padding succeeds, so the refusal did not leave the server
        // unable to answer.
        QCOMPARE(m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}").status, 200);
    }

    void createAndJoinAreRateLimited()
    {
        TestServer::Options options;
        options.extraArguments = {QStringLiteral("--create-rate-limit"), QStringLiteral("2"),
                                  QStringLiteral("--join-rate-limit"), QStringLiteral("1")};
        TestServer server(options);
        QVERIFY(server.start());
        // The two creates use up the budget of 2, so the third gets 429. The join after it still
        // succeeds, which shows that joins are counted apart from creates.
        const RoomAnswer room = createRoom(server);
        createRoom(server);
        verifyError(m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}"), 429,
                    QStringLiteral("RATE_LIMITED"));

        QCOMPARE(join(server, room.code).status, 200);
        verifyError(join(server, room.code), 429, QStringLiteral("RATE_LIMITED"));
        // Other operations are not limited.
        QCOMPARE(m_http.get(server.apiBaseUrl() + QStringLiteral("/health")).status, 200);
    }

    // Behind a trusted proxy each forwarded address has its own budget; from
    // any other peer the header is the client's own and changes nothing.
    void rateLimitsCountTheAddressATrustedProxyForwards()
    {
        TestServer::Options options;
        // With a budget of one create, a second request counted under the same address shows at
        // once as 429. The requests below all go to this one server, so their order matters.
        options.extraArguments = {QStringLiteral("--create-rate-limit"), QStringLiteral("1"),
                                  QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.2")};
        TestServer server(options);
        QVERIFY(server.start());
        const QString rooms = server.apiBaseUrl() + QStringLiteral("/rooms");
        // Sends from a chosen loopback address, which the server sees as the peer, and returns
        // just the status. The forwarded header is set separately, so peer and claimed address can
        // vary independently.
        const auto fromPeer = [&](const char *peer, const QByteArray &forwardedFor) {
            return HttpClient::sendFrom(QHostAddress(QString::fromLatin1(peer)), "POST", rooms, "{}",
                                        {{"X-Forwarded-For", forwardedFor}})
                .status;
        };
        const auto from = [&](const QByteArray &forwardedFor) { return fromPeer("127.0.0.2", forwardedFor); };

        QCOMPARE(from("198.51.100.7"), 200);
        QCOMPARE(from("198.51.100.7"), 429);
        // A new forwarded address from the same proxy is accepted, so the 429 before it was not
        // charged to the proxy as a whole.
        QCOMPARE(from("198.51.100.8"), 200);
        // Only the last address, the one the proxy wrote, counts.
        QCOMPARE(from("198.51.100.9, 198.51.100.7"), 429);
        // Not an address: the proxy's own address counts.
        QCOMPARE(from("unknown"), 200);
        // Had the text itself been ignored without counting anything, this second request would
        // have passed.
        QCOMPARE(from("unknown"), 429);

        // 127.0.0.3 is no trusted proxy: the address it claims is ignored.
        QCOMPARE(fromPeer("127.0.0.3", "198.51.100.10"), 200);
        // The claimed address is new, but the peer spent its one create on the line above. If the
        // header counted, this would be 200.
        QCOMPARE(fromPeer("127.0.0.3", "198.51.100.11"), 429);
    }

    // A room must outlive the server process: after the restart its old code still leads to the
    // same room id, and the room is still open.
    void restartKeepsRooms()
    {
        TestServer server;
        QVERIFY(server.start());
        const RoomAnswer room = createRoom(server);
        QCOMPARE(join(server, room.code).status, 200);

        QVERIFY(server.restart());
        // join asks the server for its base URL again, so nothing about the address is carried
        // over from before the restart.
        const HttpAnswer joined = join(server, room.code);
        QCOMPARE(joined.status, 200);
        const JoinAnswer student = joinAnswer(joined);
        QCOMPARE(student.roomId, room.roomId);
        const HttpAnswer snapshot = m_http.get(server.apiBaseUrl()
                                               + QStringLiteral("/rooms/%1/snapshot").arg(room.roomId));
        QCOMPARE(bodyOf(snapshot).requiredText("status"), QStringLiteral("open"));
    }
};

// Runs the tests under a QCoreApplication, which gives networking its event loop without needing a
// display. The moc include has to follow because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestServerHttp)
#include "test_server_http.moc"
