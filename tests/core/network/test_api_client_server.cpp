/*
 * Checks the HTTP client from end to end on one server process that is started once and shared by
 * the tests. Each test that needs a room creates its own, so none depends on what another left
 * behind. Answers are awaited as tasks, and refusals arrive as ApiException with a status and a
 * code. The room-moving test also plays a second process by leasing the room away from the server.
 */
#include "support/await_task.h"
#include "support/channel_client.h"
#include "support/test_server.h"

#include "core/network/api_client.h"

#include <QUuid>
#include <QtTest>

// The client against the real sorvaly-server.
class TestApiClientServer : public QObject
{
    Q_OBJECT

private slots:
    // When this check fails, Qt Test runs none of the tests, and the server's own output is shown
    // as the reason.
    void initTestCase() { QVERIFY2(m_server.start(), m_server.output().constData()); }

    void createJoinAndSnapshot()
    {
        ApiClient client(m_server.apiBaseUrl());

        const RoomCreated room = awaitTask(client.createRoom());
        QCOMPARE(room.code.size(), 6);
        QVERIFY(!room.roomId.isEmpty());

        const JoinResult joined = awaitTask(client.joinRoom(room.code));
        QCOMPARE(joined.roomId, room.roomId);
        QCOMPARE(joined.code, room.code);
        QVERIFY(!joined.clientId.isEmpty());

        const RoomSnapshot snapshot = awaitTask(client.getRoomSnapshot(room.roomId));
        // A room nobody has acted in starts with collaboration off and no question, the state the
        // last test compares against.
        QCOMPARE(snapshot.collaborationEnabled, false);
        QVERIFY(!snapshot.currentQuestion.has_value());
    }

    void joiningAnUnknownRoomIsRoomNotFound()
    {
        ApiClient client(m_server.apiBaseUrl());
        try {
            awaitTask(client.joinRoom(QStringLiteral("000000")));
            // Reached only if the join did not throw.
            QFAIL("joining an unknown room succeeded");
        } catch (const ApiException &error) {
            QVERIFY(error.isRoomNotFound());
            QCOMPARE(error.statusCode(), std::optional<int>(404));
            QVERIFY(!error.message().isEmpty());
        }
    }

    // A command answered 503 ROOM_MOVING while another process holds its room
    // was not carried out: the client sends it again after Retry-After and it
    // is done once, when this process serves the room again; past the
    // client's patience the refusal is reported and nothing was done.
    void aCommandRefusedWhileItsRoomMovesIsSentAgain_data()
    {
        QTest::addColumn<int>("foreignLeaseMs");
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("the other lease expires meanwhile") << 1500 << true;
        QTest::newRow("the other lease outlasts the patience") << 60000 << false;
    }

    void aCommandRefusedWhileItsRoomMovesIsSentAgain()
    {
        QFETCH(int, foreignLeaseMs);
        QFETCH(bool, carriedOut);
        if (!m_server.database().isPostgres())
            QSKIP("only a PostgreSQL database is shared by several processes");
        ApiClient client(m_server.apiBaseUrl());
        // The patience must lie between the two lease lengths: 1.5 s runs out within 4 s, so a
        // repeat can succeed, while 60 s does not.
        client.setRetryPatience(std::chrono::seconds(4));
        const RoomCreated room = awaitTask(client.createRoom());
        const QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ChannelClient teacher;
        QVERIFY(teacher.open(m_server.origin(), room.wsUrl, teacherId, QStringLiteral("teacher")));
        QVERIFY(teacher.next(QStringLiteral("room_joined")));
        // Looked up before the lease is taken away, so that displayQuestion is the first command
        // to meet the foreign lease.
        const QString itemId = awaitTask(client.searchPaperItems(QString(), QString())).items.constFirst().id;

        QVERIFY(leaseRoomToAnotherProcess(m_server, room.roomId, foreignLeaseMs));
        try {
            awaitTask(client.displayQuestion(teacherId, itemId, room.roomId));
            // Getting here means the command succeeded, which is right only in the row with the
            // short lease; the handler below checks the opposite.
            QVERIFY(carriedOut);
        } catch (const ApiException &error) {
            QVERIFY2(!carriedOut, qPrintable(error.message()));
            QCOMPARE(error.statusCode(), std::optional<int>(503));
            QCOMPARE(error.code(), std::optional<QString>(QStringLiteral("ROOM_MOVING")));
            // Replaces the 60 s lease with one of 0 ms, so the snapshot below need not wait for it
            // to run out.
            QVERIFY(leaseRoomToAnotherProcess(m_server, room.roomId, 0));
        }
        const RoomSnapshot snapshot = awaitTask(client.getRoomSnapshot(room.roomId));
        // Settles both rows from the server's side: the question is there if the command was
        // carried out, and absent if it was refused, so a reported refusal cannot hide a command
        // that took effect.
        QCOMPARE(snapshot.currentQuestion.has_value(), carriedOut);
    }

private:
    TestServer m_server;
};

QTEST_GUILESS_MAIN(TestApiClientServer)
#include "test_api_client_server.moc"
