/*
 * Runs ApiClient against a local HTTP server that records requests, and checks both directions:
 * the exact request on the wire, and how an answer turns into a record, a default value or an
 * exception. A typical test calls startServer() with one canned response, waits for the client's
 * coroutine with awaitTask(), then looks at the result or at the recorded requests. Failures come
 * in two kinds: ApiException when the connection, the status or the size of the answer is at
 * fault, and json::FormatError when an accepted answer has the wrong shape. fetchHealth() is the
 * exception and reports both as an empty optional.
 */
#include "support/await_task.h"
#include "support/recording_http_server.h"
#include "unresponsive_listener.h"

#include "core/network/api_client.h"
#include "wire/json/json_read.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

using Operation = std::function<void(ApiClient &)>;
// These declarations let the types travel in QVariants, which is how addColumn() and QFETCH pass
// the cells of a data row.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(HeaderPairs)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// One answer that every record of the client decodes (the required keys of all of them).
const QByteArray kUniversalAnswer = QByteArrayLiteral(
    R"({"room_id":"r1","code":"123456","ws_url":"/ws/r1","role":"student","client_id":"s1","id":"i1"})");

// The one message for a call that got no HTTP answer, whether the connection was refused or timed
// out.
const QString kConnectionFailed = QStringLiteral("无法连接服务器，请稍后重试");

// Waits for the task and hands its exception back for inspection. A task that succeeds makes this
// throw, as there is no exception to return; other exception types pass straight through to the
// test.
template<typename T>
ApiException expectApiException(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ApiException &error) {
        return error;
    }
    throw std::runtime_error("the operation did not fail with an ApiException");
}

// True only for a FormatError. Success gives false, and an ApiException is not caught, so the two
// kinds of failure cannot be mistaken for each other.
template<typename T>
bool failsWithFormatError(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const json::FormatError &) {
        return true;
    }
    return false;
}

} // namespace

class TestApiClient : public QObject
{
    Q_OBJECT

private:
    // A fresh recording server and a client pointed at it.
    void startServer(CannedResponse response)
    {
        // The server must be listening and have its answer ready before the client is built from
        // its base URL. The same answer serves every request made to this server.
        m_server = std::make_unique<RecordingHttpServer>();
        QVERIFY(m_server->listen());
        m_server->answerWith(std::move(response));
        m_client = std::make_unique<ApiClient>(m_server->baseUrl());
    }

    // Both outlive a single test function, and startServer() replaces them. The list of recorded
    // requests therefore starts empty for each data row, which the checks on the number of
    // requests depend on.
    std::unique_ptr<RecordingHttpServer> m_server;
    std::unique_ptr<ApiClient> m_client;

private slots:
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // for each row.
    void exceptionProperties_data();
    void exceptionProperties();
    void requestShapes_data();
    void requestShapes();
    void pathArgumentsCannotEscapeTheirSegment();
    void errorMapping_data();
    void errorMapping();
    void redirectIsAFailureAndNotFollowed();
    void connectionFailures_data();
    void connectionFailures();
    void connectTimeoutDoesNotLimitTheAnswer();
    void oversizedAnswerIsRefused_data();
    void oversizedAnswerIsRefused();
    void answerWithoutLengthIsRead();
    void cookiesAreNeverReturned();
    void recordAnswersMustBeObjects_data();
    void recordAnswersMustBeObjects();
    void setCollaborationResult_data();
    void setCollaborationResult();
    void clearStudentWhiteboardSkipsNonObjects_data();
    void clearStudentWhiteboardSkipsNonObjects();
    void getRoomScores_data();
    void getRoomScores();
    void downloadScoresCsv_data();
    void downloadScoresCsv();
    void fetchHealthNeverThrows_data();
    void fetchHealthNeverThrows();
    void requestOutlivesItsClient();
};

