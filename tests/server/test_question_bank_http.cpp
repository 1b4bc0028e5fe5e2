/*
 * Tests the question bank over HTTP: paper item search, item details, stored images and the image
 * proxy. A test server runs for the whole class, and a bank built in this process supplies the
 * expected values, so answers are compared with the data instead of copied texts. JSON answers go
 * through the shared parser into the client's records, while images are fetched by a separate
 * network manager that also gives access to their headers. Refusals pass through one helper that
 * checks status, content type and error body.
 */
#include "http_client.h"
#include "support/test_server.h"

#include "questions/question_bank.h"
#include "wire/json/json_read.h"
#include "wire/records/paper_items.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using server::QuestionBank;
using server::QuestionItem;

namespace {

// Compared as a whole, so a change to the charset part or its spacing also fails the cases.
const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");
// Ends with a slash, so an image name can be appended directly.
const QString kStoreUrl = QStringLiteral("https://oss-internal.sorvaly.invalid/question-images/");

// An answer with the headers an image must carry.
struct ImageAnswer
{
    // Stays 0 when no HTTP answer arrived, which matches none of the statuses expected here.
    int status = 0;
    QByteArray contentType;
    QByteArray noSniff;
    QByteArray cacheControl;
    QByteArray body;
};

} // namespace

class TestQuestionBankHttp : public QObject
{
    Q_OBJECT

private:
    HttpClient m_http;
    // Used for images instead of the plain client, since their cases also check the sniffing and
    // caching headers.
    QNetworkAccessManager m_images;
    // Shared by all cases. A parsed object refers to the parser's document, so it must be used up
    // before the next parse.
    json::DocumentParser m_parser;
    // Must be started before api() or proxyUrl() is called, as both read its address.
    std::unique_ptr<TestServer> m_server;
    // The same data the server process loads, to compare its answers with.
    std::unique_ptr<QuestionBank> m_bank;

    // The path begins with a slash and may already carry a query; nothing is encoded here.
    QString api(const QString &path) const { return m_server->apiBaseUrl() + path; }

    // How the client reaches an object-store image: through the server's proxy.
    QString proxyUrl(const QString &storeUrl) const
    {
        return api(QStringLiteral("/tobrin/image-proxy?url=")) + QString::fromLatin1(QUrl::toPercentEncoding(storeUrl));
    }

    // Fetches one URL and blocks until it is answered or ten seconds have passed. It checks
    // nothing itself; after a timeout the status is 0 and the caller's comparison fails.
    ImageAnswer getImage(const QString &url)
    {
        QNetworkRequest request{QUrl(url)};
        // Redirects are not followed, so a server that sent the client elsewhere for an image
        // would show its 3xx status instead of the final 200.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(m_images.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // Waiting for a signal that has already been sent would last the full ten seconds, so the
        // state is checked first.
        if (!reply->isFinished())
            finished.wait(10000);
        // The values are given in the order of the fields of ImageAnswer, so the two must be
        // changed together.
        return ImageAnswer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                           reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                           reply->rawHeader("X-Content-Type-Options"), reply->rawHeader("Cache-Control"),
                           reply->readAll()};
    }

    // Checks a refusal in full. A failed check returns from this helper only, not from the calling
    // case, so the callers use it as their last step.
    void verifyError(int status, const QByteArray &contentType, const QByteArray &body, int expectedStatus,
                     const QString &code)
    {
        QCOMPARE(status, expectedStatus);
        QCOMPARE(contentType, kJsonType);
        const auto error = json::ObjectReader(m_parser.parseObject(body)).optionalObject("error");
        // On failure the raw body is printed, since there is then no error object to describe.
        QVERIFY2(error, body.constData());
        QCOMPARE(json::ObjectReader(*error).requiredText("code"), code);
        // The message must be present, but its wording is free to change.
        QVERIFY(!json::ObjectReader(*error).requiredText("message").isEmpty());
    }

