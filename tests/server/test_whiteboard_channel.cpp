/*
 * Runs a server with one room and checks, over its WebSocket channels and REST calls, how lecture
 * and answer boards are merged, stored, limited and sent on. Classroom starts the server, creates
 * the room, joins two students and connects three members; the tests then send events as JSON text
 * and wait for the resulting ones. Order is sure only within one member's channel, so a test waits
 * for one member's event before another member builds on it. That nothing was sent is shown by a
 * heartbeat round trip followed by a count, and that nothing was stored by the next revision.
 */
#include "channel_client.h"
#include "http_client.h"
#include "pen_record.h"
#include "support/test_server.h"

#include "wire/json/json_read.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// A random id without braces. It serves as the teacher's client id and, in the REST test, as the
// id of a student who is not in the room.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A member's value in an object, or null when absent.
json::Value valueAt(const json::Value &object, const QString &key)
{
    // Handing back a value instead of the pointer lets callers chain lookups without testing for
    // null at each step.
    const json::Value *value = object.member(key);
    return value ? *value : json::Value();
}

qint64 revisionOf(const WsEnvelope &envelope)
{
    // A missing revision, or one that is not an integer, becomes -1. The tests expect revisions
    // from 1 up, so it fails their comparison instead of passing unnoticed.
    return valueAt(envelope.payload(), QStringLiteral("revision")).toInteger().value_or(-1);
}

// The "author_client_id" of every record of a "strokes" list, in order ("" for none).
QStringList authorsOf(const json::Value &page)
{
    QStringList authors;
    // A record without an author still adds an entry, so the list's size is also the number of
    // records on the page.
    for (const json::Value &record : valueAt(page, QStringLiteral("strokes")).elements())
        authors.append(valueAt(record, QStringLiteral("author_client_id")).toText().value_or(QString()));
    return authors;
}

QString frame(const QString &type, const QString &payload)
{
    // Both places are filled in one pass, so a "%1" inside the payload would stay as it is. The
    // payload goes in as raw JSON, which lets tests send wrong types and chosen number spellings.
    return QStringLiteral(R"({"type":"%1","payload":%2})").arg(type, payload);
}

// Counts over everything the client has received so far, including events already taken with
// next(). A count of 0 means something only once drained() has returned true for the client.
int countOf(const ChannelClient &client, const QString &type)
{
    int count = 0;
    for (const WsEnvelope &envelope : client.received())
        count += envelope.type() == type ? 1 : 0;
    return count;
}

// What the server handed out at joining. Both values are kept because connectAll() uses them again
// after a restart, so the student comes back as the same member.
struct Student
{
    QString clientId;
    QString wsPath;
};

// Records of about `bytes` bytes in all, as a "strokes" list's content.
QString strokesOfSize(qsizetype bytes)
{
    QStringList records;
    qsizetype size = 0;
    // Whole records are added until the size is reached, so the text can pass `bytes` by up to
    // about one record; with 0 it is empty. Callers therefore choose sizes well away from the caps
    // they test.
    while (size < bytes) {
        records.append(penRecord(QString::number(records.size())));
        // The 1 stands for the comma that joins this record to the next.
        size += records.last().size() + 1;
    }
    return records.join(QLatin1Char(','));
}

// The "code" of the "error" event the client receives next, empty when none comes.
QString nextErrorCode(ChannelClient &client)
{
    const std::optional<WsEnvelope> error = client.next(QStringLiteral("error"));
    // An empty text equals none of the expected codes, so a refusal that does not come fails the
    // caller's comparison.
    return error ? valueAt(error->payload(), QStringLiteral("code")).toText().value_or(QString()) : QString();
}

// A running server with one room whose teacher and two students are connected.
class Classroom
{
public:
    // Only takes the options. The room, the ids and the channels exist once start() has returned
    // true, so tests check its result before they use any of them.
    explicit Classroom(TestServer::Options options = {})
        : server(std::move(options))
    {
    }

    // Declared before the channels and therefore destroyed after them: the clients are gone before
    // their server is.
    TestServer server;
    QString roomId;
    QString teacherPath;
    // Made here, while the students' ids come from the server in join(). It stays the same over a
    // restart, so the teacher's stored records are still recognised as its own.
    QString teacherId = newId();
    Student first;
    Student second;
    // The three channels are null until connectAll(), and again after a test has reset them to
    // stop or restart the server.
    std::unique_ptr<ChannelClient> teacher;
    std::unique_ptr<ChannelClient> firstChannel;
    std::unique_ptr<ChannelClient> secondChannel;

    // The steps depend on each other: the room's code is needed for the students to join, and
    // their ids and paths are needed to connect. The result is false when the server does not
    // start or one of the three channels does not open.
    bool start()
    {
        if (!server.start())
            return false;
        const json::ObjectReader created(m_parser.parseObject(http.post(api("/rooms"), "{}").body));
        roomId = created.requiredText("room_id");
        teacherPath = created.requiredText("ws_url");
        // All three texts are taken before join() is called, since join() parses with the same
        // m_parser and `created` reads from that parser's document.
        const QString code = created.requiredText("code");
        // One code serves both students; each join returns an id and a path of its own.
        first = join(code);
        second = join(code);
        return connectAll();
    }

    // Also used after a restart, with the ids and paths from the first start. The new channels
    // replace the old ones, and teacherJoined and firstJoined are set anew, so they then show what
    // the server loaded from its database.
    bool connectAll()
    {
        teacher = connect(teacherPath, teacherId, QStringLiteral("teacher"));
        firstChannel = connect(first.wsPath, first.clientId, QStringLiteral("student"));
        secondChannel = connect(second.wsPath, second.clientId, QStringLiteral("student"));
        return teacher && firstChannel && secondChannel;
    }

    QString api(const char *path) const { return server.apiBaseUrl() + QLatin1String(path); }
    // Valid only after start(), which sets roomId. The path starts with a slash and may carry a
    // query, as in "/students/<id>/whiteboard?page_index=0".
    QString roomApi(const QString &path) const
    {
        return server.apiBaseUrl() + QStringLiteral("/rooms/%1%2").arg(roomId, path);
    }

    // The caller is named in the X-Client-Id header, so the same request can be tried as the
    // teacher (200) and as a student (403).
    HttpAnswer setCollaboration(bool enabled, const QString &callerId)
    {
        return http.send("PATCH", roomApi(QStringLiteral("/whiteboard/collaboration")),
                         enabled ? QByteArray(R"({"enabled":true})") : QByteArray(R"({"enabled":false})"),
                         Headers{{"X-Client-Id", callerId.toUtf8()}});
    }

