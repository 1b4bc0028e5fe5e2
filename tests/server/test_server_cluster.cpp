// Several sorvaly-server processes on one PostgreSQL database: what they
// share must stay right when they act on it at the same time.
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

// Ends the server process's database session from another connection, as a
// database restart or a network cut would. False when none was ended.
bool endDatabaseSession(const TestServer &server)
{
    const QString connectionName = QStringLiteral("terminator");
    bool ended = false;
    {
        QSqlDatabase database = server.database().open(connectionName, server.dataDirectory());
        QSqlQuery terminate(database);
        terminate.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE application_name = ?"));
        terminate.addBindValue(QStringLiteral("sorvaly-server %1").arg(server.processId()));
        ended = terminate.exec() && terminate.next() && terminate.value(0).toBool();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return ended;
}

int storedStudents(const TestServer &server, const QString &roomId)
{
    const QString connectionName = QStringLiteral("reader");
    int students = -1;
    {
        QSqlDatabase database = server.database().open(connectionName, server.dataDirectory());
        QSqlQuery count(database);
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM members WHERE room_id = ? AND role = 'student'"));
        count.addBindValue(roomId);
        if (count.exec() && count.next())
            students = count.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return students;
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
};

QTEST_GUILESS_MAIN(TestServerCluster)
#include "test_server_cluster.moc"
