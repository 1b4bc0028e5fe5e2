/*
 * Tests a room's WebSocket channel from the client's side: what "room_joined" tells each role,
 * which identities are turned away, how the member count follows connections, and what bad frames
 * do. A test first creates a room over HTTP, then joins students, and then opens channels with the
 * returned paths and ids. Tests that need nothing more than a room share the one made in
 * initTestCase(). Those that check fixed counts, restart the server or set options start their
 * own.
 */
#include "channel_client.h"
#include "http_client.h"
#include "support/test_server.h"

#include "wire/json/json_read.h"

#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// What a join returns. The id and the path belong together: the server closes a channel that pairs
// the path with another id.
struct Student
{
    QString clientId;
    QString wsPath;
    // The count as the join answer gave it, which already includes this student although no
    // channel is open yet.
    qint64 memberCount = 0;
};

// The room id goes into snapshot and channel addresses, the code into the join address, and the
// teacher's path opens the teacher's channel.
struct Room
{
    QString roomId;
    QString code;
    QString teacherPath;
};

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Sorted, so that comparisons do not depend on the order of the keys in the message.
QStringList keysOf(const json::Value &object)
{
    QStringList keys;
    for (const json::Value::Member &member : object.members())
        keys.append(member.first);
    keys.sort();
    return keys;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A member's value in an object, or null when absent.
json::Value valueAt(const json::Value &object, const QString &key)
{
    // An absent key and a key holding null look the same to the caller. Where presence matters,
    // the tests compare keysOf() or call member() themselves.
    const json::Value *value = object.member(key);
    return value ? *value : json::Value();
}

// Compared as an exact set: a key added to or dropped from the message fails the test until it is
// changed here as well.
const QStringList kSharedKeys{QStringLiteral("member_count"),          QStringLiteral("current_question"),
                              QStringLiteral("protocol_version"),      QStringLiteral("capabilities"),
                              QStringLiteral("agora_whiteboards"),     QStringLiteral("member_display_names"),
                              QStringLiteral("collaboration_enabled"), QStringLiteral("max_whiteboard_pages"),
                              QStringLiteral("current_page_index"),    QStringLiteral("pages")};
// Built from kSharedKeys when the program starts, so it has to stay below it: constants in one
// file are initialized in the order they are written.
const QStringList kTeacherKeys = kSharedKeys
    + QStringList{QStringLiteral("focused_student_client_id"), QStringLiteral("student_questions"),
                  QStringLiteral("scores")};
// A student gets its own question, pages and scores under "my_" keys in place of the teacher's
// keys about the whole class.
const QStringList kStudentKeys = kSharedKeys
    + QStringList{QStringLiteral("my_student_question"), QStringLiteral("my_student_whiteboard_pages"),
                  QStringLiteral("my_scores")};

} // namespace

class TestRoomChannel : public QObject
{
    Q_OBJECT

private:
    HttpClient m_http;
    json::DocumentParser m_parser;
    // For the refusal table: a room whose teacher id is bound and which seats one student.
    std::unique_ptr<TestServer> m_sharedServer;
    Room m_sharedRoom;
    // Bound to the shared room by the first channel in initTestCase(). Later teacher channels to
    // that room must use this same id.
    QString m_sharedTeacherId;
    // Several tests reuse this one identity, each with a channel of its own.
    Student m_sharedStudent;

    Room createRoom(const TestServer &server)
    {
        const HttpAnswer answer = m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        const json::ObjectReader body(m_parser.parseObject(answer.body));
        return Room{body.requiredText("room_id"), body.requiredText("code"), body.requiredText("ws_url")};
    }

