/*
 * Drives a teacher and a student through a started server and checks what the whiteboard ports and
 * the teacher's answer cache make of the traffic. A write goes from a port's publish() over its
 * member's socket to the server and comes back as a text entry in the members' logs, which the
 * tests poll while the event loop runs. Each test gets a new server and a new room, so page 0
 * starts at revision 0 and the expected revisions can be written as plain numbers. The room must
 * exist before the teacher connects, and the student joins it by code after that.
 */
#include "core/network/api_client.h"
#include "core/network/room_ws_client.h"
#include "core/whiteboard/network_whiteboard_sync_port.h"
#include "core/whiteboard/student_answer_whiteboard_sync_port.h"
#include "core/whiteboard/teacher_student_answer_cache.h"
#include "port_test_rig.h"
#include "support/await_task.h"
#include "support/test_server.h"
#include "wire/json/json_read.h"

#include <QTest>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace {

// Joins origin and path as text, then swaps the scheme, so a query that the server put into the
// path is kept.
QString wsUrl(const TestServer &server, const QString &path)
{
    QUrl url(server.origin() + path);
    url.setScheme(QStringLiteral("ws"));
    return url.toString();
}

// One member of the room on its own connection, with the ports its role has
// and a log of what they deliver.
struct Member
{
    // The ports take a reference to client, so client has to be constructed before them; the
    // declaration order below sees to that, not the order written here.
    Member(WhiteboardRole role, QString clientId, const QString &url)
        : client(clientId, role, url)
        , board(role, client)
    {
        if (role == WhiteboardRole::student)
            answerBoard = std::make_unique<StudentAnswerWhiteboardSyncPort>(clientId, client);
    }

    ~Member() { client.dispose(); }

    // Subscribes before connecting, because a stream hands a listener nothing that was added
    // before it subscribed; the first page event and room_joined would otherwise be lost. Returns
    // false when room_joined has not come within 10 seconds.
    bool join()
    {
        if (answerBoard)
            answerBoard->start();
        board.start();
        boardLog = board.events().subscribe([this](const WhiteboardSyncEvent &e) { boardEvents.append(describe(e)); });
        if (answerBoard) {
            answerLog = answerBoard->events().subscribe(
                [this](const WhiteboardSyncEvent &e) { answerEvents.append(describe(e)); });
        }
        messages = client.messages().subscribe([this](const WsEnvelope &envelope) {
            types.append(envelope.type());
            if (answerCache.handleWsMessage(envelope))
                ++answerCacheChanges;
        });
        awaitTask(client.connect());
        // An open socket is not enough: the member counts as joined once the room's own message
        // has gone through the stream and into types.
        return QTest::qWaitFor([this] { return types.contains(QStringLiteral("room_joined")); }, 10000);
    }

    // Destruction runs from the bottom up: the subscriptions go first, then the lists their
    // lambdas append to, then the ports, and last the client that the ports refer to. Keep this
    // order when adding members.
    RoomWsClient client;
    NetworkWhiteboardSyncPort board;
    std::unique_ptr<StudentAnswerWhiteboardSyncPort> answerBoard;
    TeacherStudentAnswerCache answerCache;
    int answerCacheChanges = 0;
    QStringList boardEvents;
    QStringList answerEvents;
    QStringList types;
    EventStream<WhiteboardSyncEvent>::Subscription boardLog;
    EventStream<WhiteboardSyncEvent>::Subscription answerLog;
    EventStream<WsEnvelope>::Subscription messages;
};

// Looks for the entry anywhere in the log, so one that arrived earlier satisfies the wait at once.
// It says nothing about order or repeats; tests that care compare the whole list afterwards.
bool waitForEvent(const QStringList &log, const QString &event)
{
    return QTest::qWaitFor([&] { return log.contains(event); }, 10000);
}

} // namespace

