/*
 * Drives the whiteboard service over real HTTP and board connections and checks what the members
 * of a board receive: acks with sequence numbers, relayed operations, scenes on joining, error
 * codes and close codes. A Lesson creates a room, keeps the teacher's channel open and fetches
 * board tokens; a Member joins with such a token and pairs each operation it writes with the
 * answer that carries the same id. A test usually opens a lesson, joins members, writes, and then
 * joins a late member to read back what was stored. The lesson runs on its own TestServer or,
 * through open(), on a LocalServer whose clock the test moves by hand. Each test builds a new
 * lesson, so the sequence numbers on its boards start again at 1.
 */
#include "board_client.h"
#include "channel_client.h"
#include "http_client.h"
#include "support/test_images.h"
#include "support/test_server.h"

#include "app/classroom_server.h"
#include "support/test_database.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Text that is not JSON, or whose root is not an object, gives an empty object and no error. A
// failed request therefore shows up as empty strings in the fields read from the answer, which is
// what the roomId check at the end of Lesson::open catches.
QJsonObject parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Lays the points out as one flat list x, y, x, y: stroke(2) gives 10.5, -20.25, 11.5, -21.25.
// These fractions are exact in binary, so a stroke that went through the server can be compared
// with a freshly built one by plain equality. Equal arguments give equal strokes; tests tell such
// strokes apart by operation id.
QJsonObject stroke(int points = 2, int page = 0)
{
    QJsonArray pts;
    for (int i = 0; i < points; ++i) {
        pts.append(10.5 + i);
        pts.append(-20.25 - i);
    }
    return QJsonObject{{"k", "stroke"}, {"page", page}, {"pts", pts}, {"w", 4.5}, {"c", "#1E88E5"}};
}

// The id sits beside the operation, not inside it. Acks and errors name it, and for a stroke or an
// image it is also the element id found later in the scene.
QJsonObject opFrame(const QString &id, const QJsonObject &op)
{
    return QJsonObject{{"t", "op"}, {"id", id}, {"op", op}};
}

// `of` is the id of the operation to undo or redo, not its sequence number. To take back an erase
// it names the erase, not the elements that were erased.
QJsonObject history(const char *kind, const QString &of)
{
    return QJsonObject{{"k", kind}, {"of", of}};
}

// Elements are named by the ids of the operations that drew them, all under the one page of the
// frame.
QJsonObject erase(const QStringList &ids, int page = 0)
{
    return QJsonObject{{"k", "erase"}, {"page", page}, {"els", QJsonArray::fromStringList(ids)}};
}

// Carries no id, so an accepted view is not acknowledged. Just x and the page vary, so in a burst
// numbered from 0 the view with x = 9 is the tenth one sent.
QJsonObject viewFrame(double x, int page = 0)
{
    return QJsonObject{{"t", "view"}, {"page", page}, {"x", x}, {"y", -40.5}, {"w", 660.0}, {"h", 480.0}};
}

// Takes what next() returns. When nothing arrived the result is an empty string, so a comparison
// with an expected code fails in the ordinary way and no empty optional is read.
QString codeOf(const std::optional<QJsonObject> &error)
{
    return error ? error->value(QStringLiteral("code")).toString() : QString();
}

// The element ids of every "scene" frame received, in order.
QStringList sceneIds(const BoardClient &client)
{
    QStringList ids;
    // A large scene is spread over several frames, so the ids are gathered across frame borders
    // into one list. A member that received no scene frame gives an empty list, the same as an
    // empty board.
    for (const QJsonObject &frame : client.receivedOf(QStringLiteral("scene"))) {
        for (const QJsonValue &element : frame.value(QStringLiteral("elements")).toArray())
            ids.append(element.toObject().value(QStringLiteral("el")).toString());
    }
    return ids;
}

// A PNG of the size, with a text chunk that must not survive an upload.
Headers imageHeaders(const BoardToken &token)
{
    // Board, member and secret travel in separate headers, so a test can spoil one of them alone:
    // the forged upload keeps a real room and uid and changes nothing but roomToken.
    return Headers{{"X-Whiteboard-Room", token.uuid.toUtf8()},
                   {"X-Whiteboard-Uid", token.uid.toUtf8()},
                   {"Authorization", "Bearer " + token.roomToken.toUtf8()}};
}

// A member of one board: its credentials, a connection and its operation ids.
struct Member
{
    // Has to be set before the first nextId(), which builds the uid into the id. The server
    // answers BAD_FRAME to an operation whose id begins with another uid.
    BoardToken token;
    // Connected by join(), which Lesson::member calls, or the test itself when it needs a
    // particular starting point or server.
    std::unique_ptr<BoardClient> client = std::make_unique<BoardClient>();
    // Chosen once per engine, so a new engine of the same uid never reuses an id.
    QString nonce = QString::number(QRandomGenerator::global()->generate(), 16);
    // Raised before use, so the first id ends in 1. Ids taken for live chunks count as well, which
    // leaves gaps in the ids but not in the server's sequence numbers.
    int counter = 0;

    // With uid 7 and nonce 1a2b the first two ids are 7:1a2b:1 and 7:1a2b:2. Two Members with the
    // same token share the uid and differ in the nonce.
    QString nextId() { return QStringLiteral("%1:%2:%3").arg(token.uid, nonce).arg(++counter); }
    // Sends the operation and waits for its ack (or error): the ack's seq, or -1.
    qint64 write(const QJsonObject &op, QString *id = nullptr)
    {
        // The id is handed to the caller before the answer is known, so after a refusal, when the
        // result is -1, the caller can still pass it to errorFor().
        const QString opId = nextId();
        if (id)
            *id = opId;
        client->send(opFrame(opId, op));
        return acknowledged(opId);
    }
    // Searches the whole list of received frames instead of taking the next one. Frames of other
    // kinds may arrive in between, and an answer that came before the call still counts. If an id
    // was acknowledged twice, the number of the first ack is returned.
    qint64 acknowledged(const QString &opId)
    {
        // qWaitFor runs the event loop between its checks, which lets the socket deliver frames
        // while this waits. An error ends the wait too, so a refused operation does not cost the
        // full ten seconds.
        if (!QTest::qWaitFor(
                [&] {
                    for (const QJsonObject &frame : client->received()) {
                        if (frame.value(QStringLiteral("id")).toString() == opId
                            && (frame.value(QStringLiteral("t")) == QStringLiteral("ack")
                                || frame.value(QStringLiteral("t")) == QStringLiteral("error")))
                            return true;
                    }
                    return false;
                },
                10000))
            return -1;
        // The wait ends on either kind of answer, so a second pass looks for an ack alone. A
        // refusal falls through to -1, the same result as a time-out; errorFor() tells them apart,
        // as it is empty when no error came.
        for (const QJsonObject &frame : client->received()) {
            if (frame.value(QStringLiteral("id")).toString() == opId && frame.value(QStringLiteral("t")) == "ack")
                return frame.value(QStringLiteral("seq")).toInteger();
        }
        return -1;
    }
    // The latest error frame naming this operation id.
    QString errorFor(const QString &opId) const
    {
        QString code;
        // There is no early exit: a later error for the same id replaces an earlier one. An empty
        // result means that no error has named the id so far.
        for (const QJsonObject &frame : client->receivedOf(QStringLiteral("error"))) {
            if (frame.value(QStringLiteral("id")).toString() == opId)
                code = frame.value(QStringLiteral("code")).toString();
        }
        return code;
    }
};

// A server in this process, with its own data directory and a clock that
// stands still until the test moves it.
class LocalServer
{
public:
    // The clock handed to the server captures `this` and reads `now` on each call, so a test
    // changes the server's time by assigning to `now`. For the same reason this object must stay
    // at one address while the server lives.
    explicit LocalServer(server::ServerOptions options = {})
        : m_server(withDataDirectory(std::move(options)), [this] { return now; })
    {
    }
    // The tests take an empty string as success. The port is chosen during the start, so origin()
    // is read after it.
    QString start() { return m_server.start(); }
    QString origin() const { return m_server.listeningUrl(); }

    // Milliseconds since the Unix epoch; adding 1000 moves the server on by one second. It is
    // declared before m_server so that it has its value if the clock is read while the server is
    // being constructed.
    qint64 now = 1'767'225'600'000; // 2026-01-01 00:00 UTC

private:
    // Runs while m_server is being initialised and reads m_dataDirectory and m_database, so both
    // must already exist. It works on a copy of the caller's options and keeps the rest of them,
    // such as shortened time-outs.
    server::ServerOptions withDataDirectory(server::ServerOptions options) const
    {
        // Port 0 lets the operating system pick a free port, so servers of tests running side by
        // side do not collide.
        options.port = 0;
        options.dataDirectory = m_dataDirectory.path();
        options.database = m_database.connection();
        return options;
    }

    // The order of these three members matters. They are built from top to bottom, which
    // withDataDirectory() relies on, and destroyed from bottom to top, so the server is gone
    // before its database and directory are.
    QTemporaryDir m_dataDirectory;
    TestDatabase m_database;
    server::ClassroomServer m_server;
};

// A running server with one room: its teacher connected, students seated.
// A server whose room leases last `leaseSeconds` and are given up after
// `idleSeconds` without members; on another server's database when given.
TestServer::Options leaseOptions(int leaseSeconds, int idleSeconds, const TestDatabase *shared = nullptr)
{
    // The lease times reach the server as command line arguments. Just a pointer to the shared
    // database is stored, so the server that owns it has to outlive the borrower; the tests
    // declare the owner first, which makes it the last to be destroyed.
    TestServer::Options options;
    options.sharedDatabase = shared;
    options.extraArguments = {QStringLiteral("--lease-seconds"), QString::number(leaseSeconds),
                              QStringLiteral("--lease-idle-seconds"), QString::number(idleSeconds)};
    return options;
}

