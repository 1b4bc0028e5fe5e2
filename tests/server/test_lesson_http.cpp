/*
 * Drives the lesson commands of a running server over HTTP and checks three things for each: the
 * answer, the events that reach each member's open channel, and what a fresh connection is told in
 * "room_joined". Each test opens its own room with openClassroom(), so the tests can share one
 * server without seeing each other's events. Checks that an event did not come go through
 * typesReceived(), whose heartbeat makes sure that earlier frames have arrived. The tests for
 * protocol levels and for a restart start servers of their own.
 */
#include "channel_client.h"
#include "http_client.h"
#include "support/test_server.h"

#include "wire/json/json_read.h"

#include <QMap>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

const QString kItem = QStringLiteral("math-001");
const QString kOtherItem = QStringLiteral("physics-001");
const QString kTeacher = QStringLiteral("teacher");
const QString kStudent = QStringLiteral("student");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A member's value in an object, or null when absent.
json::Value valueAt(const json::Value &object, const QString &key)
{
    const json::Value *value = object.member(key);
    return value ? *value : json::Value();
}

// An absent member and one that is not text both give an empty string, so a comparison with a
// non-empty text also proves that the member is there.
QString textAt(const json::Value &object, const QString &key)
{
    return valueAt(object, key).toText().value_or(QString());
}

// "member_display_names" as a map, whatever the order of its keys.
QMap<QString, QString> namesOf(const json::Value &payload)
{
    QMap<QString, QString> names;
    for (const json::Value::Member &member : valueAt(payload, QStringLiteral("member_display_names")).members())
        names.insert(member.first, member.second.toText().value_or(QString()));
    return names;
}

// The member of a channel: its path, id and open connection.
struct Member
{
    QString clientId;
    QString wsPath;
    QString role;
    // A channel is a QObject and cannot be copied, so a member owns it by pointer; a reconnect
    // puts a new client in place of the old one.
    std::unique_ptr<ChannelClient> channel = std::make_unique<ChannelClient>();
};

// A room on a real server with its teacher and two students connected.
struct Classroom
{
    QString roomId;
    QString code;
    Member teacher;
    Member first;
    Member second;

    // The pointers lead into this object, so the list must not outlive the classroom. The teacher
    // comes first, which is also the order in which openClassroom() connects the members.
    QList<Member *> members() { return {&teacher, &first, &second}; }
};

} // namespace

class TestLessonHttp : public QObject
{
    Q_OBJECT

private:
    HttpClient m_http;
    // Shared by the bodyOf() calls and alive as long as the test object. openClassroom() takes all
    // it needs out of one reader before it has the next answer parsed.
    json::DocumentParser m_parser;
    std::unique_ptr<TestServer> m_server;

    // The body must be a JSON object; use jsonValue() where a value is needed that outlives its
    // parser.
    json::ObjectReader bodyOf(const HttpAnswer &answer)
    {
        return json::ObjectReader(m_parser.parseObject(answer.body));
    }

    // The parser is local and gone on return, so the value handed back has to stand on its own.
    static json::Value jsonValue(const QByteArray &text)
    {
        json::DocumentParser parser;
        return json::Value::fromElement(parser.parse(text));
    }

    // The server learns who is calling from the X-Client-Id header alone, so the same request can
    // be made as the teacher, a student or a stranger by changing clientId.
    HttpAnswer call(const TestServer &server, const QByteArray &method, const QString &path, const QString &clientId,
                    const QByteArray &body = QByteArray())
    {
        return m_http.send(method, server.apiBaseUrl() + path, body, {{"X-Client-Id", clientId.toUtf8()}});
    }

    // The path is relative to the room and starts with a slash: "/focus" becomes "/rooms/<room
    // id>/focus". The room id goes in here, not the code that students join with.
    HttpAnswer teacherCall(const TestServer &server, const Classroom &room, const QByteArray &method,
                           const QString &path, const QByteArray &body = QByteArray())
    {
        return call(server, method, QStringLiteral("/rooms/%1").arg(room.roomId) + path, room.teacher.clientId, body);
    }

    // Gives an empty string when the answer has no "error" object, so a success never matches an
    // expected code.
    QString errorCode(const HttpAnswer &answer)
    {
        const auto error = bodyOf(answer).optionalObject("error");
        return error ? json::ObjectReader(*error).requiredText("code") : QString();
    }

    // Waits for "room_joined" and not just for the handshake, so the member is in the room before
    // the test sends its first command. Inside this class the name hides QObject::connect.
    bool connect(const TestServer &server, Member &member)
    {
        member.channel = std::make_unique<ChannelClient>();
        return member.channel->open(server.origin(), member.wsPath, member.clientId, member.role)
            && member.channel->next(QStringLiteral("room_joined"));
    }

    // The payload of a fresh connection's "room_joined".
    std::optional<json::Value> rejoin(const TestServer &server, Member &member)
    {
        member.channel = std::make_unique<ChannelClient>();
        if (!member.channel->open(server.origin(), member.wsPath, member.clientId, member.role))
            return std::nullopt;
        const std::optional<WsEnvelope> joined = member.channel->next(QStringLiteral("room_joined"));
        return joined ? std::optional(joined->payload()) : std::nullopt;
    }

