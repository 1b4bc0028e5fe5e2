#include "http_client.h"

#include "boards/board_repository.h"
#include "boards/board_service.h"
#include "http/api_router.h"
#include "rooms/room_repository.h"
#include "rooms/room_request_checks.h"
#include "rooms/room_service.h"
#include "rooms/secrets.h"
#include "storage/database.h"
#include "support/test_database.h"
#include "whiteboard_tokens/whiteboard_token_api.h"
#include "whiteboard_tokens/whiteboard_token_repository.h"
#include "whiteboard_tokens/whiteboard_token_service.h"
#include "wire/json/json_read.h"

#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace server;

namespace {

// Storage, room rules, whiteboard tokens and their route on a real loopback
// HTTP server, over one database.
struct ServerStack
{
    ServerStack(const DatabaseLocation &location, WhiteboardTokenSettings settings)
        : database(location)
        , roomRepository(database)
        , rooms(roomRepository, RoomSettings{})
        , boardRepository(database)
        , boards(roomRepository, boardRepository)
        , tokenRepository(database)
        , tokens(rooms, tokenRepository, std::move(settings))
        , api(tokens)
    {
        api.registerRoutes(router);
        router.installOn(httpServer);
        port = httpServer.listen(QHostAddress::LocalHost, 0);
    }

    Database database;
    RoomRepository roomRepository;
    RoomService rooms;
    BoardRepository boardRepository;
    BoardService boards;
    WhiteboardTokenRepository tokenRepository;
    WhiteboardTokenService tokens;
    WhiteboardTokenApi api;
    ApiRouter router{roomRefusalError};
    QHttpServer httpServer;
    quint16 port = 0;
};

// A room with its teacher bound and two students seated.
struct Classroom
{
    QString roomId;
    QString teacherId;
    QString studentA;
    QString studentB;
    // Board uuids as the room view reports them, used as the expected values for the uuid the
    // route answers.
    QString sharedUuid;
    QString answerUuidA;
    QString answerUuidB;
};

// One issued token as the route answers it.
struct TokenAnswer
{
    QString appIdentifier;
    QString uuid;
    QString roomToken;
    QString uid;
    QString region;
    bool writable = false;
};

class Fixture
{
public:
    explicit Fixture(WhiteboardTokenSettings settings = {})
        : m_settings(std::move(settings))
    {
        reopen();
    }

    // The reference, and any taken from it such as stack().tokens, dangles after reopen(), so
    // fetch it again then.
    ServerStack &stack() { return *m_stack; }

    // Closes everything and opens the same database again.
    void reopen()
    {
        m_stack.reset();
        m_stack = std::make_unique<ServerStack>(location(), m_settings);
    }

    Classroom openClassroom()
    {
        RoomService &rooms = m_stack->rooms;
        const CreatedRoom created = rooms.createRoom();
        Classroom classroom;
        classroom.roomId = created.roomId;
        classroom.teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        rooms.admitToChannel(created.roomId, created.wsPath.section(QLatin1Char('/'), -1), classroom.teacherId,
                             WhiteboardRole::teacher);
        classroom.studentA = rooms.joinRoom(created.code, QStringLiteral("甲")).clientId;
        classroom.studentB = rooms.joinRoom(created.code, QStringLiteral("乙")).clientId;
        const RoomView view = rooms.roomView(created.roomId);
        classroom.sharedUuid = view.room.sharedBoardUuid;
        for (const MemberRecord &student : view.students)
            (student.clientId == classroom.studentA ? classroom.answerUuidA
                                                    : classroom.answerUuidB) = student.answerBoardUuid;
        return classroom;
    }

    // Switches collaboration the way the REST command does: stored, then the tokens told.
    void setCollaboration(const QString &roomId, bool enabled)
    {
        m_stack->boards.setCollaborationEnabled(roomId, enabled);
        m_stack->tokens.collaborationChanged(roomId, enabled);
    }