// Rows pair the three values of an exception with its text form and its two room predicates.
// Absent values are given as empty optionals, not as zero or empty text.
void TestApiClient::exceptionProperties_data()
{
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("roomFull");
    QTest::addColumn<bool>("roomNotFound");

    QTest::newRow("room full") << std::optional<int>(409) << std::optional<QString>(QStringLiteral("ROOM_FULL"))
                               << QStringLiteral("房间已满") << QStringLiteral("ApiException(409, ROOM_FULL, 房间已满)")
                               << true << false;
    QTest::newRow("room not found") << std::optional<int>(404)
                                    << std::optional<QString>(QStringLiteral("ROOM_NOT_FOUND"))
                                    << QStringLiteral("房间不存在")
                                    << QStringLiteral("ApiException(404, ROOM_NOT_FOUND, 房间不存在)") << false << true;
    // The status is the one of a full room, but the code is in lower case, so isRoomFull() must be
    // false: the status alone does not decide.
    QTest::newRow("codes compare exactly")
        << std::optional<int>(409) << std::optional<QString>(QStringLiteral("room_full")) << QStringLiteral("x")
        << QStringLiteral("ApiException(409, room_full, x)") << false << false;
    // Missing values appear in the text as the word null.
    QTest::newRow("absent values are null")
        << std::optional<int>() << std::optional<QString>() << kConnectionFailed
        << QStringLiteral("ApiException(null, null, 无法连接服务器，请稍后重试)") << false << false;
    // An empty message is replaced by a general one in the text form.
    QTest::newRow("empty message falls back") << std::optional<int>(500) << std::optional<QString>() << QString()
                                              << QStringLiteral("ApiException(500, null, 请求失败)") << false << false;
}