    // The room has to exist before the students can join by its code, and they must have joined
    // before they can connect with the ids they are given. The teacher differs: it makes up its
    // own id and first shows it when its channel opens. QVERIFY cannot be used here because it
    // returns without a value, so a failed connection is only logged and the test's own checks
    // then fail.
    Classroom openClassroom(const TestServer &server)
    {
        Classroom room;
        const json::ObjectReader created = bodyOf(m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}"));
        room.roomId = created.requiredText("room_id");
        room.code = created.requiredText("code");
        room.teacher.clientId = newId();
        room.teacher.wsPath = created.requiredText("ws_url");
        room.teacher.role = kTeacher;
        // The pairs hold pointers into `room`, so the ids and paths read below are written to the
        // classroom itself.
        for (const auto &[member, name] :
             {std::pair{&room.first, QStringLiteral("张三")}, std::pair{&room.second, QStringLiteral("李四")}}) {
            const QByteArray request = QStringLiteral(R"({"role":"student","display_name":"%1"})").arg(name).toUtf8();
            // The display name goes in the join request, and the later tests expect to find these
            // two names in "member_display_names".
            const json::ObjectReader joined = bodyOf(
                m_http.post(server.apiBaseUrl() + QStringLiteral("/rooms/%1/join").arg(room.code), request));
            member->clientId = joined.requiredText("client_id");
            member->wsPath = joined.requiredText("ws_url");
            member->role = kStudent;
        }
        for (Member *member : room.members()) {
            if (!connect(server, *member))
                qWarning("a member could not connect");
        }
        return room;
    }

    // The types a member received since it connected, once every frame sent
    // before this call has arrived (the server answers a heartbeat after them).
    static QStringList typesReceived(Member &member)
    {
        // The acknowledgement serves as a barrier: once it is here, what the server sent on this
        // channel before it is here too. A test can then say that an event is missing without
        // sleeping for some time and hoping.
        member.channel->sendEvent(QStringLiteral("heartbeat"));
        // next() moves past all envelopes before the acknowledgement, so a later next() no longer
        // finds them; received() still holds them.
        if (!member.channel->next(QStringLiteral("heartbeat_ack")))
            return {QStringLiteral("no heartbeat_ack")};
        QStringList types;
        for (const WsEnvelope &envelope : member.channel->received()) {
            // Each call adds an acknowledgement of its own, which would otherwise show up in the
            // lists that later calls return.
            if (envelope.type() != QLatin1String("heartbeat_ack"))
                types.append(envelope.type());
        }
        return types;
    }