    // Returns the answer whatever its status, so the refusal tests can look at it; token() builds
    // on it for requests that must succeed.
    HttpAnswer requestToken(const QString &roomId, const QString &clientId, const QString &query)
    {
        QList<std::pair<QByteArray, QByteArray>> headers;
        // An empty id sends no header at all rather than an empty one; this is the "none" caller
        // of refusals().
        if (!clientId.isEmpty())
            headers.append({QByteArrayLiteral("X-Client-Id"), clientId.toUtf8()});
        // The port is filled in first, then room id and query together in one pass, so a percent
        // sign in the query is not taken for a placeholder. The query brings its own "?" or is
        // empty.
        const QString url = QStringLiteral("http://127.0.0.1:%1/api/v0/rooms/%2/agora/whiteboard/token%3")
                                .arg(m_stack->port)
                                .arg(roomId, query);
        return m_http.send("GET", url, QByteArray(), headers);
    }

    // The token answered to a request that must succeed; an empty one after a failed check.
    TokenAnswer token(const QString &roomId, const QString &clientId, const QString &query)
    {
        const HttpAnswer answer = requestToken(roomId, clientId, query);
        // QVERIFY expands to a plain return and cannot be used in a function with a result. The
        // failure is logged instead, and the caller's checks meet the empty fields.
        if (answer.status != 200) {
            qWarning("token request answered %d: %s", answer.status, answer.body.constData());
            return {};
        }
        // simdjson values point into their parser's document, so the texts are read out here
        // before m_parser is used for the next answer.
        const json::ObjectReader body(m_parser.parseObject(answer.body));
        return TokenAnswer{body.requiredText("app_identifier"), body.requiredText("uuid"),
                           body.requiredText("room_token"),     body.requiredText("uid"),
                           body.requiredText("region"),         body.boolean("writable", false)};
    }

    // An answer without an "error" object gives an empty string, so comparing it with an expected
    // code fails instead of dereferencing nothing.
    QString errorCode(const HttpAnswer &answer)
    {
        const json::ObjectReader body(m_parser.parseObject(answer.body));
        const std::optional<simdjson::dom::object> error = body.optionalObject("error");
        return error ? json::ObjectReader(*error).requiredText("code") : QString();
    }

private:
    WhiteboardTokenSettings m_settings;
    DatabaseLocation location() const
    {
        return DatabaseLocation::fromOption(m_testDatabase.connection(),
                                            m_directory.filePath(QStringLiteral("server.sqlite")));
    }

    QTemporaryDir m_directory;
    TestDatabase m_testDatabase;
    std::unique_ptr<ServerStack> m_stack;
    HttpClient m_http;
    json::DocumentParser m_parser;
};

const QString kShared = QStringLiteral("?scope=shared");

// The id is appended as it stands, which also lets a placeholder such as "{A}" through for
// refusals() to fill in later.
QString answerQuery(const QString &studentClientId)
{
    return QStringLiteral("?scope=student_answer&student_client_id=") + studentClientId;
}

} // namespace

// Every test function, and every row of a data-driven one, builds its own Fixture, so no rooms,
// tokens or ports carry over between them.
class TestWhiteboardTokens : public QObject
{
    Q_OBJECT

private slots:
    // All eight combinations of the three inputs. The expected right equals asTeacher ||
    // answerBoard || collaboration, so the single read-only case is a student on the shared board
    // with collaboration off.
    void rightsFollowRoleBoardAndCollaboration_data()
    {
        QTest::addColumn<bool>("asTeacher");
        QTest::addColumn<bool>("answerBoard"); // student A's answer board, else the shared board
        QTest::addColumn<bool>("collaboration");
        QTest::addColumn<bool>("writable");

        QTest::newRow("teacher, shared, collaboration off") << true << false << false << true;
        QTest::newRow("teacher, shared, collaboration on") << true << false << true << true;
        QTest::newRow("teacher, a student's answers, collaboration off") << true << true << false << true;
        QTest::newRow("teacher, a student's answers, collaboration on") << true << true << true << true;
        QTest::newRow("student, shared, collaboration off") << false << false << false << false;
        QTest::newRow("student, shared, collaboration on") << false << false << true << true;
        QTest::newRow("student, own answers, collaboration off") << false << true << false << true;
        QTest::newRow("student, own answers, collaboration on") << false << true << true << true;
    }