void TestApiClient::exceptionProperties()
{
    QFETCH(std::optional<int>, status);
    QFETCH(std::optional<QString>, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QFETCH(bool, roomFull);
    QFETCH(bool, roomNotFound);

    // The constructor takes the message first, unlike the order of the columns.
    const ApiException error(message, status, code);
    QCOMPARE(error.toString(), text);
    // what() must hold the same text as UTF-8 bytes, otherwise the Chinese part would be garbled
    // here.
    QCOMPARE(QString::fromUtf8(error.what()), text);
    QCOMPARE(error.isRoomFull(), roomFull);
    QCOMPARE(error.isRoomNotFound(), roomNotFound);
}

// Each row holds a call and the request it must produce. The lambdas that use the strings below
// capture them by copy, because they run in the test function, after this one has returned and its
// locals are gone.
void TestApiClient::requestShapes_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("sendsClientId");
    QTest::addColumn<QByteArray>("body");

    const QString teacher = QStringLiteral("teacher-1");
    const QString room = QStringLiteral("room-1");
    const QString student = QStringLiteral("stu-1");

    QTest::newRow("fetchHealth") << Operation([](ApiClient &c) { awaitTask(c.fetchHealth()); }) << QByteArray("GET")
                                 << "/api/v0/health"
                                 << "" << false << QByteArray();
    // Creating a room sends an empty JSON object, not an empty body.
    QTest::newRow("createRoom") << Operation([](ApiClient &c) { awaitTask(c.createRoom()); }) << QByteArray("POST")
                                << "/api/v0/rooms"
                                << "" << false << QByteArray("{}");
    // The caller passes only the room code; the role and the display name are filled in by the
    // client.
    QTest::newRow("joinRoom") << Operation([](ApiClient &c) { awaitTask(c.joinRoom(QStringLiteral("123456"))); })
                              << QByteArray("POST") << "/api/v0/rooms/123456/join"
                              << "" << false << QByteArray(R"({"role":"student","display_name":"学生"})");
    QTest::newRow("getRoomSnapshot") << Operation([=](ApiClient &c) { awaitTask(c.getRoomSnapshot(room)); })
                                     << QByteArray("GET") << "/api/v0/rooms/room-1/snapshot"
                                     << "" << false << QByteArray();
    QTest::newRow("setCollaboration") << Operation([=](ApiClient &c) {
        awaitTask(c.setCollaboration(teacher, true, room));
    }) << QByteArray("PATCH") << "/api/v0/rooms/room-1/whiteboard/collaboration"
                                      << "" << true << QByteArray(R"({"enabled":true})");
    QTest::newRow("setFocusedStudent") << Operation([=](ApiClient &c) {
        awaitTask(c.setFocusedStudent(teacher, room, student));
    }) << QByteArray("PUT") << "/api/v0/rooms/room-1/focus"
                                       << "" << true << QByteArray(R"({"student_client_id":"stu-1"})");
    // Clearing the focus sends the key with an explicit null. Leaving the key out would be a
    // different request.
    QTest::newRow("setFocusedStudent cleared")
        << Operation([=](ApiClient &c) { awaitTask(c.setFocusedStudent(teacher, room, std::nullopt)); })
        << QByteArray("PUT") << "/api/v0/rooms/room-1/focus"
        << "" << true << QByteArray(R"({"student_client_id":null})");
    // The page index goes into the query, while the room and the student are parts of the path.
    QTest::newRow("getStudentWhiteboardPage")
        << Operation([=](ApiClient &c) { awaitTask(c.getStudentWhiteboardPage(teacher, 3, room, student)); })
        << QByteArray("GET") << "/api/v0/rooms/room-1/students/stu-1/whiteboard"
        << "page_index=3" << true << QByteArray();
    QTest::newRow("clearStudentWhiteboard")
        << Operation([=](ApiClient &c) { awaitTask(c.clearStudentWhiteboard(teacher, room, student)); })
        << QByteArray("POST") << "/api/v0/rooms/room-1/students/stu-1/whiteboard/clear"
        << "" << true << QByteArray(R"({"scope":"all"})");
    // The new name comes before the student and the room in the argument list. In the body its
    // quotes are escaped and the Chinese characters stay as plain UTF-8.
    QTest::newRow("updateMemberDisplayName") << Operation([=](ApiClient &c) {
        awaitTask(c.updateMemberDisplayName(teacher, QStringLiteral("小明 \"A\""), student, room));
    }) << QByteArray("PATCH") << "/api/v0/rooms/room-1/members/stu-1"
                                             << "" << true << QByteArray(R"({"display_name":"小明 \"A\""})");
    QTest::newRow("displayQuestion") << Operation([=](ApiClient &c) {
        awaitTask(c.displayQuestion(teacher, QStringLiteral("item-9"), room));
    }) << QByteArray("POST") << "/api/v0/rooms/room-1/question/display"
                                     << "" << true << QByteArray(R"({"item_id":"item-9"})");
    // A POST without any body, in contrast to the empty object of createRoom.
    QTest::newRow("closeQuestion") << Operation([=](ApiClient &c) { awaitTask(c.closeQuestion(teacher, room)); })
                                   << QByteArray("POST") << "/api/v0/rooms/room-1/question/close"
                                   << "" << true << QByteArray();
    QTest::newRow("assignQuestionToStudent") << Operation([=](ApiClient &c) {
        awaitTask(c.assignQuestionToStudent(teacher, QStringLiteral("item-9"), room, student));
    }) << QByteArray("POST") << "/api/v0/rooms/room-1/students/stu-1/question"
                                             << "" << true << QByteArray(R"({"item_id":"item-9"})");
    // The ids are given as s2, s1 and must arrive in that order, neither sorted nor regrouped.
    QTest::newRow("assignQuestionBatch") << Operation([=](ApiClient &c) {
        awaitTask(c.assignQuestionBatch(teacher, QStringLiteral("item-9"), room,
                                        {QStringLiteral("s2"), QStringLiteral("s1")}));
    }) << QByteArray("POST") << "/api/v0/rooms/room-1/students/batch/question"
                                         << "" << true
                                         << QByteArray(R"({"client_ids":["s2","s1"],"item_id":"item-9"})");
    QTest::newRow("submitScore with comment")
        << Operation([=](ApiClient &c) {
               awaitTask(c.submitScore(teacher, QStringLiteral("很好"), QStringLiteral("item-9"), room, 5, student));
           })
        << QByteArray("PUT") << "/api/v0/rooms/room-1/scores"
        << "" << true << QByteArray(R"({"student_client_id":"stu-1","item_id":"item-9","score":5,"comment":"很好"})");
    // An empty comment is left out just like an absent one, but a score of 0 is a real value and
    // must still be sent.
    QTest::newRow("submitScore with empty comment")
        << Operation([=](ApiClient &c) {
               awaitTask(c.submitScore(teacher, QString(), QStringLiteral("item-9"), room, 0, student));
           })
        << QByteArray("PUT") << "/api/v0/rooms/room-1/scores"
        << "" << true << QByteArray(R"({"student_client_id":"stu-1","item_id":"item-9","score":0})");
    // A negative score goes out unchanged, so the client sets no lower limit of zero.
    QTest::newRow("submitScore without comment")
        << Operation([=](ApiClient &c) {
               awaitTask(c.submitScore(teacher, std::nullopt, QStringLiteral("item-9"), room, -2, student));
           })
        << QByteArray("PUT") << "/api/v0/rooms/room-1/scores"
        << "" << true << QByteArray(R"({"student_client_id":"stu-1","item_id":"item-9","score":-2})");
    QTest::newRow("getRoomScores") << Operation([=](ApiClient &c) { awaitTask(c.getRoomScores(teacher, room)); })
                                   << QByteArray("GET") << "/api/v0/rooms/room-1/scores"
                                   << "" << true << QByteArray();
    QTest::newRow("downloadScoresCsv") << Operation([=](ApiClient &c) {
        awaitTask(c.downloadScoresCsv(teacher, room));
    }) << QByteArray("GET") << "/api/v0/rooms/room-1/export/scores.csv"
                                       << "" << true << QByteArray();
    QTest::newRow("endRoom") << Operation([=](ApiClient &c) { awaitTask(c.endRoom(teacher, room)); })
                             << QByteArray("POST") << "/api/v0/rooms/room-1/end"
                             << "" << true << QByteArray();
    // The shared scope carries no student id, so the query has a single parameter.
    QTest::newRow("token shared") << Operation([=](ApiClient &c) {
        awaitTask(c.fetchAgoraWhiteboardToken(teacher, room, AgoraWhiteboardScope::shared));
    }) << QByteArray("GET") << "/api/v0/rooms/room-1/agora/whiteboard/token"
                                  << "scope=shared" << true << QByteArray();
    QTest::newRow("token student answer") << Operation([=](ApiClient &c) {
        awaitTask(c.fetchAgoraWhiteboardToken(teacher, room, AgoraWhiteboardScope::studentAnswer, student));
    }) << QByteArray("GET") << "/api/v0/rooms/room-1/agora/whiteboard/token"
                                          << "scope=student_answer&student_client_id=stu-1" << true << QByteArray();
    // An empty student id counts as absent: the parameter is dropped instead of being sent without
    // a value.
    QTest::newRow("token empty student id") << Operation([=](ApiClient &c) {
        awaitTask(c.fetchAgoraWhiteboardToken(teacher, room, AgoraWhiteboardScope::studentAnswer, QString()));
    }) << QByteArray("GET") << "/api/v0/rooms/room-1/agora/whiteboard/token"
                                            << "scope=student_answer" << true << QByteArray();
    // The space, &, = and + of the keyword are percent-encoded. Left as they are, & would start a
    // new parameter and + could be read as a space. The page and the page size are not passed in,
    // so the row also fixes their defaults of 1 and 20.
    QTest::newRow("searchPaperItems") << Operation([](ApiClient &c) {
        awaitTask(c.searchPaperItems(QStringLiteral("函数 a&b=c+d"), QStringLiteral("math")));
    }) << QByteArray("GET") << "/api/v0/tobrin/paper-items"
                                      << "subject=math&keyword=%E5%87%BD%E6%95%B0%20a%26b%3Dc%2Bd&page=1&page_size=20"
                                      << false << QByteArray();
    QTest::newRow("getPaperItemDetail") << Operation([](ApiClient &c) {
        awaitTask(c.getPaperItemDetail(QStringLiteral("item-9")));
    }) << QByteArray("GET") << "/api/v0/tobrin/paper-items/item-9"
                                        << "" << false << QByteArray();
}