    // Every envelope of the type the member has received.
    static QList<json::Value> payloadsOf(Member &member, const QString &type)
    {
        (void)typesReceived(member);
        // The list is in order of arrival, so front() is the oldest payload and back() the newest.
        // It covers the current connection only, since a reconnect starts a new client.
        QList<json::Value> payloads;
        for (const WsEnvelope &envelope : member.channel->received()) {
            if (envelope.type() == type)
                payloads.append(envelope.payload());
        }
        return payloads;
    }

private slots:
    // Runs once before the tests. The server and its rooms stay up for all the tests that use
    // m_server, so a test must not stop it or expect it to have no other rooms.
    void initTestCase()
    {
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->start());
    }

    void cleanupTestCase() { m_server.reset(); }

    // Sets the focus to a student, then to an unknown id, then to null. Each accepted change must
    // show both as an event and in the teacher's next "room_joined".
    void focusReachesOnlyTheTeacherAndIsStored()
    {
        Classroom room = openClassroom(*m_server);
        QCOMPARE(teacherCall(*m_server, room, "PUT", QStringLiteral("/focus"),
                             QStringLiteral(R"({"student_client_id":"%1"})").arg(room.first.clientId).toUtf8())
                     .status,
                 200);
        const QList<json::Value> focus = payloadsOf(room.teacher, QStringLiteral("focus_changed"));
        QCOMPARE(focus.size(), 1);
        // The whole payload is compared, so an extra member in the event would fail the test as
        // well.
        QCOMPARE(focus.front().toJson(),
                 QStringLiteral(R"({"focused_student_client_id":"%1"})").arg(room.first.clientId).toUtf8());
        for (Member *student : {&room.first, &room.second})
            QVERIFY(!typesReceived(*student).contains(QStringLiteral("focus_changed")));

        const std::optional<json::Value> joined = rejoin(*m_server, room.teacher);
        QVERIFY(joined);
        QCOMPARE(textAt(*joined, QStringLiteral("focused_student_client_id")), room.first.clientId);

        // A well-formed id that belongs to nobody in the room is answered as not found, not as a
        // bad request.
        const HttpAnswer unknown = teacherCall(*m_server, room, "PUT", QStringLiteral("/focus"),
                                               QStringLiteral(R"({"student_client_id":"%1"})").arg(newId()).toUtf8());
        QCOMPARE(unknown.status, 404);
        QCOMPARE(errorCode(unknown), QStringLiteral("NOT_FOUND"));
        QCOMPARE(teacherCall(*m_server, room, "PUT", QStringLiteral("/focus"), R"({"student_client_id":null})").status,
                 200);
        // The teacher reconnected above, so its list no longer holds the first focus event; the
        // newest one must carry the null.
        QCOMPARE(payloadsOf(room.teacher, QStringLiteral("focus_changed")).back().toJson(),
                 QByteArray(R"({"focused_student_client_id":null})"));
        // valueAt() gives null for an absent member too, so this accepts both ways of saying that
        // no student is in focus.
        QVERIFY(valueAt(*rejoin(*m_server, room.teacher), QStringLiteral("focused_student_client_id")).isNull());
    }

    // Renames a student and then the teacher, and checks who is told each time and whose names
    // each role sees on joining.
    void renameReachesTheTeacherAndTheRenamedMember()
    {
        Classroom room = openClassroom(*m_server);
        const QString firstPath = QStringLiteral("/members/%1").arg(room.first.clientId);
        QCOMPARE(teacherCall(*m_server, room, "PATCH", firstPath,
                             QStringLiteral(R"({"display_name":"  小明\u202E "})").toUtf8())
                     .status,
                 200);
        // Compared byte for byte, so the order of the keys counts: "client_id" comes before
        // "display_name".
        const QByteArray renamed =
            QStringLiteral(R"({"client_id":"%1","display_name":"小明"})").arg(room.first.clientId).toUtf8();
        for (Member *receiver : {&room.teacher, &room.first}) {
            const QList<json::Value> events = payloadsOf(*receiver, QStringLiteral("member_renamed"));
            QCOMPARE(events.size(), 1);
            QCOMPARE(events.front().toJson(), renamed);
        }
        QVERIFY(!typesReceived(room.second).contains(QStringLiteral("member_renamed")));

        // The teacher renames itself: only it hears of it, and its names then hold its own id.
        QCOMPARE(teacherCall(*m_server, room, "PATCH", QStringLiteral("/members/%1").arg(room.teacher.clientId),
                             QStringLiteral(R"({"display_name":"王老师"})").toUtf8())
                     .status,
                 200);
        // The teacher has now heard of two renames, the student's and its own, while the student
        // still has only the one about itself.
        QCOMPARE(payloadsOf(room.teacher, QStringLiteral("member_renamed")).size(), 2);
        QCOMPARE(payloadsOf(room.first, QStringLiteral("member_renamed")).size(), 1);
        QVERIFY(!typesReceived(room.second).contains(QStringLiteral("member_renamed")));
        const std::optional<json::Value> teacherJoined = rejoin(*m_server, room.teacher);
        QVERIFY(teacherJoined);
        const QMap<QString, QString> teacherView{{room.teacher.clientId, QStringLiteral("王老师")},
                                                 {room.first.clientId, QStringLiteral("小明")},
                                                 {room.second.clientId, QStringLiteral("李四")}};
        QCOMPARE(namesOf(*teacherJoined), teacherView);
        // A student still sees only its own name, and never the teacher's id.
        const std::optional<json::Value> secondJoined = rejoin(*m_server, room.second);
        QVERIFY(secondJoined);
        // Comparing the whole map proves both halves: the student's own name is there and no other
        // id is.
        QCOMPARE(namesOf(*secondJoined), (QMap<QString, QString>{{room.second.clientId, QStringLiteral("李四")}}));

        // Two spaces are a text, but nothing is left of them after trimming, so the name counts as
        // empty and is refused like the missing one below.
        const HttpAnswer empty = teacherCall(*m_server, room, "PATCH", firstPath, R"({"display_name":"  "})");
        QCOMPARE(empty.status, 400);
        QCOMPARE(errorCode(empty), QStringLiteral("BAD_REQUEST"));
        QCOMPARE(teacherCall(*m_server, room, "PATCH", firstPath, R"({})").status, 400);
        // The body is valid here, so the 404 comes from the member id alone.
        QCOMPARE(
            teacherCall(*m_server, room, "PATCH", QStringLiteral("/members/%1").arg(newId()), R"({"display_name":"x"})")
                .status,
            404);
    }

    // Follows one question through showing, closing and refused requests. The room snapshot and
    // the "room_joined" of a new connection must agree with the events.
    void questionForTheRoomReachesEveryoneAndIsStored()
    {
        Classroom room = openClassroom(*m_server);
        const HttpAnswer shown = teacherCall(*m_server, room, "POST", QStringLiteral("/question/display"),
                                             QStringLiteral(R"({"item_id":"%1"})").arg(kItem).toUtf8());
        QCOMPARE(shown.status, 200);
        for (Member *member : room.members()) {
            const QList<json::Value> events = payloadsOf(*member, QStringLiteral("question_displayed"));
            QCOMPARE(events.size(), 1);
            QCOMPARE(textAt(events.front(), QStringLiteral("item_id")), kItem);
            const json::Value snapshot = valueAt(events.front(), QStringLiteral("snapshot"));
            QCOMPARE(textAt(snapshot, QStringLiteral("type")), QStringLiteral("single_choice"));
            QVERIFY(!textAt(snapshot, QStringLiteral("stem")).isEmpty());
            QCOMPARE(valueAt(snapshot, QStringLiteral("options")).elements().size(), 4);
        }
        // The snapshot is taken from an event and put into the expected text, so the test needs no
        // copy of the question and still proves that the stored form is the same as the one sent.
        const QByteArray snapshotJson = valueAt(payloadsOf(room.first, QStringLiteral("question_displayed")).front(),
                                                QStringLiteral("snapshot"))
                                            .toJson();
        const QByteArray visible = QStringLiteral(R"({"is_visible":true,"item_id":"%1","snapshot":%2})")
                                       .arg(kItem, QString::fromUtf8(snapshotJson))
                                       .toUtf8();
        // Reads the question anew on each call, before and after closing. The request carries no
        // client id.
        const auto snapshotQuestion = [&] {
            const HttpAnswer snapshot = m_http.get(m_server->apiBaseUrl()
                                                   + QStringLiteral("/rooms/%1/snapshot").arg(room.roomId));
            return valueAt(jsonValue(snapshot.body), QStringLiteral("current_question")).toJson();
        };
        QCOMPARE(snapshotQuestion(), visible);
        // From here on the second student has a new channel, which did not see the question being
        // displayed. The last check of this test depends on that.
        QCOMPARE(valueAt(*rejoin(*m_server, room.second), QStringLiteral("current_question")).toJson(), visible);

        QCOMPARE(teacherCall(*m_server, room, "POST", QStringLiteral("/question/close")).status, 200);
        // The second student's new channel receives the close like the others, so each member has
        // exactly one.
        for (Member *member : room.members())
            QCOMPARE(payloadsOf(*member, QStringLiteral("question_closed")).size(), 1);
        // Closing hides the question but does not remove it: the comma after false shows that more
        // members follow in the object.
        QVERIFY(snapshotQuestion().startsWith(R"({"is_visible":false,)"));
        QVERIFY(valueAt(*rejoin(*m_server, room.first), QStringLiteral("current_question"))
                    .toJson()
                    .startsWith(R"({"is_visible":false,)"));

        const HttpAnswer unknown = teacherCall(*m_server, room, "POST", QStringLiteral("/question/display"),
                                               R"({"item_id":"no-such-item"})");
        QCOMPARE(unknown.status, 404);
        QCOMPARE(errorCode(unknown), QStringLiteral("NOT_FOUND"));
        // The item id must be text; the number 7 is refused as a bad request before it could count
        // as an unknown item.
        QCOMPARE(teacherCall(*m_server, room, "POST", QStringLiteral("/question/display"), R"({"item_id":7})").status,
                 400);
        // This channel was opened after the question was shown, so a "question_displayed" on it
        // could only come from one of the two refused requests.
        QVERIFY(!typesReceived(room.second).contains(QStringLiteral("question_displayed")));
    }

    // Gives a question to one student, then to several at once. The counts build on each other, so
    // no member may reconnect before the batch has been checked.
    void questionsForStudentsReachThatStudentAndTheTeacher()
    {
        Classroom room = openClassroom(*m_server);
        QCOMPARE(teacherCall(*m_server, room, "POST", QStringLiteral("/students/%1/question").arg(room.first.clientId),
                             QStringLiteral(R"({"item_id":"%1"})").arg(kItem).toUtf8())
                     .status,
                 200);
        QCOMPARE(payloadsOf(room.teacher, QStringLiteral("student_question_displayed")).size(), 1);
        const QList<json::Value> own = payloadsOf(room.first, QStringLiteral("student_question_displayed"));
        QCOMPARE(own.size(), 1);
        QCOMPARE(textAt(own.front(), QStringLiteral("student_client_id")), room.first.clientId);
        QCOMPARE(textAt(own.front(), QStringLiteral("item_id")), kItem);
        QVERIFY(valueAt(own.front(), QStringLiteral("snapshot")).isObject());
        QVERIFY(!typesReceived(room.second).contains(QStringLiteral("student_question_displayed")));

        // Refused batches send nothing and store nothing.
        const QString batchPath = QStringLiteral("/students/batch/question");
        // One id belongs to the room and the other to nobody. The batch is refused as a whole, so
        // the known student must not get the question either.
        const HttpAnswer withStranger = teacherCall(*m_server, room, "POST", batchPath,
                                                    QStringLiteral(R"({"client_ids":["%1","%2"],"item_id":"%3"})")
                                                        .arg(room.second.clientId, newId(), kOtherItem)
                                                        .toUtf8());
        QCOMPARE(withStranger.status, 404);
        // An empty list, a text in place of the list, a number among the ids, and no list at all.
        // The item is the same valid one each time, so only "client_ids" can be the reason.
        for (const QByteArray &body :
             {QByteArray(R"({"client_ids":[],"item_id":"math-001"})"),
              QByteArray(R"({"client_ids":"x","item_id":"math-001"})"),
              QByteArray(R"({"client_ids":[7],"item_id":"math-001"})"), QByteArray(R"({"item_id":"math-001"})")}) {
            const HttpAnswer refused = teacherCall(*m_server, room, "POST", batchPath, body);
            // Prints the body on failure, since the line number alone would not tell which of the
            // four it was.
            QVERIFY2(refused.status == 400, body.constData());
            QCOMPARE(errorCode(refused), QStringLiteral("BAD_REQUEST"));
        }
        QVERIFY(!typesReceived(room.second).contains(QStringLiteral("student_question_displayed")));

        const HttpAnswer batch = teacherCall(*m_server, room, "POST", batchPath,
                                             QStringLiteral(R"({"client_ids":["%1","%2"],"item_id":"%3"})")
                                                 .arg(room.first.clientId, room.second.clientId, kOtherItem)
                                                 .toUtf8());
        QCOMPARE(batch.status, 200);
        // One event from the single question and one for each of the two students in the batch
        // make three.
        QCOMPARE(payloadsOf(room.teacher, QStringLiteral("student_question_displayed")).size(), 3);
        for (Member *student : {&room.first, &room.second}) {
            const QList<json::Value> events = payloadsOf(*student, QStringLiteral("student_question_displayed"));
            // The first student has two events by now, so the newest is the one from the batch. It
            // names the receiving student, not the other one.
            QCOMPARE(textAt(events.back(), QStringLiteral("student_client_id")), student->clientId);
            QCOMPARE(textAt(events.back(), QStringLiteral("item_id")), kOtherItem);
        }
        // Its only event is the one from the accepted batch, which confirms again that the refused
        // ones sent nothing.
        QCOMPARE(payloadsOf(room.second, QStringLiteral("student_question_displayed")).size(), 1);

        const std::optional<json::Value> teacherJoined = rejoin(*m_server, room.teacher);
        QVERIFY(teacherJoined);
        const QList<json::Value> assigned = valueAt(*teacherJoined, QStringLiteral("student_questions")).elements();
        // Two entries and not three: the batch replaced the first student's earlier question, so
        // each student has one, and both are the other item.
        QCOMPARE(assigned.size(), 2);
        QStringList students;
        for (const json::Value &question : assigned) {
            students.append(textAt(question, QStringLiteral("student_client_id")));
            QCOMPARE(textAt(question, QStringLiteral("item_id")), kOtherItem);
            QVERIFY(valueAt(question, QStringLiteral("snapshot")).isObject());
        }
        // The ids differ from run to run and the order of the entries is not what is tested, so
        // both lists are sorted before they are compared.
        students.sort();
        QStringList expected{room.first.clientId, room.second.clientId};
        expected.sort();
        QCOMPARE(students, expected);
        const std::optional<json::Value> firstJoined = rejoin(*m_server, room.first);
        QVERIFY(firstJoined);
        // A student gets its own question under a key of its own, where the teacher gets a list of
        // all students' questions.
        const json::Value mine = valueAt(*firstJoined, QStringLiteral("my_student_question"));
        QCOMPARE(textAt(mine, QStringLiteral("student_client_id")), room.first.clientId);
        QCOMPARE(textAt(mine, QStringLiteral("item_id")), kOtherItem);
    }

    // A score belongs to a student and an item. The test scores two students on one item, scores
    // the first again, and follows the results through the answers, the events, the list and the
    // joins.
    void scoresReachTheStudentAndTheTeacherAndReplaceByKey()
    {
        Classroom room = openClassroom(*m_server);
        // `extra` is either empty or a further member with its own leading comma. It is filled in
        // last, so a percent sign in it would not be taken for a placeholder.
        const auto submit = [&](const QString &student, const QString &item, int score, const QString &extra) {
            return teacherCall(*m_server, room, "PUT", QStringLiteral("/scores"),
                               QStringLiteral(R"({"student_client_id":"%1","item_id":"%2","score":%3%4})")
                                   .arg(student, item)
                                   .arg(score)
                                   .arg(extra)
                                   .toUtf8());
        };
        const HttpAnswer answer = submit(room.first.clientId, kItem, 80, QStringLiteral(R"(,"comment":"不错")"));
        QCOMPARE(answer.status, 200);
        const json::Value score = jsonValue(answer.body);
        QCOMPARE(textAt(score, QStringLiteral("student_client_id")), room.first.clientId);
        QCOMPARE(textAt(score, QStringLiteral("item_id")), kItem);
        QCOMPARE(valueAt(score, QStringLiteral("score")).toInteger(), std::optional<qint64>(80));
        QCOMPARE(textAt(score, QStringLiteral("comment")), QStringLiteral("不错"));
        QVERIFY(!textAt(score, QStringLiteral("stem_preview")).isEmpty());
        const QString scoredAt = textAt(score, QStringLiteral("scored_at"));
        // Accepts a UTC time such as 2024-05-06T07:08:09Z, with or without three digits of
        // milliseconds, since the moment of scoring cannot be known beforehand.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?Z$)"))
                     .match(scoredAt)
                     .hasMatch(),
                 qPrintable(scoredAt));

        // The answer and both events carry the same JSON, byte for byte. value(0) gives a default
        // value for an empty list, so a missing event fails the comparison and does not stop the
        // program as front() would.
        QCOMPARE(payloadsOf(room.first, QStringLiteral("score_received")).value(0).toJson(), answer.body);
        QCOMPARE(payloadsOf(room.teacher, QStringLiteral("student_score_updated")).value(0).toJson(), answer.body);
        // The two roles get the score under different event types, and neither may receive the
        // other's.
        QVERIFY(!typesReceived(room.first).contains(QStringLiteral("student_score_updated")));
        QVERIFY(!typesReceived(room.teacher).contains(QStringLiteral("score_received")));
        const QStringList secondTypes = typesReceived(room.second);
        QVERIFY(!secondTypes.contains(QStringLiteral("score_received")));
        QVERIFY(!secondTypes.contains(QStringLiteral("student_score_updated")));

        QCOMPARE(submit(room.second.clientId, kItem, 60, QString()).status, 200);
        const HttpAnswer replaced = submit(room.first.clientId, kItem, 95, QString());
        QCOMPARE(replaced.status, 200);
        // The new score came without a comment, and the old one must not remain: a replacement
        // takes the whole entry, not just the fields that were sent.
        QVERIFY(!jsonValue(replaced.body).member(QStringLiteral("comment")));
        const HttpAnswer listed = teacherCall(*m_server, room, "GET", QStringLiteral("/scores"));
        QCOMPARE(listed.status, 200);
        const QList<json::Value> scores = valueAt(jsonValue(listed.body), QStringLiteral("scores")).elements();
        // Three submissions leave two entries. The first student's was replaced, and it now stands
        // after the second student's, so the latest scoring is last.
        QCOMPARE(scores.size(), 2);
        QCOMPARE(textAt(scores.at(0), QStringLiteral("student_client_id")), room.second.clientId);
        QCOMPARE(scores.at(1).toJson(), replaced.body);

        const std::optional<json::Value> teacherJoined = rejoin(*m_server, room.teacher);
        QVERIFY(teacherJoined);
        QCOMPARE(valueAt(*teacherJoined, QStringLiteral("scores")).toJson(),
                 valueAt(jsonValue(listed.body), QStringLiteral("scores")).toJson());
        const std::optional<json::Value> firstJoined = rejoin(*m_server, room.first);
        QVERIFY(firstJoined);
        // The student's list is exactly its one current score, in the same bytes as the answer
        // that set it, with no trace of the earlier 80.
        QCOMPARE(valueAt(*firstJoined, QStringLiteral("my_scores")).toJson(), "[" + replaced.body + "]");
        // The list of the whole room goes to the teacher only.
        QVERIFY(!firstJoined->member(QStringLiteral("scores")));
    }

    // Each row breaks a single rule and leaves the rest of the body valid, so the expected status
    // has one cause. The student's id is filled in by the test, since the room does not exist yet
    // when the rows are made.
    void refusedScores_data()
    {
        QTest::addColumn<QString>("body"); // %1: a student of the room
        QTest::addColumn<int>("status");

        // -1 and, in the next row, 101 lie one step outside the range from 0 to 100.
        QTest::newRow("below the range") << QStringLiteral(
            R"({"student_client_id":"%1","item_id":"math-001","score":-1})")
                                         << 400;
        QTest::newRow("above the range") << QStringLiteral(
            R"({"student_client_id":"%1","item_id":"math-001","score":101})")
                                         << 400;
        // 80.0 equals a whole number but is written as a fraction, and that is enough to refuse
        // it.
        QTest::newRow("not an integer") << QStringLiteral(
            R"({"student_client_id":"%1","item_id":"math-001","score":80.0})")
                                        << 400;
        QTest::newRow("no score") << QStringLiteral(R"({"student_client_id":"%1","item_id":"math-001"})") << 400;
        QTest::newRow("no item") << QStringLiteral(R"({"student_client_id":"%1","score":80})") << 400;
        // 501 characters are one more than allowed. The first argument puts "%1" back in its
        // place, so the student's id can still be filled in later; both arguments are replaced in
        // one pass, which leaves the new "%1" alone.
        QTest::newRow("comment over 500")
            << QStringLiteral(R"({"student_client_id":"%1","item_id":"math-001","score":80,"comment":"%2"})")
                   .arg(QStringLiteral("%1"), QString(501, QLatin1Char('a')))
            << 400;
        // The x in front turns a student's id into one that nobody has, so the answer is not found
        // and not bad request.
        QTest::newRow("not a student") << QStringLiteral(
            R"({"student_client_id":"x%1","item_id":"math-001","score":80})")
                                       << 404;
    }

    void refusedScores()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        Classroom room = openClassroom(*m_server);
        QCOMPARE(teacherCall(*m_server, room, "PUT", QStringLiteral("/scores"), body.arg(room.first.clientId).toUtf8())
                     .status,
                 status);
        QVERIFY(!typesReceived(room.first).contains(QStringLiteral("score_received")));
        // The room is new for each row, so an empty list proves that the refused score was not
        // stored.
        QCOMPARE(valueAt(jsonValue(teacherCall(*m_server, room, "GET", QStringLiteral("/scores")).body),
                         QStringLiteral("scores"))
                     .toJson(),
                 QByteArray("[]"));
    }

    // Exports one score whose name and comment contain what a spreadsheet or a CSV reader would
    // misread, and checks the bytes of the file as well as its download name.
    void csvExportNamesStudentsAndNeutralisesFormulas()
    {
        Classroom room = openClassroom(*m_server);
        QCOMPARE(teacherCall(*m_server, room, "PATCH", QStringLiteral("/members/%1").arg(room.first.clientId),
                             "{\"display_name\":\"=cmd|\\u0027 /C calc\\u0027!A0\"}")
                     .status,
                 200);
        // The comment holds a comma and quotes, the characters that need quoting in CSV.
        QCOMPARE(teacherCall(*m_server, room, "PUT", QStringLiteral("/scores"),
                             QStringLiteral("{\"student_client_id\":\"%1\",\"item_id\":\"%2\",\"score\":88,"
                                            "\"comment\":\"好, 但\\\"再\\\"想想\"}")
                                 .arg(room.first.clientId, kItem)
                                 .toUtf8())
                     .status,
                 200);

        const HttpAnswer csv = teacherCall(*m_server, room, "GET", QStringLiteral("/export/scores.csv"));
        QCOMPARE(csv.status, 200);
        QCOMPARE(csv.contentType, QByteArray("text/csv; charset=utf-8"));
        // The UTF-8 byte order mark, which lets spreadsheet programs recognise the encoding. It is
        // three bytes long, so the text starts at offset 3.
        QVERIFY(csv.body.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(csv.body.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3); // header, one score, and the empty rest after the last CRLF
        QCOMPARE(lines.at(0), QStringLiteral("学生姓名,题目编号,题干摘要,得分,评语,评分时间（UTC）"));
        // The apostrophe put in front makes the cell plain text. The name has no comma or double
        // quote, so the field itself is not quoted.
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("'=cmd|' /C calc'!A0,math-001,")), qPrintable(lines.at(1)));
        // The comment is enclosed in quotes because of its comma, and each quote inside it is
        // doubled.
        QVERIFY(lines.at(1).contains(QStringLiteral(",88,\"好, 但\"\"再\"\"想想\",")));
        QVERIFY(lines.at(2).isEmpty());
        // The file names students by their display names; the ids, which identify callers to the
        // server, must not appear in it.
        for (const Member *member : room.members())
            QVERIFY(!csv.body.contains(member->clientId.toUtf8()));

        // HttpAnswer does not keep the Content-Disposition header, so the file is requested once
        // more with a manager of the test's own.
        QNetworkRequest request(
            QUrl(m_server->apiBaseUrl() + QStringLiteral("/rooms/%1/export/scores.csv").arg(room.roomId)));
        request.setRawHeader("X-Client-Id", room.teacher.clientId.toUtf8());
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(request);
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        // The name is made of the room's code, not its id, and the current day in UTC, for example
        // scores-<code>-20240506.csv.
        const QString expectedName = QStringLiteral("scores-%1-%2.csv")
                                         .arg(room.code,
                                              QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd")));
        QCOMPARE(reply->rawHeader("Content-Disposition"),
                 QStringLiteral("attachment; filename=\"%1\"").arg(expectedName).toUtf8());
        delete reply;
    }

    // One row for each teacher command. {room} and {student} stand for ids that are only known
    // once the test has opened its classroom.
    void teacherCommandsRefuseOtherIds_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // {room}, {student}: ids of the classroom
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("focus") << QByteArray("PUT") << QStringLiteral("/rooms/{room}/focus")
                               << QByteArray(R"({"student_client_id":null})");
        QTest::newRow("rename") << QByteArray("PATCH") << QStringLiteral("/rooms/{room}/members/{student}")
                                << QByteArray(R"({"display_name":"x"})");
        QTest::newRow("display question") << QByteArray("POST") << QStringLiteral("/rooms/{room}/question/display")
                                          << QByteArray(R"({"item_id":"math-001"})");
        QTest::newRow("close question") << QByteArray("POST") << QStringLiteral("/rooms/{room}/question/close")
                                        << QByteArray();
        QTest::newRow("student question")
            << QByteArray("POST") << QStringLiteral("/rooms/{room}/students/{student}/question")
            << QByteArray(R"({"item_id":"math-001"})");
        // The teacher would get 400 for this empty list, so the expected 403 shows that the caller
        // is checked before the body.
        QTest::newRow("batch question") << QByteArray("POST") << QStringLiteral("/rooms/{room}/students/batch/question")
                                        << QByteArray(R"({"client_ids":[],"item_id":"math-001"})");
        // Likewise, "x" is no student and would give the teacher 404; another caller must not
        // learn even that.
        QTest::newRow("submit score") << QByteArray("PUT") << QStringLiteral("/rooms/{room}/scores")
                                      << QByteArray(R"({"student_client_id":"x","item_id":"math-001","score":1})");
        QTest::newRow("list scores") << QByteArray("GET") << QStringLiteral("/rooms/{room}/scores") << QByteArray();
        QTest::newRow("export") << QByteArray("GET") << QStringLiteral("/rooms/{room}/export/scores.csv")
                                << QByteArray();
        QTest::newRow("end") << QByteArray("POST") << QStringLiteral("/rooms/{room}/end") << QByteArray();
    }

    void teacherCommandsRefuseOtherIds()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        Classroom room = openClassroom(*m_server);
        const QString target = QString(path)
                                   .replace(QStringLiteral("{room}"), room.roomId)
                                   .replace(QStringLiteral("{student}"), room.first.clientId);
        // Both students of the room, a stranger with a well-formed id, and an empty id. The first
        // student is refused even where the command concerns that student.
        for (const QString &clientId : {room.first.clientId, room.second.clientId, newId(), QString()}) {
            const HttpAnswer refused = call(*m_server, method, target, clientId, body);
            QCOMPARE(refused.status, 403);
            QCOMPARE(errorCode(refused), QStringLiteral("FORBIDDEN"));
        }
        for (Member *member : room.members()) {
            QStringList types = typesReceived(*member);
            // How many of these a member sees depends on who connected after it, so they are left
            // out. Only "room_joined" may remain: a refused command, including the one to end the
            // room, must cause no event.
            types.removeAll(QStringLiteral("member_count_changed"));
            QCOMPARE(types, QStringList{QStringLiteral("room_joined")});
        }
    }

    // Lists by name the commands that a server of each level does not offer. Displaying and
    // closing a question and ending the room appear in no list, so they must exist at level 1
    // already.
    void protocolLevelDecidesWhichCommandsExist_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("missing"); // the commands answered as unknown paths

        const QStringList studentCommands{QStringLiteral("focus"), QStringLiteral("rename"),
                                          QStringLiteral("student question"), QStringLiteral("submit score"),
                                          QStringLiteral("list scores")};
        const QStringList levelThree{QStringLiteral("batch question"), QStringLiteral("export")};
        // Level 1 lacks seven of the ten commands: the five that come with level 2 and the two of
        // level 3.
        QTest::newRow("level 1") << 1 << studentCommands + levelThree;
        // The batch path then falls to one student's route, which checks the caller first.
        QTest::newRow("level 2") << 2 << QStringList{QStringLiteral("export")};
        QTest::newRow("level 3") << 3 << QStringList();
    }

    void protocolLevelDecidesWhichCommandsExist()
    {
        QFETCH(int, level);
        QFETCH(QStringList, missing);
        // The level is fixed when a server is made, so each row starts its own and leaves the
        // shared one alone.
        TestServer::Options options;
        options.protocolVersion = level;
        TestServer server(options);
        QVERIFY(server.start());
        Classroom room = openClassroom(server);

        // A student's id tells the two apart: an offered command answers 403, a missing one 404.
        const QList<std::tuple<QString, QByteArray, QString>> commands{
            {QStringLiteral("focus"), "PUT", QStringLiteral("/focus")},
            {QStringLiteral("rename"), "PATCH", QStringLiteral("/members/%1").arg(room.first.clientId)},
            {QStringLiteral("display question"), "POST", QStringLiteral("/question/display")},
            {QStringLiteral("close question"), "POST", QStringLiteral("/question/close")},
            {QStringLiteral("student question"), "POST",
             QStringLiteral("/students/%1/question").arg(room.first.clientId)},
            {QStringLiteral("batch question"), "POST", QStringLiteral("/students/batch/question")},
            {QStringLiteral("submit score"), "PUT", QStringLiteral("/scores")},
            {QStringLiteral("list scores"), "GET", QStringLiteral("/scores")},
            {QStringLiteral("export"), "GET", QStringLiteral("/export/scores.csv")},
            {QStringLiteral("end"), "POST", QStringLiteral("/end")},
        };
        // The requests have no body, which does not matter because the caller is refused first.
        // The refused "end" also leaves the room open for the teacher's request below.
        for (const auto &[name, method, path] : commands) {
            const HttpAnswer answer = call(server, method, QStringLiteral("/rooms/%1").arg(room.roomId) + path,
                                           room.first.clientId);
            // The name of the command is printed on failure, as all ten share this line.
            QVERIFY2(answer.status == (missing.contains(name) ? 404 : 403), qPrintable(name));
        }
        // "batch" is never taken for a student id: below level 3 it is just no student of the room.
        const HttpAnswer batch = teacherCall(
            server, room, "POST", QStringLiteral("/students/batch/question"),
            QStringLiteral(R"({"client_ids":["%1"],"item_id":"%2"})").arg(room.first.clientId, kItem).toUtf8());
        // Sent by the teacher with a valid body, the batch succeeds at level 3. Below that the
        // answer is 404 at both levels.
        QCOMPARE(batch.status, level >= 3 ? 200 : 404);
    }

    // Ends a room and checks that its members are told before they are disconnected, that its code
    // no longer works, and which commands are still answered afterwards.
    void endingTheRoomClosesItAndRefusesLaterCommands()
    {
        Classroom room = openClassroom(*m_server);
        QCOMPARE(teacherCall(*m_server, room, "POST", QStringLiteral("/end")).status, 200);
        for (Member *member : room.members()) {
            // The event must come before the connection closes. next() searches what has already
            // arrived even when the close came in the meantime, so the order of the two waits is
            // not a race.
            QVERIFY(member->channel->next(QStringLiteral("room_ended")));
            QVERIFY(member->channel->waitForClose());
        }
        // The code is the one both students joined with, so the 404 is due to the end of the room.
        QCOMPARE(
            m_http
                .post(m_server->apiBaseUrl() + QStringLiteral("/rooms/%1/join").arg(room.code), R"({"role":"student"})")
                .status,
            404);
        const HttpAnswer later = teacherCall(*m_server, room, "POST", QStringLiteral("/question/display"),
                                             QStringLiteral(R"({"item_id":"%1"})").arg(kItem).toUtf8());
        QCOMPARE(later.status, 404);
        // The item exists, and the code is ROOM_NOT_FOUND and not the NOT_FOUND of an unknown
        // item, so the room is what is missing.
        QCOMPARE(errorCode(later), QStringLiteral("ROOM_NOT_FOUND"));
        // Ending twice changes nothing; the scores stay readable.
        QCOMPARE(teacherCall(*m_server, room, "POST", QStringLiteral("/end")).status, 200);
        QCOMPARE(teacherCall(*m_server, room, "GET", QStringLiteral("/scores")).status, 200);
    }

    // Stores one of each kind of lesson data, restarts the server and compares what the members
    // are told on joining before and after. It has its own server because a restart would cut the
    // channels of the shared one.
    void lessonDataSurvivesARestart()
    {
        TestServer server;
        QVERIFY(server.start());
        Classroom room = openClassroom(server);
        // Logs the answer of a failed command, since the QVERIFY around the call would only report
        // false.
        const auto ok = [&](const QByteArray &method, const QString &path, const QByteArray &body) {
            const HttpAnswer answer = teacherCall(server, room, method, path, body);
            if (answer.status != 200)
                qWarning("%s %s answered %d: %s", method.constData(), qPrintable(path), answer.status,
                         answer.body.constData());
            return answer.status == 200;
        };
        // All the data concerns the second student, so that student's "room_joined" shows the
        // question, the score and the new name together.
        QVERIFY(ok("PUT", QStringLiteral("/focus"),
                   QStringLiteral(R"({"student_client_id":"%1"})").arg(room.second.clientId).toUtf8()));
        QVERIFY(ok("PATCH", QStringLiteral("/members/%1").arg(room.second.clientId), R"({"display_name":"小红"})"));
        QVERIFY(
            ok("POST", QStringLiteral("/question/display"), QStringLiteral(R"({"item_id":"%1"})").arg(kItem).toUtf8()));
        QVERIFY(ok("POST", QStringLiteral("/students/%1/question").arg(room.second.clientId),
                   QStringLiteral(R"({"item_id":"%1"})").arg(kOtherItem).toUtf8()));
        QVERIFY(ok("PUT", QStringLiteral("/scores"),
                   QStringLiteral(R"({"student_client_id":"%1","item_id":"%2","score":77})")
                       .arg(room.second.clientId, kOtherItem)
                       .toUtf8()));
        // Taken from fresh connections after the last change, so the payloads hold the stored
        // state and not what was true when the classroom opened.
        const std::optional<json::Value> teacherBefore = rejoin(server, room.teacher);
        const std::optional<json::Value> studentBefore = rejoin(server, room.second);
        QVERIFY(teacherBefore && studentBefore);

        // The members leave before the server goes down; rejoin() then gives each a new client and
        // asks the server for its address again.
        for (Member *member : room.members())
            member->channel->close();
        QVERIFY(server.restart());
        const std::optional<json::Value> teacherAfter = rejoin(server, room.teacher);
        QVERIFY(teacherAfter);
        const std::optional<json::Value> studentAfter = rejoin(server, room.second);
        QVERIFY(studentAfter);
        // Everything but the member count, which follows the open channels.
        for (const json::Value::Member &key : teacherBefore->members()) {
            // The values are looked up by key and compared as JSON, and a key that is gone after
            // the restart gives null. The count is left out because fewer members are connected at
            // this point.
            if (key.first != QLatin1String("member_count"))
                QVERIFY2(valueAt(*teacherAfter, key.first).toJson() == key.second.toJson(), qPrintable(key.first));
        }
        for (const json::Value::Member &key : studentBefore->members()) {
            if (key.first != QLatin1String("member_count"))
                QVERIFY2(valueAt(*studentAfter, key.first).toJson() == key.second.toJson(), qPrintable(key.first));
        }
        // The comparison above would also pass if the data had been missing both times, so these
        // checks name the values that must be there.
        QCOMPARE(textAt(*teacherAfter, QStringLiteral("focused_student_client_id")), room.second.clientId);
        QCOMPARE(textAt(valueAt(*studentAfter, QStringLiteral("member_display_names")), room.second.clientId),
                 QStringLiteral("小红"));
        QCOMPARE(textAt(valueAt(*studentAfter, QStringLiteral("current_question")), QStringLiteral("item_id")), kItem);
        QCOMPARE(textAt(valueAt(*studentAfter, QStringLiteral("my_student_question")), QStringLiteral("item_id")),
                 kOtherItem);
        // One score was given to this student, and the restart must neither lose nor double it.
        QCOMPARE(valueAt(*studentAfter, QStringLiteral("my_scores")).elements().size(), 1);
    }
};

// Runs the tests with a QCoreApplication, which gives the sockets their event loop without needing
// a display. The include after it is needed because the test class has its Q_OBJECT in a source
// file.
QTEST_GUILESS_MAIN(TestLessonHttp)
#include "test_lesson_http.moc"
