// Several sorvaly-server processes on one PostgreSQL database: what they
// share must stay right when they act on it at the same time.
#include "http_client.h"
#include "support/test_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
};

QTEST_GUILESS_MAIN(TestServerCluster)
#include "test_server_cluster.moc"