    // Seats a student over HTTP but opens no channel; connectMember() does that with the returned
    // path and id.
    Student join(const TestServer &server, const Room &room, const QString &displayName)
    {
        // The name is put into the JSON text without escaping, so it must hold no quote or
        // backslash.
        const QByteArray request =
            QStringLiteral(R"({"role":"student","display_name":"%1"})").arg(displayName).toUtf8();
        const HttpAnswer answer = m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms/%1/join").arg(room.code),
                                              request);
        const json::ObjectReader body(m_parser.parseObject(answer.body));
        // The fallback of -1 can never be a real count, so an answer without the key fails the
        // comparison in the test.
        return Student{body.requiredText("client_id"), body.requiredText("ws_url"), body.integer("member_count", -1)};
    }

    // Reads the count over HTTP, which gives the tests a second view beside the events sent on the
    // channels.
    qint64 snapshotMemberCount(const TestServer &server, const Room &room)
    {
        const HttpAnswer answer = m_http.get(server.apiBaseUrl()
                                             + QStringLiteral("/rooms/%1/snapshot").arg(room.roomId));
        return json::ObjectReader(m_parser.parseObject(answer.body)).integer("member_count", -1);
    }

    // Opens a channel and takes its "room_joined".
    static std::optional<WsEnvelope> connectMember(ChannelClient &client, const TestServer &server, const QString &path,
                                                   const QString &clientId, const QString &role)
    {
        // The result is empty when the channel does not open or no "room_joined" comes. Waiting
        // for that message also means the member is in the room before the test goes on.
        if (!client.open(server.origin(), path, clientId, role))
            return std::nullopt;
        return client.next(QStringLiteral("room_joined"));
    }