// HTTP errors nest the code, as in {"error":{"code":"ROOM_MOVING"}}, while an error frame on a
// board has it at the top level, where codeOf() looks. A body of another shape gives an empty
// string.
QString errorCode(const HttpAnswer &answer)
{
    return QJsonDocument::fromJson(answer.body)
        .object()
        .value(QStringLiteral("error"))
        .toObject()
        .value(QStringLiteral("code"))
        .toString();
}

// One room with its teacher connected to the channel and its students known by client id alone:
// they join over HTTP and open no channel. Boards are a further step, taken with token() and
// member(). Use either start(), which runs the lesson's own server, or open() with the origin of a
// server already running, in which case `server` stays unstarted.
class Lesson
{
public:
    explicit Lesson(TestServer::Options options = {})
        : server(std::move(options))
    {
    }

    bool start(int studentCount = 1) { return server.start() && open(server.origin(), studentCount); }

    // Opens the room on a server already running at the origin.
    bool open(const QString &serverOrigin, int studentCount = 1)
    {
        // Set first, because api() builds the URLs below from it.
        origin = serverOrigin;
        const QJsonObject created = parsed(http.post(api(QStringLiteral("/rooms")), "{}").body);
        roomId = created.value(QStringLiteral("room_id")).toString();
        code = created.value(QStringLiteral("code")).toString();
        teacherChannel = std::make_unique<ChannelClient>();
        // Waiting for room_joined means the teacher is in the room before the students join and
        // before any teacher command is sent.
        if (!teacherChannel->open(origin, created.value(QStringLiteral("ws_url")).toString(), teacherId,
                                  QStringLiteral("teacher"))
            || !teacherChannel->next(QStringLiteral("room_joined")))
            return false;
        // Students join by the room's code and share one display name; the client_id in each
        // answer tells them apart. The order of joining is the order in `students`.
        for (int i = 0; i < studentCount; ++i) {
            const QJsonObject joined = parsed(http.post(api(QStringLiteral("/rooms/%1/join").arg(code)),
                                                        R"({"role":"student","display_name":"学生"})")
                                                  .body);
            students.append(joined.value(QStringLiteral("client_id")).toString());
        }
        return !roomId.isEmpty() && students.size() == studentCount;
    }

    // HTTP requests go below /api/v0, while board and channel connections are opened from the bare
    // origin.
    QString api(const QString &path) const { return origin + QStringLiteral("/api/v0") + path; }

    // scope "shared", or a student's answer board.
    BoardToken token(const QString &callerId, const QString &answersOf = QString())
    {
        // callerId says who asks and answersOf says whose board is meant. The teacher watching a
        // student's answers is token(teacherId, student); that student on the same board is
        // token(student, student).
        const QString query = answersOf.isEmpty()
            ? QStringLiteral("?scope=shared")
            : QStringLiteral("?scope=student_answer&student_client_id=%1").arg(answersOf);
        const QJsonObject answer = parsed(
            http.send("GET", api(QStringLiteral("/rooms/%1/agora/whiteboard/token%2").arg(roomId, query)), QByteArray(),
                      Headers{{"X-Client-Id", callerId.toUtf8()}})
                .body);
        // A refused request leaves the strings empty and writable false. The right is the one held
        // when the token was issued: switching collaboration on later does not upgrade it.
        return BoardToken{
            answer.value(QStringLiteral("uuid")).toString(), answer.value(QStringLiteral("uid")).toString(),
            answer.value(QStringLiteral("room_token")).toString(), answer.value(QStringLiteral("writable")).toBool()};
    }

    // A member joined to the board of the token.
    std::unique_ptr<Member> member(const BoardToken &token)
    {
        // Makes a new connection with a new nonce on each call, even for a token already in use,
        // which is how tests add a late member. A failed join gives null, so callers check the
        // pointer before using it.
        auto joined = std::make_unique<Member>();
        joined->token = token;
        if (!joined->client->join(origin, token))
            return nullptr;
        return joined;
    }

    // The picture is sent as the plain request body. The caller is identified by the board token's
    // headers, not by X-Client-Id as in the room commands.
    HttpAnswer uploadImage(const BoardToken &token, const QByteArray &image)
    {
        return http.send("POST", api(QStringLiteral("/whiteboard/images")), image, imageHeaders(token));
    }
    HttpAnswer downloadImage(const BoardToken &token, const QString &id)
    {
        return http.send("GET", api(QStringLiteral("/whiteboard/images/%1").arg(id)), QByteArray(),
                         imageHeaders(token));
    }

    // The path is appended after the room, so "/end" becomes /rooms/<room id>/end. The teacher's
    // client id in the header is what gives the command its right.
    HttpAnswer teacherCommand(const QByteArray &method, const QString &path, const QByteArray &body)
    {
        return http.send(method, api(QStringLiteral("/rooms/%1%2").arg(roomId, path)), body,
                         Headers{{"X-Client-Id", teacherId.toUtf8()}});
    }
    // Fetch a student's token after switching this on; one fetched earlier stays read-only.
    // Switching it off needs no new token and works on connections already open.
    HttpAnswer setCollaboration(bool enabled)
    {
        return teacherCommand("PATCH", QStringLiteral("/whiteboard/collaboration"),
                              enabled ? R"({"enabled":true})" : R"({"enabled":false})");
    }

    // Declared first and so destroyed last: the channel and the HTTP client are gone before the
    // server is.
    TestServer server;
    // Kept apart from server.origin(), because open() may have pointed the lesson at a different
    // server. Members that join by hand use this one.
    QString origin;
    HttpClient http;
    QString roomId;
    QString code;
    // Chosen here and not handed out by the server. The same id opens the channel and goes into
    // X-Client-Id.
    QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList students;
    // Held by pointer so that a test can drop it: with the teacher gone and no board joined, the
    // room has nobody connected.
    std::unique_ptr<ChannelClient> teacherChannel;
};

} // namespace

// Qt Test runs each private slot as a test, and runs one that has a matching slot ending in _data
// once for each row of its table. A failed QVERIFY or QCOMPARE returns from the slot at once, and
// the lesson and members on the stack then clean up after themselves.
class TestWhiteboardRooms : public QObject
{
    Q_OBJECT

private slots:
    void teacherStrokeReachesStudentWithAckAndSeq()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        // The first frame has to be the answer to the join, ahead of any scene. A student is
        // read-only here because collaboration has not been switched on.
        const QJsonObject joined = *student->client->received().begin();
        QCOMPARE(joined.value(QStringLiteral("t")).toString(), QStringLiteral("joined"));
        QCOMPARE(joined.value(QStringLiteral("writable")).toBool(), false);
        QCOMPARE(joined.value(QStringLiteral("pages")).toInt(), 1);

        QString id;
        // The first operation on a board gets number 1, and the tests below count on from there.
        // Asking for the id lets the relayed operation be matched with this very write.
        QCOMPARE(teacher->write(stroke(3), &id), 1);
        const std::optional<QJsonObject> op = student->client->next(QStringLiteral("op"));
        QVERIFY(op);
        QCOMPARE(op->value(QStringLiteral("seq")).toInteger(), 1);
        QCOMPARE(op->value(QStringLiteral("id")).toString(), id);
        QCOMPARE(op->value(QStringLiteral("by")).toString(), teacher->token.uid);
        QCOMPARE(op->value(QStringLiteral("op")).toObject(), stroke(3));
        // The sender gets the ack only, not its own operation back.
        QVERIFY(teacher->client->drained());
        QVERIFY(teacher->client->receivedOf(QStringLiteral("op")).isEmpty());

