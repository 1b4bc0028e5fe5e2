/*
 * Takes ApiClient through creating, joining and reading a room on a server that initTestCase
 * starts and the tests share. The first test passes the code from createRoom to joinRoom and the
 * room id to getRoomSnapshot, so each request depends on the reply before it. The second test
 * covers the error path.
 */
#include "support/await_task.h"
#include "support/test_server.h"

#include "core/network/api_client.h"

#include <QtTest>

// The client against the real sorvaly-server.
class TestApiClientServer : public QObject
{
    Q_OBJECT

private slots:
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
        QCOMPARE(snapshot.collaborationEnabled, false);
        QVERIFY(!snapshot.currentQuestion.has_value());
    }

    void joiningAnUnknownRoomIsRoomNotFound()
    {
        ApiClient client(m_server.apiBaseUrl());
        try {
            awaitTask(client.joinRoom(QStringLiteral("000000")));
            // The checks on the error run only in the catch block, so without this line a join
            // that succeeds would pass the test.
            QFAIL("joining an unknown room succeeded");
        } catch (const ApiException &error) {
            QVERIFY(error.isRoomNotFound());
            QCOMPARE(error.statusCode(), std::optional<int>(404));
            QVERIFY(!error.message().isEmpty());
        }
    }

private:
    TestServer m_server;
};

QTEST_GUILESS_MAIN(TestApiClientServer)
#include "test_api_client_server.moc"