class TestWhiteboardPortsServer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        QVERIFY2(m_server->start(), m_server->output().constData());
        m_api = std::make_unique<ApiClient>(m_server->apiBaseUrl());
        const RoomCreated room = awaitTask(m_api->createRoom());
        m_roomId = room.roomId;
        // The teacher's id is made here, while the student takes the one that joinRoom() answers
        // with.
        m_teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_teacher = std::make_unique<Member>(WhiteboardRole::teacher, m_teacherId, wsUrl(*m_server, room.wsUrl));
        QVERIFY(m_teacher->join());
        const JoinResult joined = awaitTask(m_api->joinRoom(room.code));
        m_studentId = joined.clientId;
        m_student = std::make_unique<Member>(WhiteboardRole::student, joined.clientId, wsUrl(*m_server, joined.wsUrl));
        QVERIFY(m_student->join());
        // Both joined on page 0 of an empty board.
        QVERIFY(waitForEvent(m_student->boardEvents, QStringLiteral("page p0 r0 []")));
        QVERIFY(waitForEvent(m_student->answerEvents, QStringLiteral("page p0 r0 []")));
    }

    void cleanup()
    {
        // The members close their sockets while the server still runs. With the server gone first,
        // the clients would see a lost connection and begin to reconnect.
        m_student.reset();
        m_teacher.reset();
        m_api.reset();
        m_server.reset();
    }

    void teacherDrawsAndTheStudentGetsTheServersRevision()
    {
        // 41 is the sender's own number. Both members get r1, the first revision of this room, so
        // the server's count replaces the one passed to publish(); 42 and 43 below become r2 and
        // r3 in the same way.
        m_teacher->board.publish(WhiteboardSnapshotEvent{41, strokes({1, 2}), 0});
        QVERIFY(waitForEvent(m_student->boardEvents, QStringLiteral("snapshot r1 p0 [1,2]")));
        QVERIFY(waitForEvent(m_teacher->boardEvents, QStringLiteral("snapshot r1 p0 [1,2]")));
        QCOMPARE(m_student->board.revisionForPage(0), 1);

        m_teacher->board.publish(WhiteboardClearEvent{42, 0});
        QVERIFY(waitForEvent(m_student->boardEvents, QStringLiteral("clear r2 p0")));

        // A REST snapshot of the same revision sets the baseline: the next
        // write is emitted, nothing is emitted twice.
        m_student->board.applySnapshotFallback(awaitTask(m_api->getRoomSnapshot(m_roomId)));
        m_teacher->board.publish(WhiteboardSnapshotEvent{43, strokes({3}), 0});
        QVERIFY(waitForEvent(m_student->boardEvents, QStringLiteral("snapshot r3 p0 [3]")));
        // "page p0 r2 []" is what the REST fallback adds: the cleared page at the revision the
        // student already had. The teacher's next write then follows as r3, and comparing the
        // whole list shows that no entry came twice.
        QCOMPARE(m_student->boardEvents,
                 (QStringList{"page p0 r0 []", "snapshot r1 p0 [1,2]", "clear r2 p0", "page p0 r2 []",
                              "snapshot r3 p0 [3]"}));
    }

    void studentWithoutCollaborationIsStoppedAtThePortAndByTheServer()
    {
        m_student->board.publish(WhiteboardSnapshotEvent{1, strokes({7}), 0});
        // Sent around the port, the server refuses it as well.
        m_student->client.sendPayloadText(QStringLiteral("wb_snapshot"),
                                          R"({"page_index":0,"strokes":)" + strokesJson({8}) + "}");
        // This write gets r1, so neither stroke 7 nor stroke 8 has used up a revision. The counts
        // below then show that the teacher's snapshot is the one wb_snapshot that either member
        // has received.
        m_teacher->board.publish(WhiteboardSnapshotEvent{1, strokes({9}), 0});
        QVERIFY(waitForEvent(m_teacher->boardEvents, QStringLiteral("snapshot r1 p0 [9]")));
        QVERIFY(waitForEvent(m_student->boardEvents, QStringLiteral("snapshot r1 p0 [9]")));
        QCOMPARE(m_student->types.count(QStringLiteral("wb_snapshot")), 1);
        QCOMPARE(m_teacher->types.count(QStringLiteral("wb_snapshot")), 1);
    }

    void snapshotForAnotherPageWaitsForThePageChange()
    {
        // Both members are on page 0 here, and the message names page 1. It goes out through the
        // client directly, without a call to the teacher's port.
        m_teacher->client.sendPayloadText(QStringLiteral("wb_snapshot"),
                                          R"({"page_index":1,"strokes":)" + strokesJson({5}) + "}");
        // No event is expected for a page that is not shown, so the wait polls the stored revision
        // instead of the log. After it, the log must still hold just the first entry, although
        // stroke 5 is stored.
        QVERIFY(QTest::qWaitFor([&] { return m_student->board.revisionForPage(1) == 1; }, 10000));
        QCOMPARE(m_student->boardEvents, QStringList{"page p0 r0 []"});
        QCOMPARE(tagsOf(m_student->board.strokesForPage(1)), QList<int>{5});

        // The page event carries what was stored silently before: revision 1 with stroke 5.
        m_teacher->client.sendPayloadText(QStringLiteral("wb_page_change"), R"({"page_index":1})");
        QVERIFY(waitForEvent(m_student->boardEvents, QStringLiteral("page p1 r1 [5]")));
        // The teacher's port follows the room's page without an event.
        QVERIFY(QTest::qWaitFor([&] { return m_teacher->board.currentPageIndex() == 1; }, 10000));
        QVERIFY(!m_teacher->boardEvents.contains(QStringLiteral("page p1 r1 [5]")));
    }

    void answerBoardReachesTheTeachersCache()
    {
        StudentAnswerWhiteboardSyncPort &answers = *m_student->answerBoard;
        // The 9 is again replaced by the server's r1. The student's own log gets the entry as
        // well, so it serves as the confirmation that the server took the write.
        answers.publish(WhiteboardSnapshotEvent{9, strokes({1}), 0});
        QVERIFY(waitForEvent(m_student->answerEvents, QStringLiteral("snapshot r1 p0 [1]")));
        TeacherStudentAnswerCache &cache = m_teacher->answerCache;
        QVERIFY(QTest::qWaitFor([&] { return cache.revisionForPage(m_studentId, 0) == 1; }, 10000));
        QCOMPARE(cache.knownStudentIds(), QStringList{m_studentId});
        QCOMPARE(tagsOf(cache.strokesForPage(m_studentId, 0)), QList<int>{1});

        // REST page of the same revision is applied.
        cache.applyRestSnapshot(awaitTask(m_api->getStudentWhiteboardPage(m_teacherId, 0, m_roomId, m_studentId)));
        QCOMPARE(cache.revisionForPage(m_studentId, 0), 1);

        // The teacher's REST clear reaches the student's port and the cache.
        const auto cleared = awaitTask(m_api->clearStudentWhiteboard(m_teacherId, m_roomId, m_studentId));
        // The clear was made over REST, yet it arrives on two sockets: as an event at the
        // student's answer port and as revision 2 in the teacher's cache.
        QVERIFY(waitForEvent(m_student->answerEvents, QStringLiteral("clear r2 p0")));
        QVERIFY(QTest::qWaitFor([&] { return cache.revisionForPage(m_studentId, 0) == 2; }, 10000));
        QVERIFY(cache.strokesForPage(m_studentId, 0).empty());
        // The answer to the REST call describes the clear that the cache already knows from the
        // socket. Applying it as well must leave page 0 at revision 2.
        for (const StudentWhiteboardPageSnapshot &page : cleared)
            cache.applyRestSnapshot(page);
        QCOMPARE(cache.revisionForPage(m_studentId, 0), 2);
        // A student's answer messages never reach the shared board's port.
        QCOMPARE(m_student->boardEvents, QStringList{"page p0 r0 []"});
    }

private:
    // Declared in the order in which init() fills them, so that even without cleanup() the members
    // would be destroyed before the server.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
    QString m_roomId;
    QString m_teacherId;
    QString m_studentId;
};

// Supplies a QCoreApplication without a GUI, which the sockets and queued deliveries need. The moc
// include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWhiteboardPortsServer)
#include "test_whiteboard_ports_server.moc"