// Checks the whole request of one operation, headers included, against its data row.
void TestApiClient::requestShapes()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(bool, sendsClientId);
    QFETCH(QByteArray, body);

    // This answer satisfies the decoder of every operation in the table, so a failure here points
    // to the request and not to the reading of the reply.
    startServer(CannedResponse(kUniversalAnswer));
    operation(*m_client);

    // Exactly one request must arrive. The check also comes first because constFirst() needs a
    // list that is not empty.
    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest &request = m_server->requests().constFirst();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.query, query);
    // The bodies are compared byte for byte, so the order of the JSON keys is part of what is
    // tested.
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
    // Rows that expect this header pass teacher-1 as the first argument of the call. In the others
    // it must be absent, not empty.
    QCOMPARE(request.header("X-Client-Id"), sendsClientId ? std::optional<QByteArray>("teacher-1") : std::nullopt);
    QCOMPARE(request.header("Cookie"), std::nullopt);
}

void TestApiClient::pathArgumentsCannotEscapeTheirSegment()
{
    startServer(CannedResponse(kUniversalAnswer));
    // The room id contains characters that would end a path segment, start a query or start a
    // fragment.
    awaitTask(m_client->getRoomSnapshot(QStringLiteral("../x/y?z#w")));

    const RecordedRequest &request = m_server->requests().constFirst();
    // With its slashes encoded, the id stays a single segment, so the two leading dots cannot
    // climb to a parent path. The encoded ? leaves the query empty.
    QCOMPARE(request.path, QStringLiteral("/api/v0/rooms/..%2Fx%2Fy%3Fz%23w/snapshot"));
    QCOMPARE(request.query, QString());
}