    // Checks the right twice, once in the route's answer and once in the grant that verify() gives
    // for the same token, because a client sees the first while the second is what the server
    // holds.
    void rightsFollowRoleBoardAndCollaboration()
    {
        QFETCH(bool, asTeacher);
        QFETCH(bool, answerBoard);
        QFETCH(bool, collaboration);
        QFETCH(bool, writable);
        Fixture fixture;
        const Classroom room = fixture.openClassroom();
        fixture.setCollaboration(room.roomId, collaboration);

        const QString caller = asTeacher ? room.teacherId : room.studentA;
        const TokenAnswer token = fixture.token(room.roomId, caller,
                                                answerBoard ? answerQuery(room.studentA) : kShared);

        QCOMPARE(token.uuid, answerBoard ? room.answerUuidA : room.sharedUuid);
        QCOMPARE(token.writable, writable);
        QCOMPARE(token.region, QStringLiteral("cn-hz"));
        // The fixture runs on default settings here, so another default-constructed object
        // supplies the expected identifier.
        QCOMPARE(token.appIdentifier, WhiteboardTokenSettings{}.appIdentifier);
        // 32 hexadecimal digits at 4 bits each make 128 bits. Only the length is checked, not the
        // randomness.
        QVERIFY2(token.roomToken.size() >= 32, "at least 128 random bits in hexadecimal");

        const std::optional<WhiteboardGrant> grant = fixture.stack().tokens.verify(token.uuid, token.uid,
                                                                                   token.roomToken);
        // Leaves the test when there is no grant, so the dereferences below are defined.
        QVERIFY(grant);
        QCOMPARE(grant->roomId, room.roomId);
        QCOMPARE(grant->writable, writable);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("caller"); // teacher, A, unknown, none, or the teacher of another room
        QTest::addColumn<QString>("room"); // the classroom, an unknown room id, or the classroom ended
        QTest::addColumn<QString>("query"); // {A} and {B} stand for the students' client ids
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        // The data function runs before any room exists, so rows can only carry placeholders;
        // refusals() replaces them once the classroom is open.
        const QString answerOfB = QStringLiteral("?scope=student_answer&student_client_id={B}");
        QTest::newRow("unknown client id") << "unknown"
                                           << "classroom" << kShared << 403 << "FORBIDDEN";
        QTest::newRow("no client id") << "none"
                                      << "classroom" << kShared << 403 << "FORBIDDEN";
        QTest::newRow("teacher of another room") << "other teacher"
                                                 << "classroom" << kShared << 403 << "FORBIDDEN";
        QTest::newRow("student asks another student's answers") << "A"
                                                                << "classroom" << answerOfB << 403 << "FORBIDDEN";
        QTest::newRow("student asks an unknown student's answers")
            << "A"
            << "classroom" << answerQuery(QStringLiteral("nobody")) << 403 << "FORBIDDEN";
        // A student gets the same 403 for an unknown student as for a real classmate, so the
        // answer does not tell the two apart. The teacher may see all answer boards and is told
        // 404.
        QTest::newRow("teacher asks an unknown student's answers")
            << "teacher"
            << "classroom" << answerQuery(QStringLiteral("nobody")) << 404 << "NOT_FOUND";
        QTest::newRow("unknown scope") << "teacher"
                                       << "classroom"
                                       << "?scope=lecture" << 400 << "BAD_REQUEST";
        QTest::newRow("no scope") << "teacher"
                                  << "classroom"
                                  << "" << 400 << "BAD_REQUEST";
        QTest::newRow("answers without a student") << "teacher"
                                                   << "classroom"
                                                   << "?scope=student_answer" << 400 << "BAD_REQUEST";
        // Student A asking for "nobody" gets 403, yet an empty id gets 400: the form of the query
        // is judged before the question of whose board it is.
        QTest::newRow("answers with an empty student")
            << "A"
            << "classroom"
            << "?scope=student_answer&student_client_id=" << 400 << "BAD_REQUEST";
        // The teacher is no member of the unknown room either, but the answer is 404 and not 403,
        // so the room is looked up before the caller's membership.
        QTest::newRow("unknown room") << "teacher"
                                      << "unknown" << kShared << 404 << "ROOM_NOT_FOUND";
        QTest::newRow("ended room") << "teacher"
                                    << "ended" << kShared << 404 << "ROOM_NOT_FOUND";
        QTest::newRow("ended room, student")
            << "A"
            << "ended" << answerQuery(QStringLiteral("{A}")) << 404 << "ROOM_NOT_FOUND";
    }