    HttpClient http;
    // The room_joined events of the latest connections, with the board pages as that member may
    // see them. The second student's is not kept.
    std::optional<WsEnvelope> teacherJoined;
    std::optional<WsEnvelope> firstJoined;

private:
    Student join(const QString &code)
    {
        const HttpAnswer answer = http.post(server.apiBaseUrl() + QStringLiteral("/rooms/%1/join").arg(code),
                                            R"({"role":"student","display_name":"学生"})");
        const json::ObjectReader body(m_parser.parseObject(answer.body));
        return Student{body.requiredText("client_id"), body.requiredText("ws_url")};
    }

    // Waits for room_joined before it returns, so a member is in the room before a test lets
    // others draw. Null when the channel does not open or the event does not come.
    std::unique_ptr<ChannelClient> connect(const QString &path, const QString &clientId, const QString &role)
    {
        auto client = std::make_unique<ChannelClient>();
        if (!client->open(server.origin(), path, clientId, role))
            return nullptr;
        std::optional<WsEnvelope> joined = client->next(QStringLiteral("room_joined"));
        if (!joined)
            return nullptr;
        // The event is filed by client id; the second student matches neither branch.
        if (clientId == teacherId)
            teacherJoined = joined;
        else if (clientId == first.clientId)
            firstJoined = joined;
        return client;
    }

    // Shared by start() and join(). What was parsed must be read before the next parse, which
    // reuses the parser.
    json::DocumentParser m_parser;
};

// The text, as the server sent it, of the last envelope of this type the client received.
QString lastTextOf(const ChannelClient &client, const QString &type)
{
    // Walks back from the newest event and relies on received() and receivedTexts() holding the
    // same messages at the same positions. The raw text is wanted because parsing would lose how a
    // number was spelt.
    for (qsizetype i = client.received().size() - 1; i >= 0; --i) {
        if (client.received().at(i).type() == type)
            return client.receivedTexts().at(i);
    }
    // With no such event the text is empty. A check that something is absent would then pass, so
    // callers pair it with one that something is present.
    return QString();
}

// A pen record whose first point's x is spelt `x`.
QString penRecordAt(const QString &tag, const QString &x)
{
    // `x` goes in as text, so its spelling survives: "1.50" gives "dx":1.50. This relies on
    // penRecord writing exactly "dx":1.5; with another spelling nothing would be replaced.
    return penRecord(tag).replace(QLatin1String("\"dx\":1.5"), QLatin1String("\"dx\":") + x);
}

// A number text that crashes RapidJSON 1.1.0's reader (CVE-2024-38517); it reads as 0.
const QString kOverflowingExponent = QStringLiteral("0.0000000001e-2147483639");

// Waits until the server has handled everything the client sent before.
bool drained(ChannelClient &client)
{
    // The heartbeat travels behind the client's earlier messages on the same channel and is
    // handled after them. Once its answer is here, an event that has not come was not sent in
    // reply to those messages, and no fixed waiting time is needed.
    client.sendEvent(QStringLiteral("heartbeat"));
    return client.next(QStringLiteral("heartbeat_ack")).has_value();
}