// The rows fall into two groups. If the body is an object with an "error" object, the message and
// the code come from there, with a general message if none is usable. With any other body the
// message is chosen by the status and includes its number, and there is no code.
void TestApiClient::errorMapping_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("code");

    QTest::newRow("error object") << 404 << QByteArray(R"({"error":{"code":"ROOM_NOT_FOUND","message":"房间不存在"}})")
                                  << QStringLiteral("房间不存在")
                                  << std::optional<QString>(QStringLiteral("ROOM_NOT_FOUND"));
    QTest::newRow("error without message")
        << 409 << QByteArray(R"({"error":{"code":"ROOM_FULL"}})") << QStringLiteral("请求失败")
        << std::optional<QString>(QStringLiteral("ROOM_FULL"));
    QTest::newRow("error with null message and no code")
        << 403 << QByteArray(R"({"error":{"message":null}})") << QStringLiteral("请求失败") << std::optional<QString>();
    // A message of the wrong type is treated like a missing one, and the code beside it is still
    // used.
    QTest::newRow("message that is not text")
        << 400 << QByteArray(R"({"error":{"message":7,"code":"BAD"}})") << QStringLiteral("请求失败")
        << std::optional<QString>(QStringLiteral("BAD"));
    QTest::newRow("error object without code") << 422 << QByteArray(R"({"error":{"message":"名称过长"}})")
                                               << QStringLiteral("名称过长") << std::optional<QString>();
    QTest::newRow("body not JSON") << 500 << QByteArray("Internal Server Error") << QStringLiteral("服务器错误（500）")
                                   << std::optional<QString>();
    // The body is valid JSON, but "error" is a string, so it is handled like a body that is not
    // JSON at all.
    QTest::newRow("error not an object") << 500 << QByteArray(R"({"error":"boom"})")
                                         << QStringLiteral("服务器错误（500）") << std::optional<QString>();
    // The error object inside the array is not searched for; the outermost value must be the
    // object.
    QTest::newRow("body an array") << 404 << QByteArray(R"([{"error":{"message":"x"}}])")
                                   << QStringLiteral("请求的资源不存在（404）") << std::optional<QString>();
    QTest::newRow("empty body") << 503 << QByteArray() << QStringLiteral("服务暂时不可用（503）")
                                << std::optional<QString>();
    // A status without a text of its own gets a general refusal that names the number.
    QTest::newRow("unlisted status") << 418 << QByteArray() << QStringLiteral("请求被服务器拒绝（418）")
                                     << std::optional<QString>();
}

void TestApiClient::errorMapping()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, code);

    startServer(CannedResponse(body, status));
    // The mapping is tried on joinRoom only; its result type does not matter, as the call fails
    // before any record is returned.
    const ApiException error = expectApiException(m_client->joinRoom(QStringLiteral("123456")));
    QCOMPARE(error.message(), message);
    QCOMPARE(error.statusCode(), std::optional<int>(status));
    QCOMPARE(error.code(), code);
}

void TestApiClient::redirectIsAFailureAndNotFollowed()
{
    // The body would decode as a room, so only the status can make this call fail. The target is a
    // path on the same server, so a client that followed it would show up as a second recorded
    // request.
    startServer(CannedResponse(kUniversalAnswer, 302).withHeader("Location", "/api/v0/elsewhere"));
    const ApiException error = expectApiException(m_client->createRoom());

    QCOMPARE(error.statusCode(), std::optional<int>(302));
    QCOMPARE(error.code(), std::nullopt);
    QCOMPARE(error.message(), QStringLiteral("服务器要求重定向，请求未完成（302）"));
    QCOMPARE(m_server->requests().size(), 1);
}