    void refusals()
    {
        QFETCH(QString, caller);
        QFETCH(QString, room);
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, code);
        Fixture fixture;
        const Classroom classroom = fixture.openClassroom();
        // Lives in the same database, so "other teacher" is a real, bound teacher whose only flaw
        // is belonging to another room.
        const Classroom otherClassroom = fixture.openClassroom();

        const QHash<QString, QString> callers{
            {QStringLiteral("teacher"), classroom.teacherId},
            {QStringLiteral("A"), classroom.studentA},
            {QStringLiteral("unknown"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("none"), QString()},
            {QStringLiteral("other teacher"), otherClassroom.teacherId}};
        QString roomId = classroom.roomId;
        if (room == QLatin1String("unknown"))
            roomId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Ended only after the members were seated, so the request carries ids that were good a
        // moment ago.
        if (room == QLatin1String("ended"))
            fixture.stack().rooms.endRoom(classroom.roomId);
        // QFETCH made a local copy, so changing query leaves the data row alone.
        query.replace(QStringLiteral("{A}"), classroom.studentA).replace(QStringLiteral("{B}"), classroom.studentB);

        // A caller name missing from the table would give an empty id and so act like "none"; keep
        // the names in step with refusals_data().
        const HttpAnswer answer = fixture.requestToken(roomId, callers.value(caller), query);
        QCOMPARE(answer.status, status);
        QCOMPARE(fixture.errorCode(answer), code);
        // A refusal must not repeat student B's id, not even in the row whose query contained it.
        QVERIFY(!answer.body.contains(classroom.studentB.toUtf8()));
    }

    void uidIsStablePerMemberAndBoardAndNotTheClientId()
    {
        Fixture fixture;
        const Classroom room = fixture.openClassroom();

        const TokenAnswer first = fixture.token(room.roomId, room.studentA, kShared);
        const TokenAnswer again = fixture.token(room.roomId, room.studentA, kShared);
        QVERIFY(!first.uid.isEmpty());
        QCOMPARE(again.uid, first.uid);
        // Each request yields a new room token, while the uid stays the same for this member and
        // board.
        QVERIFY(again.roomToken != first.roomToken);
        QVERIFY(!first.uid.contains(room.studentA));

        const TokenAnswer teacherShared = fixture.token(room.roomId, room.teacherId, kShared);
        const TokenAnswer ownAnswers = fixture.token(room.roomId, room.studentA, answerQuery(room.studentA));
        const TokenAnswer teacherOnAnswers = fixture.token(room.roomId, room.teacherId, answerQuery(room.studentA));
        QVERIFY(!teacherShared.uid.contains(room.teacherId));
        // Two members on two boards. Equal uids would collapse in the set and bring its size below
        // 4.
        const QSet<QString> uids{first.uid, teacherShared.uid, ownAnswers.uid, teacherOnAnswers.uid};
        QCOMPARE(uids.size(), 4);
    }

    void tokensAreStoredOnlyAsHashes()
    {
        Fixture fixture;
        const Classroom room = fixture.openClassroom();
        const QList<TokenAnswer> issued{fixture.token(room.roomId, room.teacherId, kShared),
                                        fixture.token(room.roomId, room.studentA, kShared),
                                        fixture.token(room.roomId, room.teacherId, answerQuery(room.studentB))};

        // Selects every column, so one added to the table later is searched for tokens and client
        // ids too.
        QSqlQuery rows = fixture.stack().database.prepare(QStringLiteral("SELECT * FROM whiteboard_tokens"));
        Database::exec(rows, "reading the tokens");
        QSet<QString> storedHashes;
        int rowCount = 0;
        while (rows.next()) {
            ++rowCount;
            const QSqlRecord row = rows.record();
            storedHashes.insert(row.value(QStringLiteral("token_hash")).toString());
            for (int column = 0; column < row.count(); ++column) {
                const QString stored = row.value(column).toString();
                for (const TokenAnswer &token : issued)
                    QVERIFY2(!stored.contains(token.roomToken), qPrintable(row.fieldName(column)));
                for (const QString &clientId : {room.teacherId, room.studentA, room.studentB})
                    QVERIFY2(!stored.contains(clientId), qPrintable(row.fieldName(column)));
            }
        }
        // Three tokens, three rows. This also proves that the loop ran: with no rows, the checks
        // inside it would pass without testing anything.
        QCOMPARE(rowCount, issued.size());
        for (const TokenAnswer &token : issued)
            QVERIFY(storedHashes.contains(secrets::sha256Hex(token.roomToken)));
    }