private slots:
    void initTestCase()
    {
        m_bank = std::make_unique<QuestionBank>();
        // Nothing here changes server state, so one server serves every case.
        m_server = std::make_unique<TestServer>();
        // If the server doesn't start, Qt Test skips the other cases instead of letting each of
        // them fail.
        QVERIFY(m_server->start());
    }

    // Stops the server while the other members still exist.
    void cleanupTestCase() { m_server.reset(); }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // The number of hits on all pages together, while ids holds just those of the requested
        // page, in order.
        QTest::addColumn<int>("total");

        QTest::newRow("subject and keyword")
            << QStringLiteral("subject=chemistry&keyword=pH&page=1&page_size=20")
            << QStringList{QStringLiteral("chemistry-003"), QStringLiteral("chemistry-006")} << 2;
        QTest::newRow("keyword ignores case")
            << QStringLiteral("subject=chemistry&keyword=PH&page=1&page_size=20")
            << QStringList{QStringLiteral("chemistry-003"), QStringLiteral("chemistry-006")} << 2;
        // The keyword must match the text as a reader sees it, even where a tag stands between its
        // characters. It is sent as percent-encoded UTF-8.
        QTest::newRow("keyword spans markup") << QStringLiteral("subject=math&keyword=")
                + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("是奇函数")))
                                              << QStringList{QStringLiteral("math-004")} << 1;
        // The encoded spaces around the word must be dropped before matching.
        QTest::newRow("keyword trimmed, subject filters")
            << QStringLiteral("subject=english&keyword=%20west%20&page=1&page_size=20")
            << QStringList{QStringLiteral("english-003")} << 1;
        QTest::newRow("keyword in another subject only")
            << QStringLiteral("subject=biology&keyword=pH&page=1&page_size=20") << QStringList{} << 0;
        // Seven maths items in pages of three: page 2 skips (2 - 1) * 3 = 3 items and holds the
        // fourth to sixth, page 3 holds the seventh alone.
        QTest::newRow("second page") << QStringLiteral("subject=math&keyword=&page=2&page_size=3")
                                     << QStringList{QStringLiteral("math-004"), QStringLiteral("math-005"),
                                                    QStringLiteral("math-006")}
                                     << 7;
        QTest::newRow("last partial page") << QStringLiteral("subject=math&keyword=&page=3&page_size=3")
                                           << QStringList{QStringLiteral("math-007")} << 7;
        // A page past the end is no error: the list is empty and the total remains 7.
        QTest::newRow("page past the end")
            << QStringLiteral("subject=math&keyword=&page=4&page_size=3") << QStringList{} << 7;
        // Without paging or keyword the first page is served, and it must be large enough for all
        // six items.
        QTest::newRow("defaults without paging")
            << QStringLiteral("subject=physics")
            << QStringList{QStringLiteral("physics-001"), QStringLiteral("physics-002"), QStringLiteral("physics-003"),
                           QStringLiteral("physics-004"), QStringLiteral("physics-005"), QStringLiteral("physics-006")}
            << 6;
    }

    // Answers decode with the client's own records.
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QFETCH(int, total);
        // The rows hold queries that are already encoded, so they are appended as they stand.
        const HttpAnswer answer = m_http.get(api(QStringLiteral("/tobrin/paper-items?")) + query);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, kJsonType);
        const simdjson::dom::object body = m_parser.parseObject(answer.body);
        // Read from the body itself; a missing total becomes -1, which no row expects.
        QCOMPARE(json::ObjectReader(body).integer("total", -1), qint64(total));
        const PaperItemsPage page = PaperItemsPage::fromJson(body);
        QStringList received;
        for (const PaperItemSummary &hit : page.items) {
            received.append(hit.id);
            const QuestionItem *item = m_bank->find(hit.id);
            // Ends the case before the pointer is used below if the server names an item that the
            // bank doesn't have.
            QVERIFY(item);
            QCOMPARE(hit.type, item->type);
            QCOMPARE(hit.stemImages, item->stemImages);
            // The preview sent over HTTP must be the one the bank makes, so both follow the same
            // cutting rules.
            QCOMPARE(hit.stemPreview, m_bank->stemPreview(hit.id).value_or(QString()));
        }
        // Compares the order as well as the members, since paging relies on a stable order.
        QCOMPARE(received, ids);
    }

    void searchRefusesBadParameters_data()
    {
        QTest::addColumn<QString>("query");

        QTest::newRow("page 0") << QStringLiteral("subject=math&page=0&page_size=20");
        QTest::newRow("negative page") << QStringLiteral("subject=math&page=-1&page_size=20");
        QTest::newRow("page not a number") << QStringLiteral("subject=math&page=abc&page_size=20");
        QTest::newRow("page with a fraction") << QStringLiteral("subject=math&page=1.5&page_size=20");
        // Too large for a 32-bit integer, so it must be refused and not wrapped to some other
        // page.
        QTest::newRow("page far too large") << QStringLiteral("subject=math&page=99999999999&page_size=20");
        // A repeated parameter is refused instead of one of the two values being picked.
        QTest::newRow("page given twice") << QStringLiteral("subject=math&page=1&page=2&page_size=20");
        QTest::newRow("empty page") << QStringLiteral("subject=math&page=&page_size=20");
        QTest::newRow("page size 0") << QStringLiteral("subject=math&page=1&page_size=0");
        QTest::newRow("page size 51") << QStringLiteral("subject=math&page=1&page_size=51");
        // The plus sign is sent as %2B, because a bare one in a query can be read as a space. Even
        // a sign that leaves the value positive is refused.
        QTest::newRow("page size with a sign") << QStringLiteral("subject=math&page=1&page_size=%2B5");
        QTest::newRow("unknown subject") << QStringLiteral("subject=history&page=1&page_size=20");
    }

    void searchRefusesBadParameters()
    {
        QFETCH(QString, query);
        const HttpAnswer answer = m_http.get(api(QStringLiteral("/tobrin/paper-items?")) + query);
        verifyError(answer.status, answer.contentType, answer.body, 400, QStringLiteral("BAD_REQUEST"));
    }

    // Every item's detail decodes with the client's record and matches the data.
    void detailOfEveryItem()
    {
        for (const QuestionItem &item : m_bank->items()) {
            const HttpAnswer answer = m_http.get(api(QStringLiteral("/tobrin/paper-items/")) + item.id);
            QCOMPARE(answer.status, 200);
            const simdjson::dom::object body = m_parser.parseObject(answer.body);
            const PaperItemDetail detail = PaperItemDetail::fromJson(body);
            QCOMPARE(detail.type, item.type);
            QCOMPARE(detail.stem, item.stem);
            QCOMPARE(detail.stemImages, item.stemImages);
            // The id, options and subject are read from the JSON directly; the type, stem and
            // images were checked through the client's record above.
            const json::ObjectReader reader(body);
            QCOMPARE(reader.requiredText("id"), item.id);
            QCOMPARE(reader.textList("options"), item.options);
            QCOMPARE(reader.requiredText("subject"), item.subject);
        }
    }

    void unknownDetailIsNotFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown id") << QStringLiteral("/tobrin/paper-items/no-such-item");
        // The escaped slash belongs to the id. Decoded too early, it would turn the id into a step
        // up to another path.
        QTest::newRow("encoded traversal") << QStringLiteral("/tobrin/paper-items/..%2Fhealth");
        // A further segment must not be ignored, or the answer would be the item's detail.
        QTest::newRow("nested path") << QStringLiteral("/tobrin/paper-items/math-001/extra");
    }

    void unknownDetailIsNotFound()
    {
        QFETCH(QString, path);
        const HttpAnswer answer = m_http.get(api(path));
        verifyError(answer.status, answer.contentType, answer.body, 404, QStringLiteral("NOT_FOUND"));
    }

    // Every image an item names loads the way the client resolves it, with the
    // stored bytes, the PNG type, no sniffing and caching allowed.
    void everyItemImageLoads()
    {
        for (const QuestionItem &item : m_bank->items()) {
            for (const QString &reference : item.stemImages) {
                // A reference starting with a slash already holds its full path, including one
                // that names the proxy, so the origin alone goes before it. Full store URLs are
                // sent through the proxy.
                const QString url = reference.startsWith(QLatin1Char('/')) ? m_server->origin() + reference
                                                                           : proxyUrl(reference);
                const ImageAnswer answer = getImage(url);
                // Names the reference on failure, as the loop covers many images.
                QVERIFY2(answer.status == 200, qPrintable(reference));
                QCOMPARE(answer.contentType, QByteArrayLiteral("image/png"));
                QCOMPARE(answer.noSniff, QByteArrayLiteral("nosniff"));
                QVERIFY(answer.cacheControl.contains("max-age="));
                // Both forms of reference lead to the same kind of key; one that gives no key ends
                // in a file name that can't be opened below.
                const QString key = m_bank->images().keyOfReference(reference).value_or(QString());
                // Takes the part after the last slash: "question-images/bar-chart.png" gives
                // "bar-chart.png".
                QFile stored(QStringLiteral(":/questions/images/") + key.section(QLatin1Char('/'), -1));
                QVERIFY(stored.open(QIODevice::ReadOnly));
                QCOMPARE(answer.body, stored.readAll());
            }
        }
    }

    void imageRefusals_data()
    {
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<int>("status");

        // Gives only path and query, unlike proxyUrl, because the case itself adds the server's
        // address through api().
        const auto proxied = [](const QString &url) {
            return QStringLiteral("/tobrin/image-proxy?url=") + QString::fromLatin1(QUrl::toPercentEncoding(url));
        };
        const QString path = QStringLiteral("/question-images/bar-chart.png");
        QTest::newRow("another host") << proxied(QStringLiteral("https://example.com") + path) << 404;
        QTest::newRow("host merely ending in the store host")
            << proxied(QStringLiteral("https://evil.oss-internal.sorvaly.invalid") + path) << 404;
        QTest::newRow("store host as a prefix")
            << proxied(QStringLiteral("https://oss-internal.sorvaly.invalid.example.com") + path) << 404;
        // With the dots resolved this would be the existing bar chart, so the 404 shows that the
        // path is refused as written.
        QTest::newRow("traversal") << proxied(kStoreUrl + QStringLiteral("..") + path) << 404;
        // The escaped slash replaces the leading one that mid(1) drops. The percent signs are
        // encoded again for the query, so after one decoding the server still sees "%2e%2e%2f".
        QTest::newRow("encoded traversal") << proxied(kStoreUrl + QStringLiteral("%2e%2e%2f") + path.mid(1)) << 404;
        // One decoding leaves "https%3A%2F%2F", which is no store URL. A server that decoded twice
        // would find the image and fail the row.
        QTest::newRow("doubly encoded url") << QStringLiteral("/tobrin/image-proxy?url=")
                + QString::fromLatin1(QUrl::toPercentEncoding(
                    QString::fromLatin1(QUrl::toPercentEncoding(kStoreUrl + QStringLiteral("bar-chart.png")))))
                                            << 404;
        QTest::newRow("unknown key") << proxied(kStoreUrl + QStringLiteral("missing.png")) << 404;
        QTest::newRow("local file") << proxied(QStringLiteral("file:///etc/passwd")) << 404;
        // A missing or repeated parameter is a bad request with 400, while a single URL that names
        // no stored image gets 404.
        QTest::newRow("no url") << QStringLiteral("/tobrin/image-proxy") << 400;
        QTest::newRow("two urls") << proxied(kStoreUrl + QStringLiteral("bar-chart.png")) + QStringLiteral("&url=x")
                                  << 400;
        QTest::newRow("direct path traversal") << QStringLiteral("/question-images/..%2F..%2Fhealth") << 404;
        QTest::newRow("direct unknown name") << QStringLiteral("/question-images/missing.png") << 404;
    }

    void imageRefusals()
    {
        QFETCH(QString, pathAndQuery);
        QFETCH(int, status);
        const HttpAnswer answer = m_http.get(api(pathAndQuery));
        // The rows use two statuses only, so the error code follows from the status and needs no
        // column.
        verifyError(answer.status, answer.contentType, answer.body, status,
                    status == 404 ? QStringLiteral("NOT_FOUND") : QStringLiteral("BAD_REQUEST"));
    }

    // The proxy never opens a connection of its own: a URL naming a live local
    // listener is refused and the listener sees nobody.
    void proxyFetchesNothing()
    {
        QTcpServer listener;
        // No port is given, so the system picks a free one, which is then written into the URLs.
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const QString target = QStringLiteral("127.0.0.1:%1/question-images/bar-chart.png").arg(listener.serverPort());
        // In the second URL the store's host is only the user name before the @; the host to
        // connect to is still 127.0.0.1.
        for (const QString &url :
             {QStringLiteral("http://") + target, QStringLiteral("http://oss-internal.sorvaly.invalid@") + target}) {
            const ImageAnswer answer = getImage(proxyUrl(url));
            QCOMPARE(answer.status, 404);
        }
        // Keeps the event loop running, so that a connection made after the answer would still
        // reach the listener before the check.
        QTest::qWait(200);
        QVERIFY(!listener.hasPendingConnections());
    }
};

// A core application is enough here: it provides the event loop that the network classes need,
// without a display.
QTEST_GUILESS_MAIN(TestQuestionBankHttp)
#include "test_question_bank_http.moc"