// Two ways to get no connection: a port where nobody listens, which refuses at once, and a
// listener that never completes the connection, which only the time-out can end.
void TestApiClient::connectionFailures_data()
{
    QTest::addColumn<bool>("listenerAcceptsNothing");
    QTest::newRow("connection refused") << false;
    QTest::newRow("connection never completes") << true;
}

void TestApiClient::connectionFailures()
{
    QFETCH(bool, listenerAcceptsNothing);

    // The listener is created for both rows, but only the second one uses its port.
    const UnresponsiveListener unresponsive;
    QVERIFY(unresponsive.isReady());
    const quint16 port = listenerAcceptsNothing ? unresponsive.port() : unusedLoopbackPort();
    ApiClient client(QStringLiteral("http://127.0.0.1:%1/api/v0").arg(port));
    // Keeps the second row short; without a limit of its own the test would wait for the client's
    // default one.
    client.setConnectTimeout(300ms);

    // Without an HTTP answer there is no status and no code, so both must be absent and not zero
    // or empty.
    const ApiException error = expectApiException(client.createRoom());
    QCOMPARE(error.message(), kConnectionFailed);
    QCOMPARE(error.statusCode(), std::nullopt);
    QCOMPARE(error.code(), std::nullopt);
    // The same client is used again after the failure, and the health check turns the same failure
    // into an empty result.
    QCOMPARE(awaitTask(client.fetchHealth()).has_value(), false);
}

void TestApiClient::connectTimeoutDoesNotLimitTheAnswer()
{
    // The connect time-out ends once the request is sent: an answer that takes
    // longer than it is still awaited.
    startServer(CannedResponse(kUniversalAnswer).delayedBy(1500ms));
    // The answer takes 1500 ms, five times this limit, so a limit that covered the whole call
    // would fail clearly.
    m_client->setConnectTimeout(300ms);

    const RoomCreated room = awaitTask(m_client->createRoom());
    QCOMPARE(room.roomId, QStringLiteral("r1"));
}

void TestApiClient::oversizedAnswerIsRefused_data()
{
    QTest::addColumn<bool>("announced");
    QTest::addColumn<qsizetype>("size");
    // The smallest size that is too large. The length is announced, so the client can know it from
    // the header.
    QTest::newRow("announced, one byte over") << true << qsizetype(json::kMaxDocumentBytes) + 1;
    // Half as much again as the limit and with no length given, so the excess can only be noticed
    // from the bytes that arrive.
    QTest::newRow("unannounced, far over") << false << qsizetype(json::kMaxDocumentBytes) * 3 / 2;
}

void TestApiClient::oversizedAnswerIsRefused()
{
    QFETCH(bool, announced);
    QFETCH(qsizetype, size);

    // Spaces after the object are allowed in JSON, so the body stays a valid answer and only its
    // size can be the reason for refusal. The replacement is as long as the part it covers, so the
    // total remains exactly the size asked for.
    QByteArray body(size, ' ');
    body.replace(0, kUniversalAnswer.size(), kUniversalAnswer);
    CannedResponse response(body);
    startServer(announced ? response : response.withoutLength());

    const ApiException error = expectApiException(m_client->createRoom());
    QCOMPARE(error.message(), QStringLiteral("服务器返回的数据过大"));
    QCOMPARE(error.code(), std::nullopt);
}

void TestApiClient::answerWithoutLengthIsRead()
{
    // The counterpart to the oversized answers: a missing length is no error in itself as long as
    // the body is small.
    startServer(CannedResponse(kUniversalAnswer).withoutLength());
    QCOMPARE(awaitTask(m_client->createRoom()).wsUrl, QStringLiteral("/ws/r1"));
}

void TestApiClient::cookiesAreNeverReturned()
{
    // The cookie is valid for every path, so a client that kept cookies would send it with the
    // second request. Both calls must go through the same client for this to be a real check.
    startServer(CannedResponse(kUniversalAnswer).withHeader("Set-Cookie", "session=abc; Path=/"));
    awaitTask(m_client->createRoom());
    awaitTask(m_client->createRoom());

    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().at(1).header("Cookie"), std::nullopt);
}

// Bodies that cannot become a room record: the wrong outer type, nothing at all, no JSON, and an
// object without room_id.
void TestApiClient::recordAnswersMustBeObjects_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("<html>");
    QTest::newRow("object missing a required key") << QByteArray(R"({"code":"123456","ws_url":"/ws"})");
}