    void verifyRefusesEverythingButTheIssuedToken()
    {
        Fixture fixture;
        const Classroom room = fixture.openClassroom();
        const TokenAnswer token = fixture.token(room.roomId, room.studentA, kShared);
        const TokenAnswer teacherToken = fixture.token(room.roomId, room.teacherId, kShared);
        const TokenAnswer otherBoard = fixture.token(room.roomId, room.studentA, answerQuery(room.studentA));
        WhiteboardTokenService &tokens = fixture.stack().tokens;
        // The untouched triple has to pass first, otherwise the refusals below would prove
        // nothing.
        QVERIFY(tokens.verify(token.uuid, token.uid, token.roomToken));

        // Swaps the last digit for one that is sure to differ: a token ending in "0" then ends in
        // "1", and one ending in "f" ends in "0".
        QString altered = token.roomToken;
        altered[altered.size() - 1] = altered.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
        QVERIFY(!tokens.verify(token.uuid, token.uid, altered));
        QVERIFY(!tokens.verify(token.uuid, token.uid, QString()));
        // The value kept in token_hash must not work as a token itself.
        QVERIFY(!tokens.verify(token.uuid, token.uid, secrets::sha256Hex(token.roomToken)));
        // Another member's token, or this token presented for another board.
        QVERIFY(!tokens.verify(token.uuid, token.uid, teacherToken.roomToken));
        QVERIFY(!tokens.verify(token.uuid, teacherToken.uid, token.roomToken));
        // First the board alone is wrong, then board and uid form a matching pair and only the
        // token belongs elsewhere. The second case would slip through a check that compared just
        // board and uid.
        QVERIFY(!tokens.verify(otherBoard.uuid, token.uid, token.roomToken));
        QVERIFY(!tokens.verify(otherBoard.uuid, otherBoard.uid, token.roomToken));

        // Comes last, because after the room has ended every refusal above would hold for the
        // wrong reason.
        fixture.stack().rooms.endRoom(room.roomId);
        QVERIFY(!tokens.verify(token.uuid, token.uid, token.roomToken));
    }

    void newerTokensRetireTheOldest()
    {
        Fixture fixture;
        const Classroom room = fixture.openClassroom();
        QList<TokenAnswer> issued;
        // The test does not fix how many tokens are kept per member and board. With ten issued,
        // any limit from 2 to 9 passes: the first is gone and the last two still work.
        for (int i = 0; i < 10; ++i)
            issued.append(fixture.token(room.roomId, room.studentA, kShared));
        WhiteboardTokenService &tokens = fixture.stack().tokens;

        QVERIFY(!tokens.verify(issued.first().uuid, issued.first().uid, issued.first().roomToken));
        // Two overlapping requests of one client both get usable tokens.
        for (const TokenAnswer &recent : issued.mid(issued.size() - 2))
            QVERIFY(tokens.verify(recent.uuid, recent.uid, recent.roomToken));
        // Other members' tokens of the board are untouched.
        const TokenAnswer otherMember = fixture.token(room.roomId, room.studentB, kShared);
        // Issued after student B's token, so that retiring A's older tokens once more would show
        // if it reached B's.
        fixture.token(room.roomId, room.studentA, kShared);
        QVERIFY(tokens.verify(otherMember.uuid, otherMember.uid, otherMember.roomToken));
    }