private slots:
    void initTestCase()
    {
        m_sharedServer = std::make_unique<TestServer>();
        QVERIFY(m_sharedServer->start());
        m_sharedRoom = createRoom(*m_sharedServer);
        m_sharedTeacherId = newId();
        // This channel closes when the function returns, but the id stays bound to the room. The
        // refusal table relies on that for its row with another teacher id.
        ChannelClient teacher;
        QVERIFY(connectMember(teacher, *m_sharedServer, m_sharedRoom.teacherPath, m_sharedTeacherId,
                              QStringLiteral("teacher")));
        m_sharedStudent = join(*m_sharedServer, m_sharedRoom, QStringLiteral("学生甲"));
    }

    void cleanupTestCase() { m_sharedServer.reset(); }

    void roomJoinedHoldsEveryKeyOfTheRoleAndOnlyWhatTheRoleMaySee()
    {
        TestServer server;
        QVERIFY(server.start());
        const Room room = createRoom(server);
        // Both students are seated before anyone connects. The teacher's message must therefore
        // name two students while counting one member.
        const Student first = join(server, room, QStringLiteral("张三"));
        const Student second = join(server, room, QStringLiteral("李四"));

        ChannelClient teacher;
        const std::optional<WsEnvelope> teacherJoined = connectMember(teacher, server, room.teacherPath, newId(),
                                                                      QStringLiteral("teacher"));
        QVERIFY(teacherJoined);
        const json::Value &forTeacher = teacherJoined->payload();
        QCOMPARE(keysOf(forTeacher), sorted(kTeacherKeys));
        // Counts open channels, not seats: the teacher alone is connected so far.
        QCOMPARE(valueAt(forTeacher, QStringLiteral("member_count")).toInteger(), std::optional<qint64>(1));
        QVERIFY(valueAt(forTeacher, QStringLiteral("current_question")).isNull());
        QVERIFY(valueAt(forTeacher, QStringLiteral("focused_student_client_id")).isNull());
        QCOMPARE(valueAt(forTeacher, QStringLiteral("collaboration_enabled")).toBool(), std::optional(false));
        QCOMPARE(valueAt(forTeacher, QStringLiteral("max_whiteboard_pages")).toInteger(), std::optional<qint64>(10));
        QCOMPARE(valueAt(forTeacher, QStringLiteral("current_page_index")).toInteger(), std::optional<qint64>(0));
        // Compared as text, so the order of the keys counts too. A new room starts with one empty
        // page at revision 0.
        QCOMPARE(valueAt(forTeacher, QStringLiteral("pages")).toJson(),
                 QByteArray(R"([{"page_index":0,"revision":0,"strokes":[]}])"));
        const json::Value teacherNames = valueAt(forTeacher, QStringLiteral("member_display_names"));
        QCOMPARE(keysOf(teacherNames), sorted({first.clientId, second.clientId}));
        QCOMPARE(valueAt(teacherNames, first.clientId).toText(), std::optional(QStringLiteral("张三")));
        const json::Value teacherBoards = valueAt(forTeacher, QStringLiteral("agora_whiteboards"));
        const json::Value answerUuids = valueAt(teacherBoards, QStringLiteral("answer_uuids"));
        QCOMPARE(keysOf(answerUuids), sorted({first.clientId, second.clientId}));
        const QString sharedUuid = valueAt(teacherBoards, QStringLiteral("shared_uuid")).toText().value_or(QString());
        const QString firstAnswerUuid = valueAt(answerUuids, first.clientId).toText().value_or(QString());
        // Text that is no UUID converts to a null QUuid, so an id that is missing or malformed
        // fails here.
        QVERIFY(!QUuid::fromString(sharedUuid).isNull());
        QVERIFY(!QUuid::fromString(firstAnswerUuid).isNull());
        // Each seated student has an answer board of its own.
        QVERIFY(firstAnswerUuid != valueAt(answerUuids, second.clientId).toText());

        ChannelClient student;
        const std::optional<WsEnvelope> studentJoined = connectMember(student, server, first.wsPath, first.clientId,
                                                                      QStringLiteral("student"));
        QVERIFY(studentJoined);
        const json::Value &forStudent = studentJoined->payload();
        QCOMPARE(keysOf(forStudent), sorted(kStudentKeys));
        // The teacher, whose channel is still open, and this student. The second student is seated
        // but not connected and does not count.
        QCOMPARE(valueAt(forStudent, QStringLiteral("member_count")).toInteger(), std::optional<qint64>(2));
        QVERIFY(valueAt(forStudent, QStringLiteral("my_student_question")).isNull());
        QCOMPARE(valueAt(forStudent, QStringLiteral("my_student_whiteboard_pages")).toJson(),
                 QByteArray(R"([{"page_index":0,"revision":0,"strokes":[]}])"));
        QCOMPARE(valueAt(forStudent, QStringLiteral("my_scores")).toJson(), QByteArray("[]"));
        // Only its own entries: no other student's id, and no way to learn the teacher's.
        QCOMPARE(valueAt(forStudent, QStringLiteral("member_display_names")).toJson(),
                 QStringLiteral(R"({"%1":"张三"})").arg(first.clientId).toUtf8());
        // The shared board is the one the teacher was told about, and the single answer board is
        // the one the teacher sees under this student's id.
        QCOMPARE(valueAt(forStudent, QStringLiteral("agora_whiteboards")).toJson(),
                 QStringLiteral(R"({"shared_uuid":"%1","answer_uuids":{"%2":"%3"}})")
                     .arg(sharedUuid, first.clientId, firstAnswerUuid)
                     .toUtf8());

        // The board ids are stored: a reconnection sees the same ones.
        ChannelClient again;
        // Opens a second channel for the same student, so the message is built anew from what the
        // server has kept.
        const std::optional<WsEnvelope> rejoined = connectMember(again, server, first.wsPath, first.clientId,
                                                                 QStringLiteral("student"));
        QVERIFY(rejoined);
        QCOMPARE(valueAt(rejoined->payload(), QStringLiteral("agora_whiteboards")).toJson(),
                 valueAt(forStudent, QStringLiteral("agora_whiteboards")).toJson());
    }

    void protocolLevelDecidesVersionAndCapabilities_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QByteArray>("capabilities"); // empty: neither key is sent

        // At level 3 the provider decides just one entry: "agora" adds "agora_whiteboard", and the
        // other two are there without it.
        QTest::newRow("level 3 with the interactive whiteboard")
            << 3 << QStringLiteral("agora") << QByteArray(R"(["agora_whiteboard","latex_snapshot","batch_question"])");
        QTest::newRow("level 3 without a provider")
            << 3 << QStringLiteral("none") << QByteArray(R"(["latex_snapshot","batch_question"])");
        // The text "[]" is two bytes long and so not empty: this row expects version 2 along with
        // an empty list, while the row below expects neither key.
        QTest::newRow("level 2") << 2 << QStringLiteral("agora") << QByteArray("[]");
        QTest::newRow("level 1") << 1 << QStringLiteral("agora") << QByteArray();
    }

    void protocolLevelDecidesVersionAndCapabilities()
    {
        QFETCH(int, level);
        QFETCH(QString, provider);
        QFETCH(QByteArray, capabilities);
        TestServer::Options options;
        // Level and provider are set when a server starts, so each row runs its own.
        options.protocolVersion = level;
        options.whiteboardProvider = provider;
        TestServer server(options);
        QVERIFY(server.start());
        const Room room = createRoom(server);
        const Student student = join(server, room, QStringLiteral("学生"));

        // Both roles must be told the same version and capabilities.
        for (const auto &[path, clientId, role] :
             {std::tuple{room.teacherPath, newId(), QStringLiteral("teacher")},
              std::tuple{student.wsPath, student.clientId, QStringLiteral("student")}}) {
            ChannelClient client;
            const std::optional<WsEnvelope> joined = connectMember(client, server, path, clientId, role);
            QVERIFY(joined);
            const json::Value &payload = joined->payload();
            if (capabilities.isEmpty()) {
                // Asks member() and not valueAt(), because a key sent with null would pass as
                // absent there.
                QVERIFY(!payload.member(QStringLiteral("protocol_version")));
                QVERIFY(!payload.member(QStringLiteral("capabilities")));
            } else {
                QCOMPARE(valueAt(payload, QStringLiteral("protocol_version")).toInteger(),
                         std::optional<qint64>(level));
                QCOMPARE(valueAt(payload, QStringLiteral("capabilities")).toJson(), capabilities);
            }
        }
    }

    void mismatchedIdentityIsClosedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("path"); // "teacher", "student", or a path of its own
        QTest::addColumn<QString>("clientId"); // "teacher", "student", or an id of its own
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("closeCode");

        const QString other = newId();
        const QString student = QStringLiteral("student");
        const QString teacher = QStringLiteral("teacher");
        QTest::newRow("another client id on a student's path") << student << other << student << 4403;
        QTest::newRow("student claiming the teacher role") << student << student << teacher << 4403;
        QTest::newRow("student id on the teacher's path") << teacher << student << student << 4403;
        QTest::newRow("teacher id as a student") << teacher << teacher << student << 4403;
        // Depends on initTestCase() having connected the shared teacher first; on a room without a
        // bound teacher this id would be the one to be bound.
        QTest::newRow("another teacher id after the first bound") << teacher << other << teacher << 4403;
        QTest::newRow("teacher id on a student's path") << student << teacher << teacher << 4403;
        QTest::newRow("unknown path secret")
            << QStringLiteral("/api/v0/rooms/{room}/ws/") + QString(64, QLatin1Char('a')) << student << student << 4403;
        // Closes with the same code as the unknown secret above, so the code does not tell the two
        // apart.
        QTest::newRow("short path secret") << QStringLiteral("/api/v0/rooms/{room}/ws/x") << student << student << 4403;
        // The room id is freshly made and matches no room. This gives 4404, where a wrong secret
        // for an existing room gives 4403.
        QTest::newRow("unknown room") << QStringLiteral("/api/v0/rooms/%1/ws/").arg(newId())
                + QString(64, QLatin1Char('a'))
                                      << teacher << teacher << 4404;
        // The path and id are valid here. A role the server does not know is a bad request, 4400,
        // and not a mismatch, 4403.
        QTest::newRow("unknown role") << student << student << QStringLiteral("admin") << 4400;
        QTest::newRow("empty client id") << student << QString() << student << 4400;
    }

    void mismatchedIdentityIsClosedBeforeAnythingIsSent()
    {
        QFETCH(QString, path);
        QFETCH(QString, clientId);
        QFETCH(QString, role);
        QFETCH(int, closeCode);
        if (path == QLatin1String("teacher"))
            path = m_sharedRoom.teacherPath;
        else if (path == QLatin1String("student"))
            path = m_sharedStudent.wsPath;
        // Fills in the room for the rows that spell out a path with the placeholder; a path
        // without it passes unchanged.
        path.replace(QStringLiteral("{room}"), m_sharedRoom.roomId);
        if (clientId == QLatin1String("teacher"))
            clientId = m_sharedTeacherId;
        else if (clientId == QLatin1String("student"))
            clientId = m_sharedStudent.clientId;

        ChannelClient client;
        // Opening is expected to succeed even for a refused identity, because the refusal arrives
        // afterwards as a close code and a reason.
        QVERIFY(client.open(m_sharedServer->origin(), path, clientId, role));
        QVERIFY(client.waitForClose());
        QCOMPARE(client.closeCode(), closeCode);
        QVERIFY(!client.closeReason().isEmpty());
        // Not even "room_joined" may come before the close, as it would show the room to a
        // stranger.
        QVERIFY(client.received().isEmpty());
    }

    void firstTeacherIdIsBoundForGood()
    {
        TestServer server;
        QVERIFY(server.start());
        const Room room = createRoom(server);
        const QString first = newId();
        const QString second = newId();
        {
            // The inner block ends the first teacher's channel before the restart, so the binding
            // cannot hang on an open connection.
            ChannelClient teacher;
            QVERIFY(connectMember(teacher, server, room.teacherPath, first, QStringLiteral("teacher")));
        }
        // Still bound after the first connection has gone and the server has restarted.
        QVERIFY(server.restart());
        ChannelClient intruder;
        QVERIFY(intruder.open(server.origin(), room.teacherPath, second, QStringLiteral("teacher")));
        QVERIFY(intruder.waitForClose());
        QCOMPARE(intruder.closeCode(), 4403);
        QVERIFY(intruder.received().isEmpty());

        // The first id is still accepted, so the refused attempt did not replace the binding.
        ChannelClient teacher;
        QVERIFY(connectMember(teacher, server, room.teacherPath, first, QStringLiteral("teacher")));
    }

    void memberCountFollowsOpenChannels()
    {
        TestServer server;
        QVERIFY(server.start());
        const Room room = createRoom(server);
        ChannelClient teacher;
        QVERIFY(connectMember(teacher, server, room.teacherPath, newId(), QStringLiteral("teacher")));
        // The teacher is told of its own arrival too. Taking this event here keeps it from being
        // mistaken for the student's below.
        const std::optional<WsEnvelope> teacherArrived = teacher.next(QStringLiteral("member_count_changed"));
        QVERIFY(teacherArrived);
        QCOMPARE(teacherArrived->payload().toJson(), QByteArray(R"({"member_count":1,"member_display_names":{}})"));
        QCOMPARE(snapshotMemberCount(server, room), qint64(1));

        // A join answers with the joining student counted: it is about to connect.
        const Student student = join(server, room, QStringLiteral("王五"));
        // One teacher with an open channel plus the student now joining makes 2, while the
        // snapshot below still says 1.
        QCOMPARE(student.memberCount, qint64(2));
        QCOMPARE(snapshotMemberCount(server, room), qint64(1));

        ChannelClient studentClient;
        QVERIFY(connectMember(studentClient, server, student.wsPath, student.clientId, QStringLiteral("student")));
        const std::optional<WsEnvelope> teacherCopy = teacher.next(QStringLiteral("member_count_changed"));
        QVERIFY(teacherCopy);
        // One arrival is announced in two forms: the teacher's copy lists the names of the seated
        // students.
        QCOMPARE(teacherCopy->payload().toJson(),
                 QStringLiteral(R"({"member_count":2,"member_display_names":{"%1":"王五"}})")
                     .arg(student.clientId)
                     .toUtf8());
        const std::optional<WsEnvelope> studentCopy = studentClient.next(QStringLiteral("member_count_changed"));
        QVERIFY(studentCopy);
        // The student's copy holds the number alone, so no other member's name or id reaches it.
        QCOMPARE(studentCopy->payload().toJson(), QByteArray(R"({"member_count":2})"));
        QCOMPARE(snapshotMemberCount(server, room), qint64(2));

        studentClient.close();
        // Sent for the closed channel. The count goes from 2 back to 1, although the student keeps
        // the seat.
        const std::optional<WsEnvelope> afterLeaving = teacher.next(QStringLiteral("member_count_changed"));
        QVERIFY(afterLeaving);
        QCOMPARE(valueAt(afterLeaving->payload(), QStringLiteral("member_count")).toInteger(),
                 std::optional<qint64>(1));
        // The names stay those of every seated student, so the teacher's list keeps them.
        QVERIFY(afterLeaving->payload().member(QStringLiteral("member_display_names")));
        QCOMPARE(snapshotMemberCount(server, room), qint64(1));
    }

    void newestConnectionOfAMemberReplacesTheOlder()
    {
        const TestServer &server = *m_sharedServer;
        ChannelClient older;
        QVERIFY(
            connectMember(older, server, m_sharedStudent.wsPath, m_sharedStudent.clientId, QStringLiteral("student")));
        // Taken while the older channel is open and compared below in place of a fixed number,
        // since other tests use this room too.
        const qint64 countBefore = snapshotMemberCount(server, m_sharedRoom);

        ChannelClient newer;
        const std::optional<WsEnvelope> joined = connectMember(newer, server, m_sharedStudent.wsPath,
                                                               m_sharedStudent.clientId, QStringLiteral("student"));
        QVERIFY(joined);
        QVERIFY(older.waitForClose());
        QCOMPARE(older.closeCode(), 4409);
        // The older channel is no longer counted when the new one gets its message: the count
        // stays the same instead of rising by one.
        QCOMPARE(valueAt(joined->payload(), QStringLiteral("member_count")).toInteger(), std::optional(countBefore));

        // Sent after the older channel has closed. An answer shows that its closing did not take
        // the member's new channel down with it.
        newer.sendEvent(QStringLiteral("heartbeat"));
        QVERIFY(newer.next(QStringLiteral("heartbeat_ack")));
        QCOMPARE(snapshotMemberCount(server, m_sharedRoom), countBefore);
    }

    void droppedFramesLeaveEveryConnectionUp_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("binary");

        // The frames fail in different ways: text cut short, a wrong outer type, a missing or
        // wrong field, or a type the server does not know.
        QTest::newRow("not JSON") << QByteArray("{\"type\":") << false;
        QTest::newRow("array") << QByteArray(R"([{"type":"heartbeat"}])") << false;
        QTest::newRow("type missing") << QByteArray(R"({"payload":{}})") << false;
        QTest::newRow("type not text") << QByteArray(R"({"type":7})") << false;
        QTest::newRow("payload an array") << QByteArray(R"({"type":"heartbeat","payload":[]})") << false;
        QTest::newRow("ts text") << QByteArray(R"({"type":"heartbeat","ts":"1"})") << false;
        QTest::newRow("unknown type") << QByteArray(R"({"type":"no_such_event","payload":{}})") << false;
        // The bytes would be a valid heartbeat as text, so it is the kind of frame alone that gets
        // it dropped.
        QTest::newRow("binary frame") << QByteArray(R"({"type":"heartbeat"})") << true;
    }

    void droppedFramesLeaveEveryConnectionUp()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, binary);
        const TestServer &server = *m_sharedServer;
        ChannelClient sender;
        QVERIFY(
            connectMember(sender, server, m_sharedStudent.wsPath, m_sharedStudent.clientId, QStringLiteral("student")));
        ChannelClient other;
        // A second member watches, to show that a bad frame does not disturb the others in the
        // room.
        QVERIFY(connectMember(other, server, m_sharedRoom.teacherPath, m_sharedTeacherId, QStringLiteral("teacher")));

        if (binary)
            sender.sendBinary(frame);
        else
            sender.sendText(QString::fromUtf8(frame));
        // Heartbeats are answered, and only they: nothing came back for the dropped frame.
        sender.sendEvent(QStringLiteral("heartbeat"));
        QVERIFY(sender.next(QStringLiteral("heartbeat_ack")));
        // The first two types come from members arriving and may appear at any point; a further
        // type, such as an error message, fails the test.
        const QStringList expectedTypes{QStringLiteral("room_joined"), QStringLiteral("member_count_changed"),
                                        QStringLiteral("heartbeat_ack")};
        int acks = 0;
        for (const WsEnvelope &envelope : sender.received()) {
            QVERIFY2(expectedTypes.contains(envelope.type()), qPrintable(envelope.type()));
            acks += envelope.type() == QLatin1String("heartbeat_ack") ? 1 : 0;
        }
        // Some of the bad frames name the heartbeat type themselves. A second acknowledgement
        // would mean that such a frame had been acted on.
        QCOMPARE(acks, 1);
        other.sendEvent(QStringLiteral("heartbeat"));
        QVERIFY(other.next(QStringLiteral("heartbeat_ack")));
        QVERIFY(sender.isOpen() && other.isOpen());
    }

    void oversizedFrameClosesOnlyItsSender()
    {
        TestServer::Options options;
        // The body cap for HTTP requests limits channel frames as well.
        options.extraArguments = {QStringLiteral("--max-body-bytes"), QStringLiteral("4096")};
        TestServer server(options);
        QVERIFY(server.start());
        const Room room = createRoom(server);
        const Student student = join(server, room, QStringLiteral("学生"));
        ChannelClient teacher;
        QVERIFY(connectMember(teacher, server, room.teacherPath, newId(), QStringLiteral("teacher")));
        ChannelClient sender;
        QVERIFY(connectMember(sender, server, student.wsPath, student.clientId, QStringLiteral("student")));
        // Both arrivals are taken here so that the next count event, read after the close, is the
        // one for the student leaving.
        QVERIFY(teacher.next(QStringLiteral("member_count_changed"))); // its own arrival
        QVERIFY(teacher.next(QStringLiteral("member_count_changed"))); // the student's

        // A proper heartbeat apart from its size: 5000 bytes of padding plus 41 of JSON make 5041,
        // over the cap of 4096.
        sender.sendText(
            QStringLiteral(R"({"type":"heartbeat","payload":{"pad":"%1"}})").arg(QString(5000, QLatin1Char('x'))));
        QVERIFY(sender.waitForClose());
        // 1009 is WebSocket's standard code for a message that is too big.
        QCOMPARE(sender.closeCode(), 1009);

        const std::optional<WsEnvelope> left = teacher.next(QStringLiteral("member_count_changed"));
        QVERIFY(left);
        // The sender no longer counts and the teacher remains. The heartbeat below then shows that
        // the teacher's channel is still served.
        QCOMPARE(valueAt(left->payload(), QStringLiteral("member_count")).toInteger(), std::optional<qint64>(1));
        teacher.sendEvent(QStringLiteral("heartbeat"));
        QVERIFY(teacher.next(QStringLiteral("heartbeat_ack")));
    }
};

QTEST_GUILESS_MAIN(TestRoomChannel)
#include "test_room_channel.moc"