// The teacher writes one lecture page and the first student one answer page
// (pen records tagged "t" and "s"); then the server stops and each stored
// page becomes `newText`, an SQL text expression of the stored text {text}
// (each table must change its one row). False, with a warning, when a step fails.
bool storePagesThenEdit(Classroom &room, const QString &newText)
{
    // One after the other: the server keeps each member's order, not an order between members.
    room.teacher->sendText(frame(QStringLiteral("wb_snapshot"),
                                 QStringLiteral(R"({"strokes":[%1]})").arg(penRecord(QStringLiteral("t")))));
    // The teacher gets its own write back, which tells that the server has taken it; only then
    // does the student write.
    if (!room.teacher->next(QStringLiteral("wb_snapshot")))
        return false;
    room.firstChannel->sendText(frame(QStringLiteral("student_wb_snapshot"),
                                      QStringLiteral(R"({"student_client_id":"%1","strokes":[%2]})")
                                          .arg(room.first.clientId, penRecord(QStringLiteral("s")))));
    if (!room.teacher->next(QStringLiteral("student_wb_snapshot")))
        return false;
    // The channels are closed before the server stops and stay null afterwards. The caller has to
    // restart the server and call connectAll() before it uses them again.
    room.teacher.reset();
    room.firstChannel.reset();
    room.secondChannel.reset();
    room.server.stop();

    bool edited = true;
    {
        // The strokes column holds bytes, so the text functions in `newText` need a conversion to
        // text and back. PostgreSQL does it with convert_from and convert_to, the other database
        // with casts.
        const bool postgres = room.server.database().isPostgres();
        const QString storedText = postgres ? QStringLiteral("convert_from(strokes, 'UTF8')")
                                            : QStringLiteral("CAST(strokes AS TEXT)");
        const QString asBytes = postgres ? QStringLiteral("convert_to(%1, 'UTF8')")
                                         : QStringLiteral("CAST(%1 AS BLOB)");
        // {text} is replaced first, then the whole expression is wrapped as bytes; the table's
        // name fills the remaining %1 in the loop. `newText` must therefore hold no %1 of its own,
        // or the table's name would land there too.
        const QString update = QStringLiteral("UPDATE %1 SET strokes = ")
            + asBytes.arg(QString(newText).replace(QLatin1String("{text}"), storedText));
        // Opened in an inner block so that the connection and its queries are gone before
        // removeDatabase() below; Qt warns and breaks queries that still use a connection being
        // removed.
        QSqlDatabase database = room.server.database().open(QStringLiteral("edit"), room.server.dataDirectory());
        edited = database.isOpen();
        for (const char *table : {"lecture_pages", "answer_pages"}) {
            QSqlQuery edit(database);
            // Exactly one changed row shows that the page had really been stored. With none, the
            // tests that follow would read an unedited database and prove nothing.
            if (!edited || !edit.exec(update.arg(QLatin1String(table))) || edit.numRowsAffected() != 1) {
                qWarning() << "editing" << table << "failed:" << edit.lastError().text();
                edited = false;
                break;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    return edited;
}

// A page text whose numbers are in the server's own form: the overflowing exponent became 0.0.
bool inServersForm(const QString &text)
{
    // The comma matters: "0.0," does not match the start of "0.0000000001e-2147483639", so the
    // first check holds only for the rewritten number. The second looks for the digits of the
    // exponent anywhere in the text.
    return text.contains(QLatin1String("\"dx\":0.0,")) && !text.contains(QLatin1String("2147483639"));
}

} // namespace

// Each test builds its own Classroom, so revisions start from nothing and the tests do not depend
// on their order.
class TestWhiteboardChannel : public QObject
{
    Q_OBJECT

private slots:
    // Draws, clears and draws again on page 0. Snapshots and clears take their revisions from one
    // sequence, hence 1, 2 and 3, and each receiver gets the same number for the same write.
    void teacherDrawingReachesEveryoneWithGrowingRevisionsAndAliasedAuthor()
    {
        Classroom room;
        QVERIFY(room.start());
        room.teacher->sendText(frame(QStringLiteral("wb_snapshot"),
                                     QStringLiteral(R"({"page_index":0,"strokes":[%1]})").arg(penRecord("a"))));

        const std::optional<WsEnvelope> toTeacher = room.teacher->next(QStringLiteral("wb_snapshot"));
        const std::optional<WsEnvelope> toStudent = room.firstChannel->next(QStringLiteral("wb_snapshot"));
        QVERIFY(toTeacher && toStudent);
        QCOMPARE(revisionOf(*toTeacher), 1);
        QCOMPARE(revisionOf(*toStudent), 1);
        // The teacher sees its own id; the student a stable alias, never the teacher's id.
        QCOMPARE(authorsOf(toTeacher->payload()), QStringList{room.teacherId});
        const QStringList studentSees = authorsOf(toStudent->payload());
        QCOMPARE(studentSees.size(), 1);
        QVERIFY(studentSees.first() != room.teacherId);
        // The alias has the form of a client id, so a student's program can read the author field
        // in the same way for every record.
        QVERIFY(!QUuid::fromString(studentSees.first()).isNull());
        // The record's values and the keys the codec does not know pass through unchanged.
        const json::Value record = valueAt(toStudent->payload(), QStringLiteral("strokes")).elements().first();
        QCOMPARE(valueAt(record, QStringLiteral("points")).toJson(), QByteArray(R"([{"dx":1.5,"dy":2.5}])"));
        QCOMPARE(valueAt(record, QStringLiteral("tag")).toText(), std::optional(QStringLiteral("a")));

        room.teacher->sendText(frame(QStringLiteral("wb_clear"), QStringLiteral(R"({"page_index":0})")));
        room.teacher->sendText(frame(QStringLiteral("wb_snapshot"),
                                     QStringLiteral(R"({"page_index":0,"strokes":[%1]})").arg(penRecord("b"))));
        const std::optional<WsEnvelope> cleared = room.firstChannel->next(QStringLiteral("wb_clear"));
        // This student has not taken an event yet: the first snapshot is the drawing "a", the
        // second the redrawn "b".
        QVERIFY(room.secondChannel->next(QStringLiteral("wb_snapshot")));
        const std::optional<WsEnvelope> redrawn = room.secondChannel->next(QStringLiteral("wb_snapshot"));
        QVERIFY(cleared && redrawn);
        QCOMPARE(revisionOf(*cleared), 2);
        QCOMPARE(revisionOf(*redrawn), 3);
        // The alias is stable for the room and the same for every student.
        QCOMPARE(authorsOf(redrawn->payload()), studentSees);
    }

    void studentWritesOfTheLectureBoardFollowCollaborationAndOwnBucket()
    {
        Classroom room;
        QVERIFY(room.start());
        room.teacher->sendText(
            frame(QStringLiteral("wb_snapshot"), QStringLiteral(R"({"strokes":[%1]})").arg(penRecord("t"))));
        const std::optional<WsEnvelope> drawn = room.firstChannel->next(QStringLiteral("wb_snapshot"));
        QVERIFY(drawn && room.teacher->next(QStringLiteral("wb_snapshot")));
        // The name under which students see the teacher, kept so that a record can claim it
        // further down.
        const QString teacherAlias = authorsOf(drawn->payload()).first();

        // Collaboration off: refused, nothing sent, revision unchanged; a page
        // no client could decode gets no answer either, as the writer may not write.
        room.firstChannel->sendText(frame(QStringLiteral("wb_snapshot"), QStringLiteral(R"({"strokes":[]})")));
        room.firstChannel->sendText(frame(QStringLiteral("wb_clear"), QStringLiteral("{}")));
        room.firstChannel->sendText(
            frame(QStringLiteral("wb_snapshot"), QStringLiteral(R"({"strokes":[{"type":"Bogus"}]})")));
        // The heartbeat follows the three refused messages, so all of them have been handled when
        // the missing error is checked and before the teacher draws again.
        QVERIFY(drained(*room.firstChannel));
        QCOMPARE(countOf(*room.firstChannel, QStringLiteral("error")), 0);
        room.teacher->sendText(
            frame(QStringLiteral("wb_snapshot"), QStringLiteral(R"({"strokes":[%1]})").arg(penRecord("t"))));
        const std::optional<WsEnvelope> second = room.teacher->next(QStringLiteral("wb_snapshot"));
        QVERIFY(second);
        // The first drawing had revision 1. Had one of the three refused messages been stored,
        // this one would be 3 or more.
        QCOMPARE(revisionOf(*second), 2);
        QCOMPARE(countOf(*room.teacher, QStringLiteral("wb_snapshot")), 2);
        QCOMPARE(countOf(*room.teacher, QStringLiteral("wb_clear")), 0);

        // Only the teacher switches collaboration.
        QCOMPARE(room.setCollaboration(true, room.first.clientId).status, 403);
        QCOMPARE(room.setCollaboration(true, room.teacherId).status, 200);
        // The teacher's second drawing also went to this student, before this event. The revision
        // 3 expected below relies on that drawing being passed over here.
        const std::optional<WsEnvelope> changed = room.firstChannel->next(QStringLiteral("wb_collaboration_changed"));
        QVERIFY(changed);
        QCOMPARE(valueAt(changed->payload(), QStringLiteral("enabled")).toBool(), std::optional(true));

        // The student's write replaces its own bucket only: an empty list, a record
        // forging the teacher's alias and one with its real id cannot touch the teacher's strokes.
        room.firstChannel->sendText(
            frame(QStringLiteral("wb_snapshot"),
                  QStringLiteral(R"({"strokes":[%1,%2,%3]})")
                      .arg(penRecord("own"), penRecord("forged", teacherAlias), penRecord("forged", room.teacherId))));
        const std::optional<WsEnvelope> merged = room.firstChannel->next(QStringLiteral("wb_snapshot"));
        const std::optional<WsEnvelope> teacherCopy = room.teacher->next(QStringLiteral("wb_snapshot"));
        QVERIFY(merged && teacherCopy);
        // The write is accepted although two of its three records claim the teacher: those two are
        // dropped and "own" is merged with the teacher's page.
        QCOMPARE(revisionOf(*merged), 3);
        // The order of the two authors depends on random ids, so both lists are sorted. Two
        // entries in all also show that no "forged" record got in.
        QStringList authors = authorsOf(merged->payload());
        authors.sort();
        QStringList expected{room.first.clientId, teacherAlias};
        expected.sort();
        QCOMPARE(authors, expected);
        // The teacher reads its own id but not the student's real one: ids are hidden from the
        // teacher as well as from students.
        QVERIFY(authorsOf(teacherCopy->payload()).contains(room.teacherId));
        QVERIFY(!authorsOf(teacherCopy->payload()).contains(room.first.clientId));

        // Clears stay the teacher's even with collaboration on.
        room.firstChannel->sendText(frame(QStringLiteral("wb_clear"), QStringLiteral("{}")));
        // A refused clear gets no answer, so the heartbeat marks the moment from which a count of
        // 0 can be relied on.
        QVERIFY(drained(*room.firstChannel));
        QCOMPARE(countOf(*room.firstChannel, QStringLiteral("wb_clear")), 0);
    }

    // Two processes on one PostgreSQL database, the teacher's channel on one and
    // a student's on the other, writing the lecture page at once round after
    // round: the database hands out each revision once, so every write has one
    // of its own, without gaps.
    void malformedPayloadDropsOnlyThatMessage_data()
    {
        QTest::addColumn<QString>("type");
        // Raw JSON text, since the rows need values of the wrong type that a typed helper would
        // not write.
        QTest::addColumn<QString>("payload");

        // The text "0" is not converted to a number.
        QTest::newRow("text page index") << "wb_snapshot"
                                         << R"({"page_index":"0","strokes":[]})";
        // 1.0 is a real number in JSON text and is not taken as the integer 1.
        QTest::newRow("real page index") << "wb_clear"
                                         << R"({"page_index":1.0})";
        QTest::newRow("strokes not a list") << "wb_snapshot"
                                            << R"({"strokes":{}})";
        QTest::newRow("stroke not an object") << "wb_snapshot"
                                              << R"({"strokes":[1]})";
        // Pages are counted from 0 and the last one is 9, so 10 is the first index refused. The
        // REST test expects 400 for the same index.
        QTest::newRow("page past the last") << "wb_snapshot"
                                            << R"({"page_index":10,"strokes":[]})";
        QTest::newRow("negative page") << "wb_page_change"
                                       << R"({"page_index":-1})";
        QTest::newRow("answer page text id") << "student_wb_snapshot"
                                             << R"({"student_client_id":5,"strokes":[]})";
    }

    void malformedPayloadDropsOnlyThatMessage()
    {
        QFETCH(QString, type);
        QFETCH(QString, payload);
        Classroom room;
        QVERIFY(room.start());
        room.teacher->sendText(frame(type, payload));
        // Sent on the same channel right after the bad message and therefore handled after it. Its
        // arrival shows that the connection goes on working.
        room.teacher->sendText(frame(QStringLiteral("wb_snapshot"), QStringLiteral(R"({"strokes":[]})")));
        const std::optional<WsEnvelope> accepted = room.firstChannel->next(QStringLiteral("wb_snapshot"));
        QVERIFY(accepted);
        // Revision 1 means that the dropped message took no revision on this page.
        QCOMPARE(revisionOf(*accepted), 1);
        QVERIFY(room.teacher->isOpen());
        // For the row with page -1: an accepted page change would have reached the student before
        // the snapshot taken above.
        QCOMPARE(countOf(*room.firstChannel, QStringLiteral("wb_page_change")), 0);
    }

    // Answer boards belong to one student. The payload names the student, and the server holds
    // that name against the member who sends it.
    void answerBoardReachesItsStudentAndTheTeacherOnly()
    {
        Classroom room;
        QVERIFY(room.start());
        // Another student's identity is refused.
        room.secondChannel->sendText(frame(
            QStringLiteral("student_wb_snapshot"),
            QStringLiteral(R"({"student_client_id":"%1","strokes":[%2]})").arg(room.first.clientId, penRecord("x"))));
        // Page 2 rather than the default 0, so the check below shows that the index is carried
        // through to both receivers.
        room.firstChannel->sendText(frame(QStringLiteral("student_wb_snapshot"),
                                          QStringLiteral(R"({"student_client_id":"%1","page_index":2,"strokes":[%2]})")
                                              .arg(room.first.clientId, penRecord("answer"))));

        const std::optional<WsEnvelope> toTeacher = room.teacher->next(QStringLiteral("student_wb_snapshot"));
        const std::optional<WsEnvelope> toStudent = room.firstChannel->next(QStringLiteral("student_wb_snapshot"));
        QVERIFY(toTeacher && toStudent);
        for (const WsEnvelope &envelope : {*toTeacher, *toStudent}) {
            QCOMPARE(valueAt(envelope.payload(), QStringLiteral("student_client_id")).toText(),
                     std::optional(room.first.clientId));
            QCOMPARE(valueAt(envelope.payload(), QStringLiteral("page_index")).toInteger(), std::optional<qint64>(2));
            QCOMPARE(revisionOf(envelope), 1);
        }
        // Serves two checks: the second student received nothing of the answer, and its own write
        // under the other's id has been handled, so the teacher's count of 1 below is final.
        QVERIFY(drained(*room.secondChannel));
        QCOMPARE(countOf(*room.secondChannel, QStringLiteral("student_wb_snapshot")), 0);
        QCOMPARE(countOf(*room.teacher, QStringLiteral("student_wb_snapshot")), 1);

        // A page change on the answer board follows the same route as a drawing and reaches the
        // teacher.
        room.firstChannel->sendText(
            frame(QStringLiteral("student_wb_page_change"),
                  QStringLiteral(R"({"student_client_id":"%1","page_index":2})").arg(room.first.clientId)));
        const std::optional<WsEnvelope> moved = room.teacher->next(QStringLiteral("student_wb_page_change"));
        QVERIFY(moved);
        QCOMPARE(valueAt(moved->payload(), QStringLiteral("page_index")).toInteger(), std::optional<qint64>(2));
    }

    void teacherReadsAndClearsAStudentBoardOverRest()
    {
        Classroom room;
        QVERIFY(room.start());
        room.firstChannel->sendText(frame(
            QStringLiteral("student_wb_snapshot"),
            QStringLiteral(R"({"student_client_id":"%1","strokes":[%2]})").arg(room.first.clientId, penRecord("a"))));
        // Waits until the server has taken the page; the requests below go over HTTP and have no
        // order with the student's channel.
        QVERIFY(room.teacher->next(QStringLiteral("student_wb_snapshot")));

        // The snapshot above names no page, and what it wrote is read here as page 0.
        const QString pagePath = QStringLiteral("/students/%1/whiteboard?page_index=0").arg(room.first.clientId);
        const QString clearPath = QStringLiteral("/students/%1/whiteboard/clear").arg(room.first.clientId);
        const Headers asTeacher{{"X-Client-Id", room.teacherId.toUtf8()}};
        const Headers asOwner{{"X-Client-Id", room.first.clientId.toUtf8()}};
        const Headers asOtherStudent{{"X-Client-Id", room.second.clientId.toUtf8()}};
        // The student reads its own board but clears it only through the teacher; nobody else reads it.
        QCOMPARE(room.http.send("GET", room.roomApi(pagePath), {}, asOwner).status, 200);
        QCOMPARE(room.http.send("POST", room.roomApi(clearPath), R"({"scope":"all"})", asOwner).status, 403);
        // A caller without an id gets the same 403 as another student, for reading and for
        // clearing.
        for (const Headers &caller : {Headers{}, asOtherStudent}) {
            QCOMPARE(room.http.send("GET", room.roomApi(pagePath), {}, caller).status, 403);
            QCOMPARE(room.http.send("POST", room.roomApi(clearPath), R"({"scope":"all"})", caller).status, 403);
        }
        // Asked as the teacher, who may read any board of the room, so that the 404 is about the
        // unknown student and not about the caller.
        QCOMPARE(
            room.http.send("GET", room.roomApi(QStringLiteral("/students/%1/whiteboard").arg(newId())), {}, asTeacher)
                .status,
            404);
        QCOMPARE(
            room.http
                .send("GET",
                      room.roomApi(QStringLiteral("/students/%1/whiteboard?page_index=10").arg(room.first.clientId)),
                      {}, asTeacher)
                .status,
            400);

        json::DocumentParser parser;
        const HttpAnswer page = room.http.send("GET", room.roomApi(pagePath), {}, asTeacher);
        QCOMPARE(page.status, 200);
        const json::Value pageBody = json::Value::fromObject(parser.parseObject(page.body));
        QCOMPARE(valueAt(pageBody, QStringLiteral("student_client_id")).toText(), std::optional(room.first.clientId));
        QCOMPARE(valueAt(pageBody, QStringLiteral("revision")).toInteger(), std::optional<qint64>(1));
        QCOMPARE(valueAt(pageBody, QStringLiteral("strokes")).elements().size(), 1);

        const HttpAnswer cleared = room.http.send("POST", room.roomApi(clearPath), R"({"scope":"all"})", asTeacher);
        QCOMPARE(cleared.status, 200);
        // Only page 0 had been written, so "all" lists that one page. The clear is a write like
        // any other: it takes revision 2 and leaves an empty list.
        QCOMPARE(json::Value::fromObject(parser.parseObject(cleared.body)).toJson(),
                 QByteArray(R"({"cleared":[{"page_index":0,"revision":2,"strokes":[]}]})"));
        // The student hears of a clear made over REST on its channel, with the same revision as in
        // the HTTP answer.
        const std::optional<WsEnvelope> toStudent = room.firstChannel->next(QStringLiteral("student_wb_clear"));
        QVERIFY(toStudent);
        QCOMPARE(revisionOf(*toStudent), 2);
        QVERIFY(drained(*room.secondChannel));
        QCOMPARE(countOf(*room.secondChannel, QStringLiteral("student_wb_clear")), 0);
    }

    void restartKeepsPagesAndRevisions()
    {
        Classroom room;
        QVERIFY(room.start());
        room.teacher->sendText(frame(QStringLiteral("wb_snapshot"),
                                     QStringLiteral(R"({"page_index":1,"strokes":[%1]})").arg(penRecord("t"))));
        // Moves the room to page 1, so that the page loaded after the restart differs from the 0 a
        // new room starts with.
        room.teacher->sendText(frame(QStringLiteral("wb_page_change"), QStringLiteral(R"({"page_index":1})")));
        room.firstChannel->sendText(frame(
            QStringLiteral("student_wb_snapshot"),
            QStringLiteral(R"({"student_client_id":"%1","strokes":[%2]})").arg(room.first.clientId, penRecord("s"))));
        // The events of two members have no order between them, so each is awaited before the
        // server goes down.
        QVERIFY(room.firstChannel->next(QStringLiteral("wb_page_change")));
        QVERIFY(room.teacher->next(QStringLiteral("student_wb_snapshot")));

        room.teacher.reset();
        room.firstChannel.reset();
        room.secondChannel.reset();
        QVERIFY(room.server.restart());
        QVERIFY(room.connectAll());

        // connectAll() has replaced teacherJoined, so this is the board as loaded from the
        // database.
        const json::Value &teacherView = room.teacherJoined->payload();
        QCOMPARE(valueAt(teacherView, QStringLiteral("current_page_index")).toInteger(), std::optional<qint64>(1));
        const QList<json::Value> pages = valueAt(teacherView, QStringLiteral("pages")).elements();
        // Page 0 was never written and is not listed, so the first entry is page 1.
        QCOMPARE(pages.size(), 1);
        QCOMPARE(valueAt(pages.first(), QStringLiteral("page_index")).toInteger(), std::optional<qint64>(1));
        QCOMPARE(valueAt(pages.first(), QStringLiteral("revision")).toInteger(), std::optional<qint64>(1));
        QCOMPARE(authorsOf(pages.first()), QStringList{room.teacherId});
        const QList<json::Value> studentPages =
            valueAt(room.firstJoined->payload(), QStringLiteral("pages")).elements();
        // The author is replaced by an alias in the student's copy of a loaded page too, not only
        // in events sent while drawing.
        QVERIFY(!authorsOf(studentPages.first()).contains(room.teacherId));

        const QList<json::Value> answers =
            valueAt(room.firstJoined->payload(), QStringLiteral("my_student_whiteboard_pages")).elements();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(valueAt(answers.first(), QStringLiteral("revision")).toInteger(), std::optional<qint64>(1));

        // The next write goes on from the stored revision.
        room.teacher->sendText(frame(QStringLiteral("wb_clear"), QStringLiteral(R"({"page_index":1})")));
        const std::optional<WsEnvelope> cleared = room.firstChannel->next(QStringLiteral("wb_clear"));
        QVERIFY(cleared);
        // The drawing had revision 1 before the restart. A counter that began anew would give 1
        // again, and clients could not tell the clear from the old page.
        QCOMPARE(revisionOf(*cleared), 2);
    }

    void roomSnapshotShowsAliasesOnly()
    {
        Classroom room;
        QVERIFY(room.start());
        room.teacher->sendText(
            frame(QStringLiteral("wb_snapshot"), QStringLiteral(R"({"strokes":[%1]})").arg(penRecord("t"))));
        QVERIFY(room.teacher->next(QStringLiteral("wb_snapshot")));
        // Asked without X-Client-Id, as a caller who is no known member.
        const HttpAnswer snapshot = room.http.get(room.roomApi(QStringLiteral("/snapshot")));
        QCOMPARE(snapshot.status, 200);
        // Shows that the drawn page is in the body; without it the next check would also pass on
        // an empty answer.
        QVERIFY(snapshot.body.contains("\"revision\":1"));
        // Searches the whole text, so the id must not appear in any field, not just in the
        // authors.
        QVERIFY(!snapshot.body.contains(room.teacherId.toUtf8()));
    }

    void undecodableRecordsAreRefusedWhole_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("record");

        // Coordinates have to be spelt as reals: "dx":1 is refused where "dx":1.5 is read.
        QString integerCoordinate = penRecord(QStringLiteral("i"));
        integerCoordinate.replace(QStringLiteral(R"("dx":1.5)"), QStringLiteral(R"("dx":1)"));
        QString withoutPaint = penRecord(QStringLiteral("p"));
        // Cuts from "paint" to the first closing brace and takes the comma after it, so the rest
        // stays valid JSON. This works only while the paint object has no object inside it.
        withoutPaint.remove(QRegularExpression(QStringLiteral(R"("paint":\{[^}]*\},)")));
        // Four records on two kinds of board make eight rows.
        for (const char *type : {"wb_snapshot", "student_wb_snapshot"}) {
            QTest::addRow("%s, unknown kind", type) << type << R"({"type":"Bogus"})";
            QTest::addRow("%s, integer coordinate", type) << type << integerCoordinate;
            QTest::addRow("%s, no paint", type) << type << withoutPaint;
            QTest::addRow("%s, not an object", type) << type << "7";
        }
    }

    void undecodableRecordsAreRefusedWhole()
    {
        QFETCH(QString, type);
        QFETCH(QString, record);
        Classroom room;
        QVERIFY(room.start());
        // Needed for the lecture rows: with collaboration off a student's write is dropped without
        // an answer, and the error awaited below would not come.
        QCOMPARE(room.setCollaboration(true, room.teacherId).status, 200);
        QVERIFY(room.firstChannel->next(QStringLiteral("wb_collaboration_changed")));
        // Ends with a comma, so it can stand before "page_index" in the payload; for the lecture
        // board it is empty.
        const QString owner = type == QLatin1String("student_wb_snapshot")
            ? QStringLiteral(R"("student_client_id":"%1",)").arg(room.first.clientId)
            : QString();
        const auto write = [&](const QString &strokes) {
            room.firstChannel->sendText(
                frame(type, QStringLiteral(R"({%1"page_index":0,"strokes":[%2]})").arg(owner, strokes)));
        };

        // The good record comes first, so the test also shows that the records before a bad one
        // are not kept.
        write(penRecord(QStringLiteral("good")) + QLatin1Char(',') + record);
        const std::optional<WsEnvelope> refused = room.firstChannel->next(QStringLiteral("error"));
        QVERIFY(refused);
        QCOMPARE(valueAt(refused->payload(), QStringLiteral("code")).toText(),
                 std::optional(QStringLiteral("UNDECODABLE_STROKES")));
        QCOMPARE(valueAt(refused->payload(), QStringLiteral("refused_type")).toText(), std::optional(type));
        QVERIFY(!valueAt(refused->payload(), QStringLiteral("message")).toText().value_or(QString()).isEmpty());

        // Nothing was stored or sent on: the writer's next page is the first revision anyone sees.
        QVERIFY(room.firstChannel->isOpen());
        write(penRecord(QStringLiteral("good")));
        // The first event of this type the teacher takes must be the second write, with revision
        // 1. Had the refused page been stored, this would be revision 2.
        const std::optional<WsEnvelope> accepted = room.teacher->next(type);
        QVERIFY(accepted);
        QCOMPARE(revisionOf(*accepted), 1);
        QCOMPARE(countOf(*room.teacher, type), 1);
        // The refusal goes to its writer alone.
        QCOMPARE(countOf(*room.teacher, QStringLiteral("error")), 0);
    }

    void storedUndecodableRecordsAreDroppedWhenLoaded()
    {
        Classroom room;
        QVERIFY(room.start());
        // Pages stored before every write was decoded may hold records no client can read.
        QVERIFY(storePagesThenEdit(room, QStringLiteral(R"('[{"type":"Bogus"},7,' || substr({text}, 2))")));
        QVERIFY(room.server.restart());
        QVERIFY(room.connectAll());

        // Lists the records by their tags. A spoilt record that got through would add an empty
        // text and fail the comparison.
        const auto tagsOf = [](const json::Value &page) {
            QStringList tags;
            for (const json::Value &record : valueAt(page, QStringLiteral("strokes")).elements())
                tags.append(valueAt(record, QStringLiteral("tag")).toText().value_or(QString()));
            return tags;
        };
        const QList<json::Value> lecture = valueAt(room.teacherJoined->payload(), QStringLiteral("pages")).elements();
        QCOMPARE(tagsOf(lecture.first()), QStringList{QStringLiteral("t")});
        const QList<json::Value> answers =
            valueAt(room.firstJoined->payload(), QStringLiteral("my_student_whiteboard_pages")).elements();
        QCOMPARE(tagsOf(answers.first()), QStringList{QStringLiteral("s")});

        // The same pages read over REST, which must drop the spoilt records as the channel does.
        json::DocumentParser parser;
        const HttpAnswer snapshot = room.http.get(room.roomApi(QStringLiteral("/snapshot")));
        QCOMPARE(snapshot.status, 200);
        const json::Value snapshotPages = valueAt(json::Value::fromObject(parser.parseObject(snapshot.body)),
                                                  QStringLiteral("pages"));
        QCOMPARE(tagsOf(snapshotPages.elements().first()), QStringList{QStringLiteral("t")});
        const HttpAnswer answerPage = room.http.send(
            "GET", room.roomApi(QStringLiteral("/students/%1/whiteboard").arg(room.first.clientId)), {},
            Headers{{"X-Client-Id", room.teacherId.toUtf8()}});
        QCOMPARE(answerPage.status, 200);
        QCOMPARE(tagsOf(json::Value::fromObject(parser.parseObject(answerPage.body))),
                 QStringList{QStringLiteral("s")});

        // A student's write merges with the teacher's records, never with the spoilt ones.
        QCOMPARE(room.setCollaboration(true, room.teacherId).status, 200);
        // The write is merged on the server with the loaded page, so a spoilt record kept in
        // memory would come back here.
        room.firstChannel->sendText(frame(QStringLiteral("wb_snapshot"),
                                          QStringLiteral(R"({"strokes":[%1]})").arg(penRecord(QStringLiteral("f")))));
        const std::optional<WsEnvelope> merged = room.teacher->next(QStringLiteral("wb_snapshot"));
        QVERIFY(merged);
        QStringList tags = tagsOf(merged->payload());
        // The authors' random ids decide which record comes first.
        tags.sort();
        QCOMPARE(tags, (QStringList{QStringLiteral("f"), QStringLiteral("t")}));
    }

    // The server passes records on as sent only with numbers spelt as it
    // would spell them (or as safely); a collaborating student's exponent
    // that crashes other readers reaches every member as the value it reads as.
    void aStudentsNumbersReachTheOthersInTheServersForm()
    {
        Classroom room;
        QVERIFY(room.start());
        QCOMPARE(room.setCollaboration(true, room.teacherId).status, 200);
        QVERIFY(room.firstChannel->next(QStringLiteral("wb_collaboration_changed")));
        // 1.50 is not the shortest spelling of its value, so finding it unchanged shows that the
        // record was passed on as text.
        const QString kept = penRecordAt(QStringLiteral("kept"), QStringLiteral("1.50"));
        // The two records share one page, so rewriting the first must not touch the second.
        const QString strokes = penRecordAt(QStringLiteral("x"), kOverflowingExponent) + QLatin1Char(',') + kept;
        room.firstChannel->sendText(
            frame(QStringLiteral("wb_snapshot"), QStringLiteral(R"({"page_index":0,"strokes":[%1]})").arg(strokes)));
        QVERIFY(room.teacher->next(QStringLiteral("wb_snapshot")));
        QVERIFY(room.secondChannel->next(QStringLiteral("wb_snapshot")));
        // Two receivers with different views: the teacher and another student, neither of them the
        // writer.
        for (const ChannelClient *member : {room.teacher.get(), room.secondChannel.get()}) {
            const QString text = lastTextOf(*member, QStringLiteral("wb_snapshot"));
            QVERIFY2(text.contains(QLatin1String("\"dx\":0.0,")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("2147483639")), qPrintable(text));
            // The other record keeps its text as sent.
            QVERIFY2(text.contains(QLatin1String("\"dx\":1.50,")), qPrintable(text));
        }

        // The same for the student's answer board, which its teacher reads.
        room.firstChannel->sendText(
            frame(QStringLiteral("student_wb_snapshot"),
                  QStringLiteral(R"({"student_client_id":"%1","strokes":[%2]})").arg(room.first.clientId, strokes)));
        QVERIFY(room.teacher->next(QStringLiteral("student_wb_snapshot")));
        const QString answer = lastTextOf(*room.teacher, QStringLiteral("student_wb_snapshot"));
        QVERIFY2(answer.contains(QLatin1String("\"dx\":0.0,")) && answer.contains(QLatin1String("\"dx\":1.50,")),
                 qPrintable(answer));
        QVERIFY2(!answer.contains(QLatin1String("2147483639")), qPrintable(answer));

        // And as stored: a member joining later reads the same.
        ChannelClient late;
        // A second connection under the teacher's id, opened while the first is still there. Its
        // room_joined is built from the page the server holds, not from the event sent on.
        QVERIFY(late.open(room.server.origin(), room.teacherPath, room.teacherId, QStringLiteral("teacher")));
        QVERIFY(late.next(QStringLiteral("room_joined")));
        const QString joined = lastTextOf(late, QStringLiteral("room_joined"));
        QVERIFY2(joined.contains(QLatin1String("\"dx\":0.0,")), qPrintable(joined));
        QVERIFY2(!joined.contains(QLatin1String("2147483639")), qPrintable(joined));
    }

    // Pages an earlier server stored as sent may hold such numbers: what is read
    // of them is sent on in the server's form.
    void storedNumbersAreSentInTheServersForm()
    {
        Classroom room;
        QVERIFY(room.start());
        // The exponent is filled in here, so storePagesThenEdit receives an expression without a
        // %1. In SQL, replace() then changes each "dx":1.5 in both tables.
        QVERIFY(storePagesThenEdit(
            room, QStringLiteral(R"(replace({text}, '"dx":1.5', '"dx":%1'))").arg(kOverflowingExponent)));
        QVERIFY(room.server.restart());
        QVERIFY(room.connectAll());

        // Teacher and student get the lecture page with different author names, so both texts are
        // checked.
        const QString teacherJoined = lastTextOf(*room.teacher, QStringLiteral("room_joined"));
        QVERIFY2(inServersForm(teacherJoined), qPrintable(teacherJoined));
        const QString studentJoined = lastTextOf(*room.firstChannel, QStringLiteral("room_joined"));
        QVERIFY2(inServersForm(studentJoined), qPrintable(studentJoined));
        const HttpAnswer answerPage = room.http.send(
            "GET", room.roomApi(QStringLiteral("/students/%1/whiteboard").arg(room.first.clientId)), {},
            Headers{{"X-Client-Id", room.teacherId.toUtf8()}});
        QCOMPARE(answerPage.status, 200);
        QVERIFY2(inServersForm(QString::fromUtf8(answerPage.body)), answerPage.body.constData());
        const HttpAnswer snapshot = room.http.get(room.roomApi(QStringLiteral("/snapshot")));
        QCOMPARE(snapshot.status, 200);
        QVERIFY2(inServersForm(QString::fromUtf8(snapshot.body)), snapshot.body.constData());
    }

    void capsRefuseWritesWithTheirMessage()
    {
        TestServer::Options options;
        // A page and an answer board hold 16 KiB, the lecture board 32 KiB, all boards of the room 30000 bytes.
        options.extraArguments = {QStringLiteral("--max-body-bytes"),       QStringLiteral("65536"),
                                  QStringLiteral("--max-room-board-bytes"), QStringLiteral("30000"),
                                  QStringLiteral("--member-write-rate"),    QStringLiteral("1024")};
        Classroom room(options);
        QVERIFY(room.start());
        const auto writeLecture = [&](int pageIndex, qsizetype bytes) {
            room.teacher->sendText(
                frame(QStringLiteral("wb_snapshot"),
                      QStringLiteral(R"({"page_index":%1,"strokes":[%2]})").arg(pageIndex).arg(strokesOfSize(bytes))));
        };

        // 20000 bytes pass the page cap of 16384 on their own. The page stays unwritten and counts
        // towards nothing below.
        writeLecture(0, 20000);
        QCOMPARE(nextErrorCode(*room.teacher), QStringLiteral("PAGE_TOO_LARGE"));
        // Two pages of 11000 make 22000, below both the lecture board's 32768 and the room's
        // 30000.
        writeLecture(0, 11000);
        writeLecture(1, 11000);
        QVERIFY(room.firstChannel->next(QStringLiteral("wb_snapshot")));
        QVERIFY(room.firstChannel->next(QStringLiteral("wb_snapshot")));
        // A third page would make 33000, past the board's cap and the room's alike; the code shows
        // that the board's own cap is reported first.
        writeLecture(2, 11000);
        QCOMPARE(nextErrorCode(*room.teacher), QStringLiteral("BOARD_FULL"));

        // 11000 bytes fit an answer board, but with the 22000 of the lecture they make 33000, past
        // the room's 30000.
        room.firstChannel->sendText(frame(QStringLiteral("student_wb_snapshot"),
                                          QStringLiteral(R"({"student_client_id":"%1","strokes":[%2]})")
                                              .arg(room.first.clientId, strokesOfSize(11000))));
        QCOMPARE(nextErrorCode(*room.firstChannel), QStringLiteral("ROOM_BOARDS_FULL"));
        // Only the writer hears of its refusals.
        QVERIFY(drained(*room.secondChannel));
        QCOMPARE(countOf(*room.secondChannel, QStringLiteral("error")), 0);

        // Past its burst of write budget a member is refused until the budget refills (1 KiB a second).
        for (int i = 0; i < 20; ++i)
            writeLecture(0, 11000);
        // Twenty writes are about 220000 bytes. Each replaces page 0 with one of the same size, so
        // the boards stay within their caps and only the rate can refuse.
        QCOMPARE(nextErrorCode(*room.teacher), QStringLiteral("WRITING_TOO_FAST"));
        QVERIFY(room.teacher->isOpen());
    }

    // A collaborating student's write that would push the teacher's page past what
    // members accept is refused, and the room stays joinable for members with that cap.
    void oversizedWriteLeavesTheRoomJoinable()
    {
        // 262144 bytes. The three writes below are then about 32768, 87381 and 229376 bytes.
        constexpr int kFrameCap = 256 * 1024;
        TestServer::Options options;
        options.extraArguments = {QStringLiteral("--max-body-bytes"), QString::number(kFrameCap)};
        Classroom room(options);
        QVERIFY(room.start());
        room.teacher->sendText(frame(QStringLiteral("wb_snapshot"),
                                     QStringLiteral(R"({"strokes":[%1]})").arg(strokesOfSize(kFrameCap / 8))));
        // The teacher's page has to be on the board before the student writes, or there would be
        // nothing to merge with.
        QVERIFY(room.firstChannel->next(QStringLiteral("wb_snapshot")));
        QCOMPARE(room.setCollaboration(true, room.teacherId).status, 200);
        const auto write = [&](int bytes) {
            room.firstChannel->sendText(
                frame(QStringLiteral("wb_snapshot"), QStringLiteral(R"({"strokes":[%1]})").arg(strokesOfSize(bytes))));
        };
        // Within what a member may send: merged with the teacher's page it would pass the page cap.
        write(kFrameCap / 3);
        // A refusal with a code, after which the channel stays usable; the larger write below ends
        // the connection instead.
        QCOMPARE(nextErrorCode(*room.firstChannel), QStringLiteral("PAGE_TOO_LARGE"));
        // Larger than any page a member may send: the connection closes before the message is read.
        write(kFrameCap * 7 / 8);
        QVERIFY(room.firstChannel->waitForClose());
        QCOMPARE(room.firstChannel->closeCode(), int(QWebSocketProtocol::CloseCodeTooMuchData));

        // Replaces the second student's open channel with a new client under the same id and path.
        room.secondChannel = std::make_unique<ChannelClient>();
        // Set before open(), so the limit already holds for room_joined, the message that carries
        // the whole board.
        room.secondChannel->setMaxIncomingMessageBytes(kFrameCap);
        QVERIFY(room.secondChannel->open(room.server.origin(), room.second.wsPath, room.second.clientId,
                                         QStringLiteral("student")));
        QVERIFY(room.secondChannel->next(QStringLiteral("room_joined")));
        QCOMPARE(room.http.get(room.roomApi(QStringLiteral("/snapshot"))).status, 200);
    }

    void pageChangeToTheCurrentPageChangesNothing()
    {
        Classroom room;
        QVERIFY(room.start());
        // A new room is on page 0, so this asks for the page it already shows.
        room.teacher->sendText(frame(QStringLiteral("wb_page_change"), QStringLiteral(R"({"page_index":0})")));
        room.teacher->sendText(frame(QStringLiteral("wb_page_change"), QStringLiteral(R"({"page_index":1})")));
        const std::optional<WsEnvelope> moved = room.firstChannel->next(QStringLiteral("wb_page_change"));
        QVERIFY(moved);
        // The teacher's messages are handled in order, so an event for page 0 would have come
        // first and failed here.
        QCOMPARE(valueAt(moved->payload(), QStringLiteral("page_index")).toInteger(), std::optional<qint64>(1));
        QCOMPARE(countOf(*room.firstChannel, QStringLiteral("wb_page_change")), 1);
    }
};

// The clients need an event loop but no window, so the program runs without a GUI.
QTEST_GUILESS_MAIN(TestWhiteboardChannel)
#include "test_whiteboard_channel.moc"