    void collaborationOffTakesTheWriteRightFromStudentsSharedTokens()
    {
        Fixture fixture;
        const Classroom room = fixture.openClassroom();
        fixture.setCollaboration(room.roomId, true);
        const TokenAnswer studentShared = fixture.token(room.roomId, room.studentA, kShared);
        const TokenAnswer teacherShared = fixture.token(room.roomId, room.teacherId, kShared);
        const TokenAnswer studentAnswers = fixture.token(room.roomId, room.studentA, answerQuery(room.studentA));
        QVERIFY(studentShared.writable);
        WhiteboardTokenService &tokens = fixture.stack().tokens;
        // False both for a read-only token and for a refused one, which is why the test also calls
        // verify() on its own to tell the two apart.
        const auto writableNow = [&](const TokenAnswer &token) {
            const std::optional<WhiteboardGrant> grant = tokens.verify(token.uuid, token.uid, token.roomToken);
            return grant && grant->writable;
        };

        fixture.setCollaboration(room.roomId, false);
        // Still a valid read-only token, so the student keeps seeing the board.
        QVERIFY(tokens.verify(studentShared.uuid, studentShared.uid, studentShared.roomToken));
        QVERIFY(!writableNow(studentShared));
        QVERIFY(writableNow(teacherShared));
        QVERIFY(writableNow(studentAnswers));
        QVERIFY(!fixture.token(room.roomId, room.studentA, kShared).writable);

        // Switching it on again gives the right to new tokens only.
        fixture.setCollaboration(room.roomId, true);
        QVERIFY(!writableNow(studentShared));
        const TokenAnswer reissued = fixture.token(room.roomId, room.studentA, kShared);
        QVERIFY(reissued.writable);
        // The uid depends on member and board, so a change of rights between two tokens leaves it
        // as it was.
        QCOMPARE(reissued.uid, studentShared.uid);
        QVERIFY(writableNow(reissued));
    }

    void tokensSurviveReopeningTheDatabase()
    {
        Fixture fixture;
        const Classroom room = fixture.openClassroom();
        const TokenAnswer before = fixture.token(room.roomId, room.studentA, answerQuery(room.studentA));

        fixture.reopen();
        // The services are new after reopen(), so this grant can come only from the database file.
        const std::optional<WhiteboardGrant> grant = fixture.stack().tokens.verify(before.uuid, before.uid,
                                                                                   before.roomToken);
        QVERIFY(grant);
        QCOMPARE(grant->roomId, room.roomId);
        QVERIFY(grant->writable);
        // A token issued after the restart carries the old uid, so uids must not depend on
        // anything held in memory.
        QCOMPARE(fixture.token(room.roomId, room.studentA, answerQuery(room.studentA)).uid, before.uid);
    }

    // Each row takes away one condition and keeps the other, showing that either one missing is
    // enough to withdraw the whiteboard.
    void withoutTheInteractiveWhiteboardThereIsNoRouteAndNoGrant_data()
    {
        QTest::addColumn<int>("protocolVersion");
        QTest::addColumn<bool>("agora");
        QTest::newRow("protocol level 2") << 2 << true;
        QTest::newRow("no whiteboard provider") << 3 << false;
    }

    void withoutTheInteractiveWhiteboardThereIsNoRouteAndNoGrant()
    {
        QFETCH(int, protocolVersion);
        QFETCH(bool, agora);
        ServerOptions options;
        options.protocolVersion = protocolVersion;
        options.whiteboardProvider = agora ? WhiteboardProvider::agora : WhiteboardProvider::none;
        QVERIFY(!whiteboardTokenSettings(options).offered);
        Fixture fixture(whiteboardTokenSettings(options));
        const Classroom room = fixture.openClassroom();

        // The teacher would be allowed to ask, so the 404 comes from the missing route. Its code
        // is NOT_FOUND, not the ROOM_NOT_FOUND that a missing room gives.
        const HttpAnswer answer = fixture.requestToken(room.roomId, room.teacherId, kShared);
        QCOMPARE(answer.status, 404);
        QCOMPARE(fixture.errorCode(answer), QStringLiteral("NOT_FOUND"));
        // Goes past the route to the service itself: whatever issue() returns while the whiteboard
        // is not offered, verify() must not accept it.
        const IssuedWhiteboardToken issued = fixture.stack().tokens.issue(
            WhiteboardTokenRequest{room.roomId, room.teacherId, AgoraWhiteboardScope::shared, QString()});
        QVERIFY(!fixture.stack().tokens.verify(issued.boardUuid, issued.uid, issued.roomToken));
    }
};

QTEST_GUILESS_MAIN(TestWhiteboardTokens)
#include "test_whiteboard_tokens.moc"
