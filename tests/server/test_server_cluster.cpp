// Several sorvaly-server processes on one PostgreSQL database: what they
// share must stay right when they act on it at the same time.
#include "channel_client.h"
#include "http_client.h"
#include "support/test_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

constexpr int kWait = 15000;

QString jsonText(const QByteArray &body, const QString &key)
{
    return QJsonDocument::fromJson(body).object().value(key).toString();
}

// Requests sent all at once, their answers' statuses kept as they arrive.
class ConcurrentRequests
{
public:
    void post(const QString &url, const QByteArray &body)
    {
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_manager.post(request, body);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            m_statuses.append(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
            reply->deleteLater();
        });
        ++m_sent;
    }
    bool allAnswered() const { return m_statuses.size() == m_sent; }
    qsizetype count(int status) const { return m_statuses.count(status); }

private:
    QNetworkAccessManager m_manager;
    QList<int> m_statuses;
    qsizetype m_sent = 0;
};

// Runs a statement on the server's database over a connection of the test's
// own; the first value of its first row, invalid when there is none.
QVariant sqlValue(const TestServer &server, const QString &statement, const QVariantList &values = {})
{
    const QString connectionName = QStringLiteral("test-session");
    QVariant value;
    {
        QSqlDatabase database = server.database().open(connectionName, server.dataDirectory());
        QSqlQuery query(database);
        query.prepare(statement);
        for (const QVariant &bound : values)
            query.addBindValue(bound);
        if (query.exec() && query.next())
            value = query.value(0);
    }
    QSqlDatabase::removeDatabase(connectionName);
    return value;
}

// Ends the server process's database session from another connection, as a
// database restart or a network cut would.
bool endDatabaseSession(const TestServer &server)
{
    return sqlValue(server,
                    QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = ?"),
                    {QStringLiteral("sorvaly-server %1").arg(server.processId())})
        .toBool();
}

int storedStudents(const TestServer &server, const QString &roomId)
{
    return sqlValue(server, QStringLiteral("SELECT COUNT(*) FROM members WHERE room_id = ? AND role = 'student'"),
                    {roomId})
        .toInt();
}

QString roomStatus(const TestServer &server, const QString &roomId)
{
    return sqlValue(server, QStringLiteral("SELECT status FROM rooms WHERE id = ?"), {roomId}).toString();
}

} // namespace