void TestApiClient::recordAnswersMustBeObjects()
{
    QFETCH(QByteArray, body);
    // No error status is set, so the body alone decides. The same answer then serves both calls
    // below, which treat it differently.
    startServer(CannedResponse(body));
    // A malformed answer is a format error, not an ApiException.
    QVERIFY(failsWithFormatError(m_client->createRoom()));
    // Operations without a result ignore the answer.
    awaitTask(m_client->endRoom(QStringLiteral("t"), QStringLiteral("r")));
}

// The result is the server's value if there is a usable one, and otherwise the value that was
// asked for.
void TestApiClient::setCollaborationResult_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("result");

    // The server refuses the change: true was requested, but the caller must be told false.
    QTest::newRow("answer wins") << QByteArray(R"({"collaboration_enabled":false})") << true << false;
    QTest::newRow("key absent") << QByteArray("{}") << true << true;
    QTest::newRow("key absent, off") << QByteArray("{}") << false << false;
    // The text "no" is not read as false; a value that is not a boolean counts as missing, so the
    // requested true is returned.
    QTest::newRow("key not boolean") << QByteArray(R"({"collaboration_enabled":"no"})") << true << true;
    // An empty body is accepted here, whereas createRoom reports it as a format error.
    QTest::newRow("empty body") << QByteArray() << true << true;
}

void TestApiClient::setCollaborationResult()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, requested);
    QFETCH(bool, result);

    startServer(CannedResponse(body));
    QCOMPARE(awaitTask(m_client->setCollaboration(QStringLiteral("t"), requested, QStringLiteral("r"))), result);
}

void TestApiClient::clearStudentWhiteboardSkipsNonObjects_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<qint64>>("pageIndices");

    // Of the five elements only the two objects count, and their order is kept, which gives pages
    // 0 and 2. The second object has no student id and is still accepted.
    QTest::newRow("mixed elements") << QByteArray(
        R"({"cleared":[1,{"student_client_id":"s1","page_index":0},null,"x",{"page_index":2}]})")
                                    << QList<qint64>{0, 2};
    // A null list and a missing one both mean that no page was cleared.
    QTest::newRow("null") << QByteArray(R"({"cleared":null})") << QList<qint64>{};
    QTest::newRow("absent") << QByteArray("{}") << QList<qint64>{};
}

void TestApiClient::clearStudentWhiteboardSkipsNonObjects()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<qint64>, pageIndices);

    startServer(CannedResponse(body));
    const auto pages = awaitTask(
        m_client->clearStudentWhiteboard(QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("s1")));
    QList<qint64> indices;
    for (const auto &page : pages)
        indices << page.pageIndex;
    QCOMPARE(indices, pageIndices);
}

// An absent or null list gives no scores, while a list of the wrong shape is an error.
void TestApiClient::getRoomScores_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("formatError");
    QTest::addColumn<QStringList>("students");

    QTest::newRow("two scores") << QByteArray(
        R"({"scores":[{"student_client_id":"s1","score":3},{"student_client_id":"s2","score":5}]})")
                                << false << QStringList{"s1", "s2"};
    QTest::newRow("absent") << QByteArray("{}") << false << QStringList{};
    QTest::newRow("null") << QByteArray(R"({"scores":null})") << false << QStringList{};
    // The call fails as a whole instead of returning the entry for s1 alone. This is stricter than
    // clearing a whiteboard, where elements that are not objects are skipped.
    QTest::newRow("element not an object")
        << QByteArray(R"({"scores":[{"student_client_id":"s1"},5]})") << true << QStringList{};
    // An empty object is not taken for an empty list.
    QTest::newRow("not an array") << QByteArray(R"({"scores":{}})") << true << QStringList{};
}

void TestApiClient::getRoomScores()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, formatError);
    QFETCH(QStringList, students);

    startServer(CannedResponse(body));
    // Rows that expect a format error end here, so their list of students is not used.
    if (formatError) {
        QVERIFY(failsWithFormatError(m_client->getRoomScores(QStringLiteral("t"), QStringLiteral("r"))));
        return;
    }
    QStringList received;
    for (const StudentScore &score : awaitTask(m_client->getRoomScores(QStringLiteral("t"), QStringLiteral("r"))))
        received << score.studentClientId;
    QCOMPARE(received, students);
}