        // A later member finds the stroke in the scene, with its id and author uid.
        const auto late = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(late);
        const QJsonObject element = late->client->receivedOf(QStringLiteral("scene"))
                                        .first()
                                        .value(QStringLiteral("elements"))
                                        .toArray()
                                        .first()
                                        .toObject();
        // The stroke was never given an element id of its own: the scene names it by the id of the
        // operation that drew it.
        QCOMPARE(element.value(QStringLiteral("el")).toString(), id);
        QCOMPARE(element.value(QStringLiteral("by")).toString(), teacher->token.uid);
        QCOMPARE(element.value(QStringLiteral("pts")).toArray(), stroke(3).value(QStringLiteral("pts")).toArray());
    }

    // Two processes on one PostgreSQL database, a member of the same board on
    // each, writing at once. A process whose scene another process's write made
    // stale reloads it, and at worst closes the connection, whose member then
    // rejoins and sends its unacknowledged operations again, as the engine
    // does. The database hands out each sequence number once: every operation
    // ends with a number of its own, with no gap.
    // Two processes on one PostgreSQL database with short leases: the room is
    // A's, B answers with the retry answer until A is gone, then serves it
    // and goes on numbering where A stopped.
    void aRoomMovesToAnotherProcessWithoutReusingANumber()
    {
        // The lease is short so that it lapses soon after the process is gone. The idle time of 30
        // seconds is longer than the test needs, so the room changes hands because of the kill and
        // not for lack of members.
        Lesson lesson(leaseOptions(1, 30));
        if (!lesson.server.database().isPostgres())
            QSKIP("only a PostgreSQL database is shared by several processes");
        QVERIFY(lesson.start());
        // Borrows the first server's database and is declared after the lesson, so it is destroyed
        // while that database still exists.
        TestServer other(leaseOptions(1, 30, &lesson.server.database()));
        QVERIFY(other.start());
        const BoardToken token = lesson.token(lesson.teacherId);
        const auto teacher = lesson.member(token);
        QVERIFY(teacher);
        // Three writes fix the point to go on from: whoever serves the room next must give out 4.
        for (int seq = 1; seq <= 3; ++seq)
            QCOMPARE(teacher->write(stroke()), seq);

        const HttpAnswer refused = lesson.http.send(
            "GET", other.apiBaseUrl() + QStringLiteral("/rooms/%1/snapshot").arg(lesson.roomId));
        QCOMPARE(refused.status, 503);
        QCOMPARE(refused.retryAfter, QByteArray("1"));
        QCOMPARE(errorCode(refused), QStringLiteral("ROOM_MOVING"));
        BoardClient moving;
        QVERIFY(moving.open(other.origin()));
        // The join frame is sent by hand because the refusal itself is being checked: first an
        // error frame with the code, then the close.
        moving.sendText(moving.joinFrame(token));
        QVERIFY(moving.next(QStringLiteral("error")));
        QCOMPARE(moving.received().constLast().value(QStringLiteral("code")).toString(), QStringLiteral("ROOM_MOVING"));
        QVERIFY(moving.waitForClose());
        QCOMPARE(moving.closeCode(), 4013);

        lesson.server.kill();
        std::unique_ptr<Member> taken;
        // A refused join ends with a closed connection, so each try starts with a new Member. The
        // try that succeeds leaves its connected Member in `taken` for the checks that follow.
        const auto joinOther = [&] {
            taken = std::make_unique<Member>();
            taken->token = token;
            return taken->client->join(other.origin(), token);
        };
        // The joins are repeated because the other server goes on refusing until the room is free.
        // The limit of 15 seconds leaves ample room over the one-second lease.
        QTRY_VERIFY_WITH_TIMEOUT(joinOther(), 15000);
        // The three strokes written through the first server come out of the shared database, and
        // the next write continues with 3 + 1 = 4.
        QCOMPARE(sceneIds(*taken->client).size(), 3);
        QCOMPARE(taken->write(stroke()), 4);
    }

    // A write whose process's lease another process took (A has not noticed
    // yet) is refused by the database and never acknowledged; A gives the
    // room up and closes its members to reconnect elsewhere.
    void aFencedWriteOfALostLeaseIsNotAcknowledged()
    {
        // A lease of 60 seconds does not run out during the test, so the room is lost through the
        // takeover below and not through expiry.
        Lesson lesson(leaseOptions(60, 60));
        if (!lesson.server.database().isPostgres())
            QSKIP("leases are fenced on a shared PostgreSQL database only");
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(teacher);
        QCOMPARE(teacher->write(stroke()), 1);
        {
            // Opens a second connection to the same database under its own name. The block around
            // it matters: Qt requires the QSqlDatabase and the QSqlQuery to be gone before
            // removeDatabase() is called with that name.
            QSqlDatabase intruder = lesson.server.database().open(QStringLiteral("intruder"),
                                                                  lesson.server.dataDirectory());
            QSqlQuery takeOver(intruder);
            QVERIFY(
                takeOver.exec(QStringLiteral("UPDATE room_leases SET owner = 'another process', epoch = epoch + 1")));
            // The update has no WHERE clause, so this also shows that the table holds exactly one
            // lease, the one for this lesson's room.
            QCOMPARE(takeOver.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("intruder"));

        // Sent without write(), because the test waits for the connection to close and then looks
        // at everything received up to that point.
        const QString id = teacher->nextId();
        teacher->client->send(opFrame(id, stroke()));
        QVERIFY(teacher->client->waitForClose());
        // The one ack belongs to the stroke written before the takeover; the second stroke has
        // none.
        QCOMPARE(teacher->client->receivedOf(QStringLiteral("ack")).size(), qsizetype(1));
        QCOMPARE(teacher->client->receivedOf(QStringLiteral("error")).constLast().value(QStringLiteral("code")),
                 QStringLiteral("ROOM_MOVING"));
        QCOMPARE(teacher->client->closeCode(), 4013);
        // The lost room also ends the teacher's channel, which uses close code 4012 where the
        // board connection uses 4013.
        QVERIFY(lesson.teacherChannel->waitForClose());
        QCOMPARE(lesson.teacherChannel->closeCode(), 4012);
    }

    // B asked for the room by its path (nginx's routing): A hands it over at
    // its next renewal, long before the lease would expire. A room nobody is
    // in is given up on its own, even to a process that did not ask for it.
    void aRoomIsHandedOverOrGivenUpWhenIdle_data()
    {
        // Both rows end with the other server holding the room and differ in what makes the first
        // one let go: a request for it, or having nobody in it.
        QTest::addColumn<bool>("asked");
        QTest::newRow("handed over when asked") << true;
        QTest::newRow("given up when idle") << false;
    }

    void aRoomIsHandedOverOrGivenUpWhenIdle()
    {
        QFETCH(bool, asked);
        // Renewed every second, so a request for the room is seen long before the lease expires.
        Lesson lesson(leaseOptions(3, asked ? 3600 : 1));
        // In the first row the idle time is an hour, so nothing but the request can free the room
        // within the time limits. In the second it is one second, so the room is released soon
        // after the last connection goes.
        if (!lesson.server.database().isPostgres())
            QSKIP("only a PostgreSQL database is shared by several processes");
        QVERIFY(lesson.start());
        TestServer other(leaseOptions(3, 3600, &lesson.server.database()));
        QVERIFY(other.start());
        // Fetched while the first server still serves the room. The idle row later presents it to
        // the other server, which finds the board in the shared database.
        const BoardToken token = lesson.token(lesson.teacherId);
        const QString snapshot = other.apiBaseUrl() + QStringLiteral("/rooms/%1/snapshot").arg(lesson.roomId);
        if (asked) {
            // This request is both the refusal and the asking: it is answered 503, and it makes
            // the first server close the teacher's channel and give up the room. The same URL then
            // answers 200.
            QCOMPARE(lesson.http.get(snapshot).status, 503);
            QVERIFY(lesson.teacherChannel->waitForClose());
            QCOMPARE(lesson.teacherChannel->closeCode(), 4012);
            QTRY_COMPARE_WITH_TIMEOUT(lesson.http.get(snapshot).status, 200, 10000);
        } else {
            // The students opened no connection in this test, so closing the teacher's channel
            // leaves the room empty and starts the idle time.
            lesson.teacherChannel.reset();
            // The old board path asks nobody for the room: only the idle release lets it in.
            QTRY_VERIFY_WITH_TIMEOUT(BoardClient().join(other.origin(), token), 10000);
        }
    }

    void aLargeSceneArrivesInFramesUnderTheCap()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(teacher);
        QStringList ids;
        // Each stroke has 20000 numbers, roughly 158 KB as JSON, so ten of them come to about 1.6
        // MB and cannot fit into one frame of 1 MiB. 10000 points is also the most a stroke may
        // have: 10001 is refused in a later test.
        for (int i = 0; i < 10; ++i) {
            QString id;
            QCOMPARE(teacher->write(stroke(10000), &id), i + 1);
            ids.append(id);
        }
        const auto late = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(late);
        // Comparing the lists in order shows that splitting the scene neither loses, repeats nor
        // reorders an element.
        QCOMPARE(sceneIds(*late->client), ids);
        QVERIFY(late->client->receivedOf(QStringLiteral("scene")).size() > 1);
        // The cap is on bytes, so the text is measured as UTF-8 and not in QString's 16-bit units.
        for (const QString &text : late->client->receivedTexts())
            QVERIFY(text.toUtf8().size() <= 1024 * 1024);
    }

    void liveChunksAndLaserAreRelayedAndNeverStored()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        // A live chunk carries the id its finished stroke would have. The operation with this id
        // is deliberately not sent, so whatever the late member finds would have to come from the
        // chunk.
        const QString strokeId = teacher->nextId();
        teacher->client->send(QJsonObject{{"t", "live"},
                                          {"el", strokeId},
                                          {"page", 0},
                                          {"w", 4.5},
                                          {"c", "#1E88E5"},
                                          {"from", 0},
                                          {"pts", QJsonArray{1.5, 2.5}}});
        // A laser position has no id and, like the live chunk, gets no ack. The checks below wait
        // for the student's copies, to which the server has added the sender's uid as "by".
        teacher->client->send(QJsonObject{{"t", "laser"}, {"page", 0}, {"x", 12.0}, {"y", -40.5}});
        const std::optional<QJsonObject> live = student->client->next(QStringLiteral("live"));
        QVERIFY(live);
        QCOMPARE(live->value(QStringLiteral("el")).toString(), strokeId);
        QCOMPARE(live->value(QStringLiteral("by")).toString(), teacher->token.uid);
        QCOMPARE(live->value(QStringLiteral("pts")).toArray(), (QJsonArray{1.5, 2.5}));
        const std::optional<QJsonObject> laser = student->client->next(QStringLiteral("laser"));
        QVERIFY(laser);
        QCOMPARE(laser->value(QStringLiteral("x")).toDouble(), 12.0);
        QCOMPARE(laser->value(QStringLiteral("by")).toString(), teacher->token.uid);
        // The stroke is not in the scene before its operation, and nothing else is.
        QVERIFY(student->client->receivedOf(QStringLiteral("op")).isEmpty());
        const auto late = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(late);
        QVERIFY(sceneIds(*late->client).isEmpty());
        // Number 0 shows that neither the chunk nor the laser position used up a sequence number.
        QCOMPARE(late->client->next(QStringLiteral("synced"))->value(QStringLiteral("seq")).toInteger(), 0);
    }

    // The service writes every frame it relays or stores anew from what it
    // decoded: a number that crashes other readers (RapidJSON 1.1.0,
    // CVE-2024-38517) reaches the other members as the value it reads as.
    void numbersAreRelayedInTheServersForm()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        // The ten decimal places lower the exponent by 10: -2147483639 - 10 = -2147483649, one
        // below the smallest 32-bit integer. As a double the value is simply 0.
        const QString overflowing = QStringLiteral("0.0000000001e-2147483639");
        // Written as text, because a QJsonObject would hold the number as a double and send 0, and
        // the odd spelling would not reach the server.
        teacher->client->sendText(
            QStringLiteral(R"({"t":"live","el":"%1","page":0,"w":4.5,"c":"#1E88E5","from":0,"pts":[%2,2.5]})")
                .arg(teacher->nextId(), overflowing));
        teacher->client->sendText(QStringLiteral(R"({"t":"laser","page":0,"x":%1,"y":1e-7})").arg(overflowing));
        const QString opId = teacher->nextId();
        teacher->client->sendText(
            QStringLiteral(R"({"t":"op","id":"%1","op":{"k":"stroke","page":0,"pts":[%2,2.5],"w":4.5,"c":"#1E88E5"}})")
                .arg(opId, overflowing));
        // Waiting for the ack makes sure the stroke is stored before the late member joins and
        // asks for the scene.
        QCOMPARE(teacher->acknowledged(opId), 1);
        const std::optional<QJsonObject> live = student->client->next(QStringLiteral("live"));
        const std::optional<QJsonObject> laser = student->client->next(QStringLiteral("laser"));
        QVERIFY(live && laser && student->client->next(QStringLiteral("op")));
        QCOMPARE(live->value(QStringLiteral("pts")).toArray(), (QJsonArray{0.0, 2.5}));
        QCOMPARE(laser->value(QStringLiteral("x")).toDouble(), 0.0);
        const auto late = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(late);
        // The student's texts supply the relayed live, laser and op frames, and the late member's
        // supply the scene, which is written from what was stored.
        QStringList texts = student->client->receivedTexts();
        texts += late->client->receivedTexts();
        // Searches the raw text, since the original spelling would no longer be visible after
        // parsing.
        for (const QString &text : std::as_const(texts))
            QVERIFY2(!text.contains(QLatin1String("2147483639")), qPrintable(text));
        // Goes through the four frame kinds one by one. `found` makes a kind that did not arrive
        // fail the test; without it, the inner loop would skip every text and pass.
        for (const QString &type : {QStringLiteral("\"t\":\"live\""), QStringLiteral("\"t\":\"laser\""),
                                    QStringLiteral("\"t\":\"op\""), QStringLiteral("\"t\":\"scene\"")}) {
            bool found = false;
            for (const QString &text : std::as_const(texts)) {
                if (!text.contains(type))
                    continue;
                found = true;
                // Live, op and scene frames carry the point as [0.0,2.5], while a laser frame has
                // no point list and carries it as "x":0.0.
                QVERIFY2(text.contains(QLatin1String(R"([0.0,2.5])")) || text.contains(QLatin1String(R"("x":0.0,)")),
                         qPrintable(text));
            }
            QVERIFY2(found, qPrintable(type));
        }
    }

    // The server's clock stands still, so the counts are exact: a burst of
    // 120 operations is accepted, the rest refused TOO_FAST; a second later
    // 60 more are accepted. Laser positions past 30 a second are dropped
    // without an answer.
    void writesPastTheRateAreRefusedOrDropped()
    {
        LocalServer running;
        QCOMPARE(running.start(), QString());
        Lesson lesson;
        QVERIFY(lesson.open(running.origin()));
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);

        // Sends without waiting for answers, unlike write(), so that the operations pile up as a
        // burst.
        const auto sendOps = [&](int count) {
            for (int i = 0; i < count; ++i)
                teacher->client->send(opFrame(teacher->nextId(), stroke()));
        };
        // 150 operations against an allowance of 120 leave 30 refusals. Both counts are read after
        // drained(), when the answers have come in.
        sendOps(150);
        QVERIFY(teacher->client->drained());
        QCOMPARE(teacher->client->receivedOf(QStringLiteral("ack")).size(), 120);
        const QList<QJsonObject> refusals = teacher->client->receivedOf(QStringLiteral("error"));
        QCOMPARE(refusals.size(), 30);
        for (const QJsonObject &error : refusals)
            QCOMPARE(error.value(QStringLiteral("code")).toString(), QStringLiteral("TOO_FAST"));
        // One second gives 60 further operations, not a full burst of 120. Of the 70 sent, 60 are
        // accepted, making 120 + 60 = 180 acks, and 10 are refused, making 30 + 10 = 40 errors.
        running.now += 1000;
        sendOps(70);
        QVERIFY(teacher->client->drained());
        QCOMPARE(teacher->client->receivedOf(QStringLiteral("ack")).size(), 180);

        // The operations have just used up their allowance and the clock has not moved, yet 30
        // laser positions pass: the two are counted separately. The other 20 vanish silently, so
        // the error count stays at 40.
        for (int i = 0; i < 50; ++i)
            teacher->client->send(QJsonObject{{"t", "laser"}, {"page", 0}, {"x", double(i)}, {"y", 0.5}});
        QVERIFY(teacher->client->drained());
        QVERIFY(student->client->drained());
        QCOMPARE(student->client->receivedOf(QStringLiteral("laser")).size(), 30);
        QCOMPARE(teacher->client->receivedOf(QStringLiteral("error")).size(), 40); // TOO_FAST only
    }

    void readOnlyMemberIsRefusedAndStays()
    {
        LocalServer running; // its clock stands still
        QCOMPARE(running.start(), QString());
        Lesson lesson;
        QVERIFY(lesson.open(running.origin()));
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        QString id;
        // The refusal names the operation's id, so the sender can tell which write failed.
        QCOMPARE(student->write(stroke(), &id), -1);
        QCOMPARE(student->errorFor(id), QStringLiteral("READ_ONLY"));
        // Twenty frames within what the server sees as a single moment. Live and laser share one
        // answer a second, so they add one error to the one for the operation: two in total.
        for (int i = 0; i < 10; ++i) {
            student->client->send(QJsonObject{{"t", "laser"}, {"page", 0}, {"x", 1.0}, {"y", 1.0}});
            student->client->send(QJsonObject{{"t", "live"}, {"el", student->nextId()}, {"end", true}});
        }
        QVERIFY(student->client->drained());
        QVERIFY(student->client->isOpen());
        // One answer for the op, and one a second for live and laser.
        const QList<QJsonObject> errors = student->client->receivedOf(QStringLiteral("error"));
        QCOMPARE(errors.size(), 2);
        for (const QJsonObject &error : errors)
            QCOMPARE(error.value(QStringLiteral("code")).toString(), QStringLiteral("READ_ONLY"));
        // The teacher is drained as well before its lists are found empty; otherwise a frame still
        // on its way would go unnoticed.
        QVERIFY(teacher->client->drained());
        QVERIFY(teacher->client->receivedOf(QStringLiteral("op")).isEmpty());
        QVERIFY(teacher->client->receivedOf(QStringLiteral("laser")).isEmpty());
        QVERIFY(teacher->client->receivedOf(QStringLiteral("live")).isEmpty());
    }

    // The right comes with the token issued after collaboration is on, at the
    // rejoin; it goes at the next write once collaboration is off.
    void collaborationGrantsOnRejoinAndRevokesAtTheNextWrite()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        // Joined with a token issued while collaboration was off, so switching it on does not help
        // this connection.
        const auto before = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(before);
        QCOMPARE(lesson.setCollaboration(true).status, 200);
        QString id;
        QCOMPARE(before->write(stroke(), &id), -1);
        QCOMPARE(before->errorFor(id), QStringLiteral("READ_ONLY"));

        // The same student with a new token and a new connection. Its write gets number 1, because
        // the refused write before it took none.
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(student);
        QCOMPARE(student->write(stroke()), 1);
        QCOMPARE(lesson.setCollaboration(false).status, 200);
        // No rejoin is needed to lose the right: the same connection that has just written is
        // refused, and it stays open.
        QCOMPARE(student->write(stroke(), &id), -1);
        QCOMPARE(student->errorFor(id), QStringLiteral("READ_ONLY"));
        QVERIFY(student->client->isOpen());
    }

    // Switching collaboration off takes the right from the students of the
    // lecture board before their next frame, live chunks included; the
    // teacher keeps it, and so does a student on its own answer board.
    void collaborationOffTakesOnlyTheStudentsLectureRight()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        QCOMPARE(lesson.setCollaboration(true).status, 200);
        // Collaboration is already on, so this token is writable. The next member is the same
        // student on its own answer board, a separate board with its own numbers.
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        const auto answers = lesson.member(lesson.token(lesson.students[0], lesson.students[0]));
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(student && answers && teacher);
        QCOMPARE(student->write(stroke()), 1);

        QCOMPARE(lesson.setCollaboration(false).status, 200);
        // The live chunk goes out before any operation, so it is the first frame to meet the
        // changed right.
        student->client->send(QJsonObject{{"t", "live"},
                                          {"el", student->nextId()},
                                          {"page", 0},
                                          {"w", 4.5},
                                          {"c", "#1E88E5"},
                                          {"from", 0},
                                          {"pts", QJsonArray{1.5, 2.5}}});
        QCOMPARE(codeOf(student->client->next(QStringLiteral("error"))), QStringLiteral("READ_ONLY"));
        QString id;
        QCOMPARE(student->write(stroke(), &id), -1);
        QCOMPARE(student->errorFor(id), QStringLiteral("READ_ONLY"));
        // The teacher gets number 2 because the student's refused stroke used none. The answer
        // board then starts at 1, showing that each board counts for itself.
        QCOMPARE(teacher->write(stroke()), 2);
        QCOMPARE(answers->write(stroke()), 1);
        QVERIFY(teacher->client->receivedOf(QStringLiteral("live")).isEmpty());
    }

    // A write sent as the room ends is refused with the room: never acknowledged.
    void aWriteAsTheRoomEndsIsNotAcknowledged()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(teacher);
        QCOMPARE(teacher->write(stroke()), 1);
        // The room has already ended when this answer arrives, and the stroke is sent after it, to
        // a board that is closing.
        QCOMPARE(lesson.teacherCommand("POST", QStringLiteral("/end"), "{}").status, 200);
        const QString id = teacher->nextId();
        teacher->client->send(opFrame(id, stroke()));
        QCOMPARE(codeOf(teacher->client->next(QStringLiteral("error"))), QStringLiteral("ROOM_CLOSED"));
        QVERIFY(teacher->client->waitForClose());
        // The list still holds the ack of the first stroke, so ids are compared instead of
        // expecting an empty list.
        for (const QJsonObject &ack : teacher->client->receivedOf(QStringLiteral("ack")))
            QVERIFY(ack.value(QStringLiteral("id")).toString() != id);
    }

    void duplicateOperationIsAckedAgainAndAppliedOnce()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        // One id is taken and used for two identical frames. The ack to the repeat gives the
        // original number 1 and is marked "dup", so a sender can resend safely when it does not
        // know whether its operation arrived.
        const QString id = teacher->nextId();
        teacher->client->send(opFrame(id, stroke()));
        teacher->client->send(opFrame(id, stroke()));
        QVERIFY(teacher->client->drained());
        const QList<QJsonObject> acks = teacher->client->receivedOf(QStringLiteral("ack"));
        QCOMPARE(acks.size(), 2);
        QCOMPARE(acks[0].value(QStringLiteral("seq")).toInteger(), 1);
        QVERIFY(!acks[0].contains(QStringLiteral("dup")));
        QCOMPARE(acks[1].value(QStringLiteral("seq")).toInteger(), 1);
        QCOMPARE(acks[1].value(QStringLiteral("dup")).toBool(), true);

        // A resend after reconnecting, as the engine does after "synced", is recognised too.
        Member again;
        // A new Member has a new nonce, so the old id is passed to it explicitly. The last
        // argument of the join is the number it has already seen, which makes it a resumed
        // connection.
        again.token = teacher->token;
        QVERIFY(again.client->join(lesson.origin, again.token, 1));
        again.client->send(opFrame(id, stroke()));
        QCOMPARE(again.acknowledged(id), 1);
        QVERIFY(student->client->drained());
        // The operation was sent three times over two connections, and the student received it
        // once.
        QCOMPARE(student->client->receivedOf(QStringLiteral("op")).size(), 1);
    }

    void membersUndoAndRedoOnlyTheirOwnOperations()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        QCOMPARE(lesson.setCollaboration(true).status, 200);
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        QString teacherStroke;
        QString studentStroke;
        QCOMPARE(teacher->write(stroke(), &teacherStroke), 1);
        QCOMPARE(student->write(stroke(), &studentStroke), 2);

        QString refused;
        // Three refusals with different causes: the stroke belongs to the teacher, the student's
        // own stroke has not been undone and so cannot be redone, and the third id does not exist.
        QCOMPARE(student->write(history("undo", teacherStroke), &refused), -1);
        QCOMPARE(student->errorFor(refused), QStringLiteral("NOT_YOURS"));
        QCOMPARE(student->write(history("redo", studentStroke), &refused), -1);
        QCOMPARE(student->errorFor(refused), QStringLiteral("NOT_UNDOABLE"));
        // The unknown id starts with the student's own uid, so the refusal cannot be about who
        // owns it.
        QCOMPARE(student->write(history("undo", student->token.uid + QStringLiteral(":0:999")), &refused), -1);
        QCOMPARE(student->errorFor(refused), QStringLiteral("NOT_UNDOABLE"));

        // Number 3 directly follows the two strokes: the three refused attempts left no gap.
        QCOMPARE(student->write(history("undo", studentStroke)), 3);
        const std::optional<QJsonObject> undo = teacher->client->next(QStringLiteral("op"));
        // The teacher is due two operations, the student's stroke and then the undo. Its own
        // stroke is not sent back to it.
        QVERIFY(undo && teacher->client->next(QStringLiteral("op")));
        const auto afterUndo = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(afterUndo);
        // The undone stroke is missing from the scene a new member gets, while the teacher's is
        // untouched.
        QCOMPARE(sceneIds(*afterUndo->client), QStringList{teacherStroke});

        QCOMPARE(student->write(history("redo", studentStroke)), 4);
        const auto afterRedo = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(afterRedo);
        QCOMPARE(sceneIds(*afterRedo->client), (QStringList{teacherStroke, studentStroke}));
    }

    void eraseRemovesAnyAuthorsElementsOnItsPageAndIsUndoable()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        QCOMPARE(lesson.setCollaboration(true).status, 200);
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        QString kept;
        QString erased;
        QCOMPARE(teacher->write(stroke(), &erased), 1);
        QCOMPARE(teacher->write(stroke(), &kept), 2);
        // Kept because the undo further down has to name the erase operation itself.
        QString eraseId;
        // Unknown ids are left out of the stored erase.
        QCOMPARE(student->write(erase({erased, QStringLiteral("nobody:1:1")}), &eraseId), 3);
        const std::optional<QJsonObject> relayed = teacher->client->next(QStringLiteral("op"));
        QVERIFY(relayed);
        // The others receive the erase as it was stored, with the known id alone, and not as the
        // student sent it.
        QCOMPARE(relayed->value(QStringLiteral("op")).toObject(), erase({erased}));
        const auto afterErase = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(afterErase);
        QCOMPARE(sceneIds(*afterErase->client), QStringList{kept});

        // The student may undo this although the erased stroke was the teacher's: what counts is
        // who made the erase.
        QCOMPARE(student->write(history("undo", eraseId)), 4);
        const auto afterUndo = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(afterUndo);
        // The stroke returns to its old place in front of `kept`, not to the end, so the order of
        // drawing survives an erase and its undo.
        QCOMPARE(sceneIds(*afterUndo->client), (QStringList{erased, kept}));
    }

    void pageChangesReachTheOthersAndLaterJoins()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        // Pages are numbered from 0, so adding one creates page 1. The order is needed: a stroke
        // on page 1 is refused as long as that page does not exist.
        QCOMPARE(teacher->write(QJsonObject{{"k", "page"}, {"add", true}}), 1);
        QCOMPARE(teacher->write(stroke(2, 1)), 2);
        QCOMPARE(teacher->write(QJsonObject{{"k", "page"}, {"go", 0}}), 3);
        const std::optional<QJsonObject> added = student->client->next(QStringLiteral("op"));
        QVERIFY(added);
        QCOMPARE(added->value(QStringLiteral("op")).toObject(), (QJsonObject{{"k", "page"}, {"add", true}}));
        QString refused;
        // With two pages the highest index is 1, so going to page 2 is refused just outside the
        // range.
        QCOMPARE(teacher->write(QJsonObject{{"k", "page"}, {"go", 2}}, &refused), -1);
        QCOMPARE(teacher->errorFor(refused), QStringLiteral("BAD_FRAME"));

        const auto late = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(late);
        const QJsonObject joined = late->client->receivedOf(QStringLiteral("joined")).first();
        // Two pages now exist, and page 0 is the current one because the teacher went back to it
        // last.
        QCOMPARE(joined.value(QStringLiteral("pages")).toInt(), 2);
        QCOMPARE(joined.value(QStringLiteral("page")).toInt(), 0);
        // The one stroke lies on page 1 while page 0 is showing: a joining member gets the
        // elements of pages other than the current one too.
        QCOMPARE(sceneIds(*late->client).size(), 1);
    }

    void rejoinWithSinceGetsTheDeltaAndAfterAClearTheFullScene()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const QString studentId = lesson.students[0];
        // Both members are on the student's answer board, one as its owner and one as the watching
        // teacher. A clear by the teacher has to reach both.
        const auto own = lesson.member(lesson.token(studentId, studentId));
        const auto watching = lesson.member(lesson.token(lesson.teacherId, studentId));
        QVERIFY(own && watching);
        QCOMPARE(own->write(stroke()), 1);
        QString second;
        QCOMPARE(own->write(stroke(), &second), 2);

        Member resumed;
        resumed.token = own->token;
        // Joins as a member that has seen everything up to number 1, so just the second stroke is
        // missing.
        QVERIFY(resumed.client->join(lesson.origin, resumed.token, 1));
        QCOMPARE(resumed.client->receivedOf(QStringLiteral("joined")).first().value(QStringLiteral("scene")),
                 QStringLiteral("delta"));
        // The delta comes as ordinary op frames and not as a scene, so a client can apply it just
        // as it applies live operations.
        const QList<QJsonObject> delta = resumed.client->receivedOf(QStringLiteral("op"));
        QCOMPARE(delta.size(), 1);
        QCOMPARE(delta.first().value(QStringLiteral("id")).toString(), second);
        QVERIFY(resumed.client->receivedOf(QStringLiteral("scene")).isEmpty());

        // The teacher clears the answers: the interactive board is reset for its members.
        QCOMPARE(lesson
                     .teacherCommand("POST", QStringLiteral("/students/%1/whiteboard/clear").arg(studentId),
                                     R"({"scope":"all"})")
                     .status,
                 200);
        // Two strokes and the reset make three. The wait is needed because the reset travels over
        // the board connection and may arrive after the HTTP answer.
        QTRY_COMPARE(watching->client->receivedOf(QStringLiteral("op")).size(), 3);
        const QJsonObject reset = watching->client->receivedOf(QStringLiteral("op")).last();
        QCOMPARE(reset.value(QStringLiteral("op")).toObject(), (QJsonObject{{"k", "reset"}}));
        // The reset takes a sequence number like any operation. It has an empty "by" and an id
        // with the prefix "service:", because no member wrote it.
        QCOMPARE(reset.value(QStringLiteral("seq")).toInteger(), 3);
        QCOMPARE(reset.value(QStringLiteral("by")).toString(), QString());
        QVERIFY(reset.value(QStringLiteral("id")).toString().startsWith(QStringLiteral("service:")));
        // The owner's own strokes were not sent back to it, so the reset is the one operation it
        // received.
        QTRY_COMPARE(own->client->receivedOf(QStringLiteral("op")).size(), 1);

        // A since before the reset gets the full scene, which is empty.
        Member afterReset;
        afterReset.token = own->token;
        // 2 lies before the reset at 3, so the board no longer offers a delta and sends the full
        // scene. The numbering is kept: "synced" still says 3 although the board is empty.
        QVERIFY(afterReset.client->join(lesson.origin, afterReset.token, 2));
        QCOMPARE(afterReset.client->receivedOf(QStringLiteral("joined")).first().value(QStringLiteral("scene")),
                 QStringLiteral("full"));
        QVERIFY(sceneIds(*afterReset.client).isEmpty());
        QCOMPARE(
            afterReset.client->receivedOf(QStringLiteral("synced")).first().value(QStringLiteral("seq")).toInteger(),
            3);
        // The reset's earlier operations can no longer be taken back.
        QString refused;
        // This member has the uid that drew the stroke, so the refusal comes from the reset and
        // not from ownership.
        QCOMPARE(afterReset.write(history("undo", second), &refused), -1);
        QCOMPARE(afterReset.errorFor(refused), QStringLiteral("NOT_UNDOABLE"));
    }

    // A reset folds the board's operations away: a late resend of one of them
    // is still acknowledged with its number and not applied again.
    void aResendOfAnOperationFoldedAwayIsAckedAgain()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const QString studentId = lesson.students[0];
        const auto own = lesson.member(lesson.token(studentId, studentId));
        const auto watching = lesson.member(lesson.token(lesson.teacherId, studentId));
        QVERIFY(own && watching);
        QString first;
        QCOMPARE(own->write(stroke(), &first), 1);
        QCOMPARE(lesson
                     .teacherCommand("POST", QStringLiteral("/students/%1/whiteboard/clear").arg(studentId),
                                     R"({"scope":"all"})")
                     .status,
                 200);
        // The stroke and the reset, numbers 1 and 2. Waiting for both makes sure the resend below
        // arrives after the reset.
        QTRY_COMPARE(watching->client->receivedOf(QStringLiteral("op")).size(), 2);

        own->client->send(opFrame(first, stroke()));
        // The second ack repeats number 1, although the stroke itself is no longer on the board.
        // If the id had been forgotten, the stroke would come back as a new operation.
        QTRY_COMPARE(own->client->receivedOf(QStringLiteral("ack")).size(), 2);
        const QJsonObject again = own->client->receivedOf(QStringLiteral("ack")).last();
        QCOMPARE(again.value(QStringLiteral("id")).toString(), first);
        QCOMPARE(again.value(QStringLiteral("seq")).toInteger(), 1);
        QCOMPARE(again.value(QStringLiteral("dup")).toBool(), true);
        // The next new stroke gets 3, directly after the reset at 2, so the resend took no number.
        // The watcher's three operations are the first stroke, the reset and this one.
        QCOMPARE(own->write(stroke()), 3);
        QTRY_COMPARE(watching->client->receivedOf(QStringLiteral("op")).size(), 3);
        QCOMPARE(watching->client->receivedOf(QStringLiteral("op")).last().value(QStringLiteral("seq")).toInteger(), 3);
    }

    void acknowledgedOperationsSurviveARestart()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        // Fetched before the restart and used again after it, so tokens have to survive the
        // restart as well.
        const BoardToken token = lesson.token(lesson.teacherId);
        QString first;
        QString second;
        {
            // The block ends this member, and with it its connection, before the server is
            // restarted.
            const auto teacher = lesson.member(token);
            QVERIFY(teacher);
            QCOMPARE(teacher->write(stroke(), &first), 1);
            QCOMPARE(teacher->write(stroke(), &second), 2);
            QCOMPARE(teacher->write(history("undo", first)), 3);
        }
        QVERIFY(lesson.server.restart());
        // Has a new nonce but the same uid. The redo at the end works because ownership goes by
        // uid and not by connection or nonce.
        Member again;
        again.token = token;
        QVERIFY(again.client->join(lesson.origin, token));
        // The first stroke was undone before the restart and must stay hidden after it, which
        // shows that the undo was stored along with the strokes. The last number is still 3.
        QCOMPARE(sceneIds(*again.client), QStringList{second});
        QCOMPARE(again.client->receivedOf(QStringLiteral("synced")).first().value(QStringLiteral("seq")).toInteger(),
                 3);
        // The log after the restart still knows the ids and the undo state.
        QCOMPARE(again.write(history("redo", first)), 4);
    }

    void refusedFramesAreAnsweredAndDroppedAlone_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("code");
        // The rows are built before a server runs and the sender's uid is not known yet, so UID
        // stands in its place; the test puts in the real one just before sending.
        const auto op = [](const QJsonObject &body) {
            return QString::fromUtf8(
                QJsonDocument(opFrame(QStringLiteral("UID:1:1"), body)).toJson(QJsonDocument::Compact));
        };
        // Each of these variants takes a valid stroke and spoils a single field, so the refusal
        // can be put down to that field. Three numbers, for instance, make one and a half points.
        QJsonObject textPoints = stroke();
        textPoints.insert(QStringLiteral("pts"), QStringLiteral("1,2"));
        QJsonObject oddPoints = stroke();
        oddPoints.insert(QStringLiteral("pts"), QJsonArray{1.5, 2.5, 3.5});
        QJsonObject wide = stroke();
        wide.insert(QStringLiteral("w"), 100.5);
        QJsonObject badColour = stroke();
        badColour.insert(QStringLiteral("c"), QStringLiteral("red"));
        QStringList manyIds;
        for (int i = 0; i < 1001; ++i)
            manyIds.append(QStringLiteral("UID:1:%1").arg(i));

        QTest::newRow("not JSON") << QStringLiteral("{\"t\":") << "BAD_FRAME";
        QTest::newRow("no kind") << QStringLiteral(R"({"x":1})") << "BAD_FRAME";
        QTest::newRow("unknown frame kind") << QStringLiteral(R"({"t":"shout"})") << "BAD_FRAME";
        QTest::newRow("second join") << QStringLiteral("JOIN") << "BAD_FRAME";
        QTest::newRow("points as text") << op(textPoints) << "BAD_FRAME";
        QTest::newRow("odd point count") << op(oddPoints) << "BAD_FRAME";
        // One point more than the 10000 that aLargeSceneArrivesInFramesUnderTheCap writes
        // successfully. This case has a code of its own instead of BAD_FRAME.
        QTest::newRow("too many points") << op(stroke(10001)) << "TOO_MANY_POINTS";
        QTest::newRow("width out of range") << op(wide) << "BAD_FRAME";
        QTest::newRow("not a colour") << op(badColour) << "BAD_FRAME";
        QTest::newRow("page that does not exist") << op(stroke(2, 1)) << "BAD_FRAME";
        QTest::newRow("unknown op kind") << op(QJsonObject{{"k", "teleport"}}) << "UNKNOWN_OP";
        QTest::newRow("erase of too many") << op(erase(manyIds)) << "BAD_FRAME";
        QTest::newRow("image never uploaded") << op(QJsonObject{
            {"k", "image"}, {"page", 0}, {"img", "0123456789abcdef"}, {"x", 0.0}, {"y", 0.0}, {"w", 10.0}, {"h", 10.0}})
                                              << "BAD_FRAME";
        // Has no UID to replace, so the id keeps a prefix that is not the sender's.
        QTest::newRow("another member's id") << QString::fromUtf8(
            QJsonDocument(opFrame(QStringLiteral("someone-else:1:1"), stroke())).toJson(QJsonDocument::Compact))
                                             << "BAD_FRAME";
        // A well-formed frame of known shape with 2 MiB of padding, so its size is the one thing
        // wrong with it.
        QTest::newRow("over the frame cap")
            << QStringLiteral(R"({"t":"ping","pad":"%1"})").arg(QString(2 * 1024 * 1024, QLatin1Char('x')))
            << "FRAME_TOO_LARGE";
        // An empty frame text tells the test to send binary data; the word JOIN likewise asks for
        // a second join frame.
        QTest::newRow("binary") << QString() << "BAD_FRAME";
    }

    void refusedFramesAreAnsweredAndDroppedAlone()
    {
        QFETCH(QString, frame);
        QFETCH(QString, code);
        Lesson lesson;
        QVERIFY(lesson.start());
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        // Picks how the row is sent: binary for the empty text, a repeated join for JOIN, and
        // otherwise the text with the sender's uid filled in. Rows without UID go out unchanged.
        if (frame.isEmpty())
            teacher->client->sendBinary("\x01\x02");
        else if (frame == QLatin1String("JOIN"))
            teacher->client->sendText(teacher->client->joinFrame(teacher->token));
        else
            teacher->client->sendText(frame.replace(QLatin1String("UID"), teacher->token.uid));
        QCOMPARE(codeOf(teacher->client->next(QStringLiteral("error"))), code);

        // The connection stays, and the next operation is the room's first.
        QCOMPARE(teacher->write(stroke()), 1);
        QVERIFY(student->client->next(QStringLiteral("op")));
        // Errors go to the sender alone; the other member sees just the valid stroke.
        QVERIFY(student->client->receivedOf(QStringLiteral("error")).isEmpty());
    }

    void badJoinsAreClosed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("closeCode");
        QTest::newRow("other version") << "version"
                                       << "BAD_VERSION" << 4400;
        QTest::newRow("wrong token") << "token"
                                     << "TOKEN_INVALID" << 4401;
        QTest::newRow("token of another board") << "board"
                                                << "TOKEN_INVALID" << 4401;
        QTest::newRow("op before join") << "op"
                                        << "NOT_JOINED" << 4408;
        // The empty code means that no error frame is expected before the close. 1009 is the
        // standard WebSocket code for a message that is too big, while the other rows use codes
        // from the range for applications.
        QTest::newRow("over the hard cap") << "huge" << QString() << 1009;
    }

    void badJoinsAreClosed()
    {
        QFETCH(QString, change);
        QFETCH(QString, code);
        QFETCH(int, closeCode);
        Lesson lesson;
        QVERIFY(lesson.start());
        BoardToken token = lesson.token(lesson.teacherId);
        BoardClient client;
        QVERIFY(client.open(lesson.origin));
        // Starts from the frame the client would really send, so after one field is changed the
        // rest of the join is still valid.
        QJsonObject join = parsed(client.joinFrame(token).toUtf8());
        // The board case keeps the token and names the answer board of the same room, so a genuine
        // token is shown at the wrong board. The changes "op" and "huge" leave the join as it is,
        // because they send something else instead.
        if (change == QLatin1String("version"))
            join.insert(QStringLiteral("v"), 2);
        else if (change == QLatin1String("token"))
            join.insert(QStringLiteral("token"), QString(64, QLatin1Char('0')));
        else if (change == QLatin1String("board"))
            join.insert(QStringLiteral("room"), lesson.token(lesson.teacherId, lesson.students[0]).uuid);
        // The big message is 5 MiB of spaces. A frame of 2 MiB from a joined member is answered
        // with FRAME_TOO_LARGE and the connection stays; this one ends the connection.
        if (change == QLatin1String("op"))
            client.send(opFrame(token.uid + QStringLiteral(":1:1"), stroke()));
        else if (change == QLatin1String("huge"))
            client.sendText(QString(5 * 1024 * 1024, QLatin1Char(' ')));
        else
            client.send(join);
        if (!code.isEmpty())
            QCOMPARE(codeOf(client.next(QStringLiteral("error"))), code);
        QVERIFY(client.waitForClose());
        QCOMPARE(client.closeCode(), closeCode);
        // No matter how the attempt failed, the client must not have been told that it joined.
        QVERIFY(client.receivedOf(QStringLiteral("joined")).isEmpty());
    }

    void nothingAStudentReceivesNamesAClientId()
    {
        Lesson lesson;
        // Two students are needed, so that what one receives can be searched for the client id of
        // the other. Collaboration lets the second one write and so appear as an author.
        QVERIFY(lesson.start(2));
        QCOMPARE(lesson.setCollaboration(true).status, 200);
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto first = lesson.member(lesson.token(lesson.students[0]));
        const auto second = lesson.member(lesson.token(lesson.students[1]));
        QVERIFY(teacher && first && second);
        QCOMPARE(teacher->write(stroke()), 1);
        QCOMPARE(second->write(stroke()), 2);
        teacher->client->send(QJsonObject{{"t", "laser"}, {"page", 0}, {"x", 1.0}, {"y", 2.0}});
        // Waiting for the laser makes sure the searched texts include a frame relayed straight
        // from the teacher, next to the operations.
        QVERIFY(first->client->next(QStringLiteral("laser")));
        const auto late = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(late);
        // The late member adds the scene frames to the search. The raw text is searched and not
        // single fields, so a client id is found wherever it might stand, the student's own
        // included.
        for (const BoardClient *client : {first->client.get(), late->client.get()}) {
            for (const QString &text : client->receivedTexts()) {
                QVERIFY(!text.contains(lesson.teacherId));
                QVERIFY(!text.contains(lesson.students[1]));
                QVERIFY(!text.contains(lesson.students[0]));
            }
        }
    }

    void uploadedImagesLoseTheirMetadataAndServeOnlyTheirBoard()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        const QByteArray png = pngWithText(4, 3);
        // Checks the test image first: if the text were not in it, finding it missing after the
        // download would prove nothing.
        QVERIFY(png.contains("secret-place"));
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(teacher);
        const HttpAnswer uploaded = lesson.uploadImage(teacher->token, png);
        QCOMPARE(uploaded.status, 201);
        const QJsonObject answer = parsed(uploaded.body);
        const QString id = answer.value(QStringLiteral("image")).toString();
        // The upload answers with an id and the size read from the picture, 4 by 3. The image
        // operation names the picture by this id later.
        QCOMPARE(id.size(), 32);
        QCOMPARE(answer.value(QStringLiteral("width")).toInt(), 4);
        QCOMPARE(answer.value(QStringLiteral("height")).toInt(), 3);

        // Any member of the board reads it, read-only too; it is the same picture without the text.
        const HttpAnswer downloaded = lesson.downloadImage(lesson.token(lesson.students[0]), id);
        QCOMPARE(downloaded.status, 200);
        QCOMPARE(downloaded.contentType, QByteArray("image/png"));
        QCOMPARE(downloaded.contentTypeOptions, QByteArray("nosniff"));
        // Both the text and the name of the chunk that held it must be gone. Decoding the picture
        // then shows that size and colour survived the cleaning.
        QVERIFY(!downloaded.body.contains("secret-place"));
        QVERIFY(!downloaded.body.contains("tEXt"));
        const QImage image = QImage::fromData(downloaded.body);
        QCOMPARE(image.size(), QSize(4, 3));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
        // Another board's token does not find it.
        const BoardToken otherBoard = lesson.token(lesson.teacherId, lesson.students[0]);
        // The token is valid, so the answer is 404 and not 401: on the other board the image does
        // not exist.
        QCOMPARE(lesson.downloadImage(otherBoard, id).status, 404);

        // The image operation names it, on this board only.
        const QJsonObject imageOp{{"k", "image"}, {"page", 0}, {"img", id}, {"x", -2.0},
                                  {"y", -1.5},    {"w", 4.0},  {"h", 3.0}};
        QString element;
        // The element in the scene goes by the id of this operation, not by the image id, so one
        // uploaded picture could be placed more than once and still be told apart.
        QCOMPARE(teacher->write(imageOp, &element), 1);
        const auto late = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(late);
        QCOMPARE(sceneIds(*late->client), QStringList{element});
    }

    void refusedUploadsAnswerWithAMessage_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not an image") << "teacher" << QByteArray("GIF89a but not really an image") << 415;
        // One byte over ten million. The body is no image either, yet the answer is 413 and not
        // 415, so the size is judged before the content.
        QTest::newRow("over 10 MB") << "teacher" << QByteArray(10 * 1000 * 1000 + 1, 'x') << 413;
        // 6000 x 5000 is 30 megapixels, but at one bit per pixel that is 3.75 MB even before
        // compression. The file stays below the byte limit, and the pixel count alone is refused.
        QTest::newRow("over 25 megapixels") << "teacher" << pngWithText(6000, 5000, QImage::Format_Mono) << 413;
        // A genuine token without the right to write gives 403, and a token that is not genuine
        // gives 401 in the next row.
        QTest::newRow("read-only token") << "student" << pngWithText(2, 2) << 403;
        QTest::newRow("wrong token") << "forged" << pngWithText(2, 2) << 401;
    }

    void refusedUploadsAnswerWithAMessage()
    {
        QFETCH(QString, caller);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        Lesson lesson;
        QVERIFY(lesson.start());
        // The forged caller starts from the teacher's token, which could write, so the changed
        // secret is the one reason for the refusal.
        BoardToken token = lesson.token(caller == QLatin1String("student") ? lesson.students[0] : lesson.teacherId);
        if (caller == QLatin1String("forged"))
            token.roomToken = QString(64, QLatin1Char('f'));
        const HttpAnswer answer = lesson.uploadImage(token, body);
        QCOMPARE(answer.status, status);
        // Checks just that a code and a message are there, so their wording may change without
        // breaking the test.
        const QJsonObject error = parsed(answer.body).value(QStringLiteral("error")).toObject();
        QVERIFY(!error.value(QStringLiteral("code")).toString().isEmpty());
        QVERIFY(!error.value(QStringLiteral("message")).toString().isEmpty());
    }

    // With the time-outs shortened, in a server of this process.
    void connectionsThatDoNotJoinOrFallSilentAreClosed()
    {
        server::ServerOptions options;
        // Long enough for the join further down to finish in time, and short enough to keep the
        // test quick. These limits run in real time: they expire although the test never moves
        // `now`.
        options.boardJoinTimeout = std::chrono::milliseconds(300);
        options.boardIdleTimeout = std::chrono::seconds(2);
        LocalServer running(options);
        QCOMPARE(running.start(), QString());
        Lesson lesson;
        QVERIFY(lesson.open(running.origin()));

        // Opens the connection and sends nothing. It ends with the same code and close number as a
        // client that sends an operation before joining.
        BoardClient silent;
        QVERIFY(silent.open(lesson.origin));
        QCOMPARE(codeOf(silent.next(QStringLiteral("error"))), QStringLiteral("NOT_JOINED"));
        QVERIFY(silent.waitForClose());
        QCOMPARE(silent.closeCode(), 4408);

        const auto member = lesson.member(lesson.token(lesson.teacherId));
        QVERIFY(member);
        // This member did join, so the join limit no longer applies; it is closed for silence
        // after about two seconds, with the standard WebSocket code 1001.
        QVERIFY(member->client->waitForClose());
        QCOMPARE(member->client->closeCode(), 1001);
    }

    // The presenter's view reaches the others with its uid at once and is
    // room state: a later join gets the latest one before its "synced". The
    // clock stands still: 10 views a second pass, the rest are dropped unanswered.
    void presentersViewIsRelayedKeptAndGivenOnJoin()
    {
        LocalServer running;
        QCOMPARE(running.start(), QString());
        Lesson lesson;
        QVERIFY(lesson.open(running.origin()));
        const auto teacher = lesson.member(lesson.token(lesson.teacherId));
        const auto student = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(teacher && student);
        // "presenter" is true for the presenter and left out for others, not sent as false, which
        // is why the next check asks whether the field is there.
        QCOMPARE(teacher->client->receivedOf(QStringLiteral("joined")).front().value(QStringLiteral("presenter")),
                 QJsonValue(true));
        QVERIFY(!student->client->receivedOf(QStringLiteral("joined")).front().contains(QStringLiteral("presenter")));

        // x runs from 0 to 14 and ten views pass, so the last one relayed has x = 9. The five
        // after it are dropped and do not replace the kept view.
        for (int i = 0; i < 15; ++i)
            teacher->client->send(viewFrame(i));
        QVERIFY(teacher->client->drained());
        QVERIFY(student->client->drained());
        const QList<QJsonObject> views = student->client->receivedOf(QStringLiteral("view"));
        QCOMPARE(views.size(), 10);
        // The whole frame is compared, so the server may add "by" and nothing more.
        QCOMPARE(views.back(),
                 (QJsonObject{{"t", "view"},
                              {"by", teacher->token.uid},
                              {"page", 0},
                              {"x", 9.0},
                              {"y", -40.5},
                              {"w", 660.0},
                              {"h", 480.0}}));
        // The sender neither gets its own view back nor learns that some of them were dropped.
        QVERIFY(teacher->client->receivedOf(QStringLiteral("view")).isEmpty());
        QVERIFY(teacher->client->receivedOf(QStringLiteral("error")).isEmpty());

        const auto late = lesson.member(lesson.token(lesson.students[0]));
        QVERIFY(late);
        const QList<QJsonObject> &frames = late->client->received();
        // Gives the position of the first frame of a kind, or the end when there is none.
        // Comparing two positions then checks the order in which the frames arrived.
        const auto at = [&](const char *type) {
            return std::find_if(frames.begin(), frames.end(),
                                [&](const QJsonObject &frame) { return frame.value(QStringLiteral("t")) == type; });
        };
        QVERIFY(at("view") != frames.end() && at("view") < at("synced"));
        QCOMPARE(*at("view"), views.back());
    }

    // Only the board's presenter sends a view: the teacher on the lecture
    // board, a student on its own answer board, whatever the others' write
    // right. Anyone else is refused, at most once a second, and stays; the
    // others hear nothing of it.
    void viewsComeOnlyFromTheBoardsPresenter_data()
    {
        // The last two rows of the lecture board group and the patrolling teacher separate
        // presenting from writing: a student who may write, and a teacher who may write on an
        // answer board, are both still refused.
        QTest::addColumn<bool>("answerBoard");
        QTest::addColumn<bool>("byTeacher");
        QTest::addColumn<bool>("collaboration");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("teacher on the lecture board") << false << true << false << true;
        QTest::newRow("read-only student on the lecture board") << false << false << false << false;
        QTest::newRow("writing student on the lecture board") << false << false << true << false;
        QTest::newRow("student on its own answer board") << true << false << false << true;
        QTest::newRow("teacher patrolling an answer board") << true << true << false << false;
    }
    void viewsComeOnlyFromTheBoardsPresenter()
    {
        QFETCH(bool, answerBoard);
        QFETCH(bool, byTeacher);
        QFETCH(bool, collaboration);
        QFETCH(bool, accepted);
        LocalServer running;
        QCOMPARE(running.start(), QString());
        Lesson lesson;
        QVERIFY(lesson.open(running.origin()));
        if (collaboration)
            QCOMPARE(lesson.setCollaboration(true).status, 200);
        // An empty name stands for the shared lecture board in token(). Both members join the same
        // board, and byTeacher decides which of them sends.
        const QString board = answerBoard ? lesson.students[0] : QString();
        const auto teacher = lesson.member(lesson.token(lesson.teacherId, board));
        const auto student = lesson.member(lesson.token(lesson.students[0], board));
        QVERIFY(teacher && student);
        Member &sender = byTeacher ? *teacher : *student;
        Member &other = byTeacher ? *student : *teacher;
        // The right to write depends on collaboration in one case alone, a student on the lecture
        // board; elsewhere the sender can write. Checking it here makes sure a refusal below is
        // about presenting.
        QCOMPARE(sender.token.writable, !byTeacher && !answerBoard ? collaboration : true);
        QCOMPARE(sender.client->receivedOf(QStringLiteral("joined")).front().value(QStringLiteral("presenter")),
                 accepted ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));

        // Five views stay under the ten a second that are let through, so the rate limit plays no
        // part. The clock stands still, so five refused views fall into one second and give one
        // error.
        for (int i = 0; i < 5; ++i)
            sender.client->send(viewFrame(i));
        QVERIFY(sender.client->drained());
        QVERIFY(other.client->drained());
        QVERIFY(sender.client->isOpen());
        QCOMPARE(other.client->receivedOf(QStringLiteral("view")).size(), accepted ? 5 : 0);
        const QList<QJsonObject> errors = sender.client->receivedOf(QStringLiteral("error"));
        QCOMPARE(errors.size(), accepted ? 0 : 1);
        if (!accepted)
            QCOMPARE(errors.front().value(QStringLiteral("code")).toString(), QStringLiteral("NOT_PRESENTER"));
        // Joins as the side that did not send. It gets one view even though five were accepted,
        // because the room keeps just the latest; after refused views it gets none.
        const auto late = lesson.member(lesson.token(byTeacher ? lesson.students[0] : lesson.teacherId, board));
        QVERIFY(late);
        QCOMPARE(late->client->receivedOf(QStringLiteral("view")).size(), accepted ? 1 : 0);
    }

    void endingTheRoomClosesItsBoardsAndRefusesLaterJoins()
    {
        Lesson lesson;
        QVERIFY(lesson.start());
        // Fetched while the room is open and used again once it has ended, so that the later join
        // fails because of the room and not for lack of a token.
        const BoardToken token = lesson.token(lesson.students[0]);
        const auto student = lesson.member(token);
        QVERIFY(student);
        QCOMPARE(lesson.teacherCommand("POST", QStringLiteral("/end"), "{}").status, 200);
        // Comes without the student having sent anything: members learn the reason from the error
        // frame before the connection is closed.
        QCOMPARE(codeOf(student->client->next(QStringLiteral("error"))), QStringLiteral("ROOM_CLOSED"));
        QVERIFY(student->client->waitForClose());
        QCOMPARE(student->client->closeCode(), 4410);

        BoardClient later;
        QVERIFY(later.open(lesson.origin));
        // The join is sent by hand to see the refusal. The code is ROOM_CLOSED and not
        // TOKEN_INVALID, so a client can tell an ended lesson from a bad token.
        later.sendText(later.joinFrame(token));
        QCOMPARE(codeOf(later.next(QStringLiteral("error"))), QStringLiteral("ROOM_CLOSED"));
        QVERIFY(later.waitForClose());
        QCOMPARE(later.closeCode(), 4410);
    }
};

// Runs the tests with a QCoreApplication, so they need no display; QImage works without one. The
// class with Q_OBJECT is defined in this source file, which is why the generated .moc file has to
// be included below it.
QTEST_GUILESS_MAIN(TestWhiteboardRooms)
#include "test_whiteboard_rooms.moc"