class TestServerCluster : public QObject
{
    Q_OBJECT

private slots:
    // Students join one room through two processes at once: its row is
    // locked while its seats are counted, so together they seat exactly up
    // to the capacity and refuse the rest.
    void twoProcessesNeverSeatPastTheCapacity()
    {
        TestServer::Options options;
        options.capacity = 3;
        TestServer first(options);
        if (!first.database().isPostgres())
            QSKIP("only a PostgreSQL database is shared by several processes");
        QVERIFY(first.start());
        options.sharedDatabase = &first.database();
        TestServer second(options);
        QVERIFY(second.start());
        HttpClient http;
        const HttpAnswer created = http.post(first.apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        QCOMPARE(created.status, 200);
        const QString joinPath = QStringLiteral("/rooms/%1/join").arg(jsonText(created.body, QStringLiteral("code")));

        ConcurrentRequests joins;
        for (int i = 0; i < 16; ++i)
            joins.post((i % 2 ? first : second).apiBaseUrl() + joinPath, R"({"role":"student"})");
        QTRY_VERIFY_WITH_TIMEOUT(joins.allAnswered(), kWait);
        QCOMPARE(joins.count(200), 3);
        QCOMPARE(joins.count(409), 13);
    }

    // The server's database session is ended under it: the write that meets
    // the dead session is refused STORAGE_UNAVAILABLE (503, Retry-After) and
    // not stored; the next one opens the session again and is accepted; every
    // write acknowledged before or after is kept.
    void aWriteWhileTheDatabaseIsAwayIsRefusedAndNothingAcknowledgedIsLost()
    {
        TestServer::Options options;
        // No lease renewal meets the dead session first.
        options.extraArguments = {QStringLiteral("--lease-seconds"), QStringLiteral("3600")};
        TestServer server(options);
        if (!server.database().isPostgres())
            QSKIP("the session is ended on PostgreSQL");
        QVERIFY(server.start());
        HttpClient http;
        const HttpAnswer created = http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        QCOMPARE(created.status, 200);
        const QString roomId = jsonText(created.body, QStringLiteral("room_id"));
        const QString joinUrl = server.apiBaseUrl()
            + QStringLiteral("/rooms/%1/join").arg(jsonText(created.body, QStringLiteral("code")));
        QCOMPARE(http.post(joinUrl, R"({"role":"student"})").status, 200);

        QVERIFY(endDatabaseSession(server));
        const HttpAnswer refused = http.post(joinUrl, R"({"role":"student"})");
        QCOMPARE(refused.status, 503);
        QCOMPARE(refused.retryAfter, QByteArray("1"));
        QCOMPARE(QJsonDocument::fromJson(refused.body)
                     .object()
                     .value(QStringLiteral("error"))
                     .toObject()
                     .value(QStringLiteral("code"))
                     .toString(),
                 QStringLiteral("STORAGE_UNAVAILABLE"));
        QCOMPARE(http.post(joinUrl, R"({"role":"student"})").status, 200);
        QCOMPARE(http.get(server.apiBaseUrl() + QStringLiteral("/rooms/%1/snapshot").arg(roomId)).status, 200);
        QCOMPARE(storedStudents(server, roomId), 2);
    }

    // Two rooms have expired: one served by process A, one by nobody. B's
    // sweep (run by a create) ends only the one nobody serves; A's ends its
    // own and tells its members.
    void aRoomIsEndedByItsOwnProcessOrByAnyWhenNobodyServesIt()
    {
        TestServer::Options options;
        options.extraArguments = {QStringLiteral("--lease-seconds"), QStringLiteral("3600")};
        TestServer first(options);
        if (!first.database().isPostgres())
            QSKIP("only a PostgreSQL database is shared by several processes");
        QVERIFY(first.start());
        options.sharedDatabase = &first.database();
        TestServer second(options);
        QVERIFY(second.start());
        HttpClient http;
        const HttpAnswer served = http.post(first.apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        const HttpAnswer unserved = http.post(first.apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        QCOMPARE(served.status, 200);
        QCOMPARE(unserved.status, 200);
        const QString servedId = jsonText(served.body, QStringLiteral("room_id"));
        const QString unservedId = jsonText(unserved.body, QStringLiteral("room_id"));
        ChannelClient teacher;
        QVERIFY(teacher.open(first.origin(), jsonText(served.body, QStringLiteral("ws_url")),
                             QStringLiteral("teacher-id"), QStringLiteral("teacher")));
        QVERIFY(teacher.next(QStringLiteral("room_joined")));
        QCOMPARE(sqlValue(first,
                          QStringLiteral("UPDATE rooms SET last_active_at = 0, created_at = 0 WHERE id IN (?, ?) "
                                         "RETURNING id"),
                          {servedId, unservedId})
                     .isValid(),
                 true);

        QCOMPARE(http.post(second.apiBaseUrl() + QStringLiteral("/rooms"), "{}").status, 200);
        QCOMPARE(roomStatus(first, unservedId), QStringLiteral("ended"));
        QCOMPARE(roomStatus(first, servedId), QStringLiteral("open"));
        QVERIFY(teacher.isOpen());

        QCOMPARE(http.post(first.apiBaseUrl() + QStringLiteral("/rooms"), "{}").status, 200);
        QVERIFY(teacher.next(QStringLiteral("room_ended")));
        QCOMPARE(roomStatus(first, servedId), QStringLiteral("ended"));
    }
};

QTEST_GUILESS_MAIN(TestServerCluster)
#include "test_server_cluster.moc"