// Rows vary the header that names the file. The body should come through untouched whatever that
// header says.
void TestApiClient::downloadScoresCsv_data()
{
    QTest::addColumn<HeaderPairs>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("filename");

    // The content starts with a UTF-8 byte order mark and has Windows line ends and a quoted cell.
    // Decoding it to text and encoding it again could change such bytes, so the test compares the
    // raw ones.
    const QByteArray csv = QByteArrayLiteral("\xEF\xBB\xBF学生,分数\r\n\"=1+1\",5\r\n");
    QTest::newRow("quoted name") << HeaderPairs{{"Content-Disposition", "attachment; filename=\"scores-123456.csv\""}}
                                 << csv << QStringLiteral("scores-123456.csv");
    // A name without quotes ends at the semicolon, so the size parameter must not become part of
    // it.
    QTest::newRow("bare name before other parameters")
        << HeaderPairs{{"Content-Disposition", "attachment; filename=s.csv; size=10"}} << csv
        << QStringLiteral("s.csv");
    QTest::newRow("no file name") << HeaderPairs{{"Content-Disposition", "attachment"}} << csv
                                  << QStringLiteral("scores.csv");
    // The extended filename* form is not evaluated, so the default name is used although the
    // header contains a.csv.
    QTest::newRow("only the encoded form") << HeaderPairs{{"Content-Disposition", "attachment; filename*=UTF-8''a.csv"}}
                                           << csv << QStringLiteral("scores.csv");
    // An empty export is a valid result with no bytes, not a failure.
    QTest::newRow("no header, empty body") << HeaderPairs{} << QByteArray() << QStringLiteral("scores.csv");
}

void TestApiClient::downloadScoresCsv()
{
    QFETCH(HeaderPairs, headers);
    QFETCH(QByteArray, body);
    QFETCH(QString, filename);

    startServer(CannedResponse(body).withHeaders(headers).withHeader("Content-Type", "text/csv; charset=utf-8"));
    const CsvDownloadResult result = awaitTask(m_client->downloadScoresCsv(QStringLiteral("t"), QStringLiteral("r")));
    QCOMPARE(result.bytes, body);
    QCOMPARE(result.filename, filename);
}

// Only the first row describes a usable answer. An error status, a redirect and a body that is not
// a JSON object must all give an empty optional.
void TestApiClient::fetchHealthNeverThrows_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<int>>("protocolVersion");

    QTest::newRow("healthy") << 200 << QByteArray(R"({"protocol_version":3,"whiteboard_provider":"agora"})")
                             << std::optional<int>(3);
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":{"message":"x"}})") << std::optional<int>();
    QTest::newRow("redirect") << 301 << QByteArray() << std::optional<int>();
    QTest::newRow("empty body") << 200 << QByteArray() << std::optional<int>();
    // Valid JSON of the wrong type: a room operation would throw a format error for it, but the
    // health check gives no value.
    QTest::newRow("not an object") << 200 << QByteArray("[3]") << std::optional<int>();
    QTest::newRow("not JSON") << 200 << QByteArray("ok") << std::optional<int>();
}

void TestApiClient::fetchHealthNeverThrows()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<int>, protocolVersion);

    startServer(CannedResponse(body, status));
    const std::optional<HealthInfo> health = awaitTask(m_client->fetchHealth());
    // Whether there is a value is compared first. The version can be read only when there is one,
    // and the expected optional is then known to be filled too.
    QCOMPARE(health.has_value(), protocolVersion.has_value());
    if (health)
        QCOMPARE(health->protocolVersion, *protocolVersion);
}

void TestApiClient::requestOutlivesItsClient()
{
    // A page may drop its client while a call is in flight: the call still ends
    // normally instead of hanging or touching the destroyed client.
    startServer(CannedResponse(kUniversalAnswer).delayedBy(200ms));
    // A QCoro task starts running when it is called, so the request is under way before the client
    // is destroyed. The delay of the answer makes sure that the reply cannot arrive before that.
    QCoro::Task<RoomCreated> pending = m_client->createRoom();
    m_client.reset();

    // The reply is received while this waits, when the client no longer exists, so the task must
    // own whatever it still needs.
    const RoomCreated room = awaitTask(std::move(pending));
    QCOMPARE(room.code, QStringLiteral("123456"));
}

// The client needs an event loop for its network traffic but no window system, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
