/*
 * Checks who receives a room's events and what ending a room does to the channels open on it. One
 * test is table-driven and asks an Audience about four made-up members. The other starts a real
 * server inside the test process, creates a room and joins a student over HTTP, opens both
 * channels with the paths from those answers, then ends the room through the server's RoomService.
 * The order matters there: ids, code and paths come from the earlier answers, and the late
 * connection is tried once the room has ended.
 */
#include "channel_client.h"
#include "http_client.h"

#include "app/classroom_server.h"
#include "channel/audience.h"
#include "rooms/room_service.h"
#include "support/test_database.h"
#include "wire/json/json_read.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace server;

class TestRoomBroadcast : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the test of the same name once per row added here, so a new audience needs a
    // row and an entry at the same index in that test's array.
    void audienceSelectsReceivers_data()
    {
        QTest::addColumn<int>("audience"); // 0 everyone, 1 teacher, 2 student, 3 student and teacher
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<bool>("thatStudent");
        QTest::addColumn<bool>("otherStudent");
        QTest::addColumn<bool>("teacherWithThatStudentsId");

        QTest::newRow("everyone") << 0 << true << true << true << true;
        QTest::newRow("teacher") << 1 << true << false << false << true;
        QTest::newRow("one student") << 2 << false << true << false << false;
        // The teacher is taken in by role, whatever its id, while a student needs the matching id,
        // so "s-2" stays out.
        QTest::newRow("one student and the teacher") << 3 << true << true << false << true;
    }

    void audienceSelectsReceivers()
    {
        QFETCH(int, audience);
        QFETCH(bool, teacher);
        QFETCH(bool, thatStudent);
        QFETCH(bool, otherStudent);
        QFETCH(bool, teacherWithThatStudentsId);
        const QString studentId = QStringLiteral("s-1");
        // Indexed by the audience column, so the order must follow that numbering: 2 picks
        // Audience::student("s-1"), and a row's number must stay within 0 to 3.
        const Audience audiences[] = {Audience::everyone(), Audience::teacher(), Audience::student(studentId),
                                      Audience::studentAndTeacher(studentId)};
        const Audience &chosen = audiences[audience];

        QCOMPARE(chosen.includes({QStringLiteral("r"), QStringLiteral("t-1"), WhiteboardRole::teacher}), teacher);
        QCOMPARE(chosen.includes({QStringLiteral("r"), studentId, WhiteboardRole::student}), thatStudent);
        QCOMPARE(chosen.includes({QStringLiteral("r"), QStringLiteral("s-2"), WhiteboardRole::student}), otherStudent);
        // Roles decide: a teacher id equal to a student's id never receives that student's events.
        QCOMPARE(chosen.includes({QStringLiteral("r"), studentId, WhiteboardRole::teacher}), teacherWithThatStudentsId);
    }

    void endingTheRoomTellsEveryoneAndClosesItsChannels()
    {
        QTemporaryDir dataDirectory;
        const TestDatabase database;
        ServerOptions options;
        // Port 0 lets the system pick a free port, so the address is read from listeningUrl()
        // after start().
        options.port = 0;
        options.dataDirectory = dataDirectory.path();
        options.database = database.connection();
        ClassroomServer classroomServer(options);
        // start() returns an error text, and an empty one means success.
        QCOMPARE(classroomServer.start(), QString());
        const QString origin = classroomServer.listeningUrl();

        HttpClient http;
        json::DocumentParser parser;
        const json::ObjectReader room(
            parser.parseObject(http.post(origin + QStringLiteral("/api/v0/rooms"), "{}").body));
        const QString roomId = room.requiredText("room_id");
        const QString code = room.requiredText("code");
        const QString teacherPath = room.requiredText("ws_url");
        const QString joinUrl = origin + QStringLiteral("/api/v0/rooms/%1/join").arg(code);
        const json::ObjectReader joined(parser.parseObject(http.post(joinUrl, R"({"role":"student"})").body));
        const QString studentId = joined.requiredText("client_id");
        const QString studentPath = joined.requiredText("ws_url");

        const QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ChannelClient teacher;
        ChannelClient student;
        QVERIFY(teacher.open(origin, teacherPath, teacherId, QStringLiteral("teacher")));
        QVERIFY(student.open(origin, studentPath, studentId, QStringLiteral("student")));
        // Waits for the student's admission, so that the student is a member when the room ends.
        QVERIFY(student.next(QStringLiteral("room_joined")));

        classroomServer.rooms().endRoom(roomId);
        for (ChannelClient *member : {&teacher, &student}) {
            QVERIFY(member->next(QStringLiteral("room_ended")));
            QVERIFY(member->waitForClose());
            // 1000 is the WebSocket code for a normal closure.
            QCOMPARE(member->closeCode(), 1000);
        }

        ChannelClient late;
        // Opening still succeeds for an ended room; the refusal arrives as close code 4404, with
        // no event before it.
        QVERIFY(late.open(origin, studentPath, studentId, QStringLiteral("student")));
        QVERIFY(late.waitForClose());
        QCOMPARE(late.closeCode(), 4404);
        QVERIFY(late.received().isEmpty());
        QCOMPARE(http.post(joinUrl, R"({"role":"student"})").status, 404);
    }
};

// Runs the tests under a QCoreApplication, which gives the network classes an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestRoomBroadcast)
#include "test_room_broadcast.moc"
