/*
 * Sends raw bytes to a running test server and checks that oversized, malformed or stalled
 * requests end in the expected refusal or a close, while ordinary requests, the room channel and
 * TLS keep working. RawConnection writes the bytes and cuts what comes back into answers, and
 * verifyRefusal() checks one such answer's status and JSON error. The tests share the server that
 * initTestCase() starts with a small body cap, except the timeout and TLS tests, which need other
 * arguments and start their own.
 */
#include "channel_client.h"
#include "http_client.h"
#include "support/test_server.h"

#include "wire/json/json_read.h"

#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>

namespace {

// Upper bound of each single wait in milliseconds. The waits return as soon as their condition
// holds, so the large value costs time just when something fails.
constexpr int kWaitMs = 20000;
// 64 MiB, far above both caps. It serves as the amount to stream and as a declared body length.
constexpr qint64 kOversize = 64 * 1024 * 1024;
// Given to the shared server as its body cap. The refusal table declares one byte more, 4097.
constexpr qint64 kMaxBodyBytes = 4096;

// One parsed answer. The status stays 0 when the status line holds no number, which matches no
// status a test expects.
struct RawAnswer
{
    int status = 0;
    QByteArray body;
};

// One raw HTTP/1.1 connection: bytes go out exactly as given, and what the
// server sends is kept the moment it arrives (a later write error on a
// connection the server closed cannot lose it).
class RawConnection
{
public:
    // Takes ownership of the socket; passing a QSslSocket makes open() use TLS. The handlers
    // capture this, so the object must stay where it was built.
    explicit RawConnection(std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>())
        : m_socket(std::move(socket))
    {
        QObject::connect(m_socket.get(), &QIODevice::readyRead, m_socket.get(),
                         [this] { m_received += m_socket->readAll(); });
        // Counts bytes when the socket reports them written, not when write() queues them, so
        // sent() does not include what still waits in Qt's buffer.
        QObject::connect(m_socket.get(), &QIODevice::bytesWritten, m_socket.get(),
                         [this](qint64 bytes) { m_sent += bytes; });
    }

    // Blocks until the connection can carry requests: for TLS that means after the handshake, for
    // plain TCP after the connect.
    bool open(quint16 port)
    {
        // The cast gives null for a plain QTcpSocket, so the socket passed to the constructor
        // chooses the branch.
        if (auto *tls = qobject_cast<QSslSocket *>(m_socket.get())) {
            // The test certificate is self-signed.
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            return tls->waitForEncrypted(kWaitMs);
        }
        m_socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        return m_socket->waitForConnected(kWaitMs);
    }

    // Queues the bytes and returns. They leave while the event loop runs, which the waits in
    // nextAnswer() and waitForClose() see to.
    void write(const QByteArray &bytes) { m_socket->write(bytes); }

    // Sends filler bytes in chunks, one chunk in the socket at a time, until
    // count are sent or the server has answered or closed.
    void stream(qint64 count)
    {
        const QByteArray chunk(64 * 1024, 'a');
        // Counts queued bytes, so kOversize takes at most 1024 chunks of 64 KiB. A count that is
        // no multiple of the chunk size is rounded up to whole chunks.
        for (qint64 queued = 0; queued < count && isOpen() && m_received.isEmpty(); queued += chunk.size()) {
            m_socket->write(chunk);
            // Letting the buffer drain before the next chunk lets the loop stop soon after a
            // refusal. Queuing everything at once would keep sending filler after the answer and
            // make sent() say nothing about when the server refused.
            if (!QTest::qWaitFor([&] { return m_socket->bytesToWrite() == 0 || !isOpen() || !m_received.isEmpty(); },
                                 kWaitMs))
                return;
        }
    }

    // Waits for the next whole answer (its body by Content-Length) and takes it.
    std::optional<RawAnswer> nextAnswer()
    {
        // The wait condition both fills this and tests it. Polling stops at the first answer, so
        // no second one is taken and lost.
        std::optional<RawAnswer> answer;
        if (!QTest::qWaitFor([&] { return (answer = takeAnswer()).has_value() || !isOpen(); }, kWaitMs))
            return std::nullopt;
        // A connection closed meanwhile may still hold a last answer.
        return answer ? answer : takeAnswer();
    }

    bool waitForClose()
    {
        return QTest::qWaitFor([&] { return !isOpen(); }, kWaitMs);
    }

    // Closing counts as not open, as does any other state but connected.
    bool isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    // Bytes handed to the network so far.
    qint64 sent() const { return m_sent; }
    // What arrived and is not part of a taken answer.
    QByteArray untaken() const { return m_received; }

private:
    // Takes one answer off the front of m_received. Until the head and the whole body are there it
    // returns nothing and leaves the buffer as it is, so it can be called again after each
    // arrival.
    std::optional<RawAnswer> takeAnswer()
    {
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        // Splitting at the line feed leaves a carriage return at the end of each line but the
        // last; trimmed() below removes it before the length is converted.
        const QList<QByteArray> lines = m_received.left(headEnd).split('\n');
        // Stays 0 without a Content-Length line, and the answer then ends at the blank line.
        qint64 length = 0;
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(int(qstrlen("content-length:"))).trimmed().toLongLong();
        }
        // With the head ending at 100 and a length of 2, the answer is whole at 100 + 4 + 2 = 106
        // bytes, the 4 being the blank line's separator.
        if (m_received.size() < headEnd + 4 + length)
            return std::nullopt;
        // The second word of the status line is the status: "HTTP/1.1 431 ..." gives 431.
        RawAnswer answer{lines.first().split(' ').value(1).toInt(), m_received.mid(headEnd + 4, length)};
        // Bytes after this answer stay for the next call, so two answers that arrive together are
        // still taken one by one.
        m_received.remove(0, headEnd + 4 + length);
        return answer;
    }

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    qint64 m_sent = 0;
};

// A complete request whose two-byte body matches its Content-Length. Being whole, it can be joined
// with further requests in one write.
QByteArray createRoomRequest()
{
    return QByteArrayLiteral("POST /api/v0/rooms HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
}

} // namespace

class TestRequestGuard : public QObject
{
    Q_OBJECT

private:
    json::DocumentParser m_parser;
    std::unique_ptr<TestServer> m_server;

    // The answer is the server's error body with this status and code and a message for users.
    void verifyRefusal(const std::optional<RawAnswer> &answer, int status, const QString &code)
    {
        // Has to come first, as the lines below dereference the optional. A failed check returns
        // from this helper alone: the test is marked failed, but the calling function goes on with
        // its next line.
        QVERIFY(answer);
        QCOMPARE(answer->status, status);
        const auto error = json::ObjectReader(m_parser.parseObject(answer->body)).optionalObject("error");
        // Prints the raw body on failure, which shows what came instead of the error object.
        QVERIFY2(error, answer->body.constData());
        QCOMPARE(json::ObjectReader(*error).requiredText("code"), code);
        // The wording is left open; tests depend on the code and not on the text.
        QVERIFY(!json::ObjectReader(*error).requiredText("message").isEmpty());
    }

private slots:
    void initTestCase()
    {
        TestServer::Options options;
        options.extraArguments = {QStringLiteral("--max-body-bytes"), QString::number(kMaxBodyBytes)};
        m_server = std::make_unique<TestServer>(options);
        QVERIFY(m_server->start());
    }

    void cleanupTestCase() { m_server.reset(); }

    // The filler header never ends, so the server cannot wait for a whole head before it refuses.
    // The byte count at the end shows that the refusal came early.
    void headerOverTheCapIsRefusedWhileItArrives()
    {
        RawConnection connection;
        QVERIFY(connection.open(m_server->port()));
        connection.write("GET /api/v0/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ");
        // Returns as soon as an answer arrives or the connection closes, normally long before the
        // full count.
        connection.stream(kOversize);
        verifyRefusal(connection.nextAnswer(), 431, QStringLiteral("HEADERS_TOO_LARGE"));
        QVERIFY(connection.waitForClose());
        // The bound is 64 MiB / 8 = 8 MiB. It is far above the 16 KB header cap because bytes
        // sitting in network buffers count as sent too.
        QVERIFY2(connection.sent() < kOversize / 8, qPrintable(QString::number(connection.sent())));
    }

    // The refusal comes while the peer is still sending what it wrote in one
    // go: the server reads and drops the rest rather than resetting the
    // connection, so the answer is not lost to the reset.
    void peerStillSendingReadsTheRefusal()
    {
        RawConnection connection;
        QVERIFY(connection.open(m_server->port()));
        // One write() queues all 8 MiB, unlike stream(), which would stop sending once the answer
        // is in.
        connection.write("GET /api/v0/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: "
                         + QByteArray(8 * 1024 * 1024, 'a'));
        verifyRefusal(connection.nextAnswer(), 431, QStringLiteral("HEADERS_TOO_LARGE"));
        QVERIFY(connection.waitForClose());
    }

    // The head alone is sent and no body follows. An answer therefore shows that the server
    // decides from the declared length; if it waited for the body, nextAnswer() would have nothing
    // to take.
    void declaredBodyOverTheCapIsRefusedBeforeAnyOfItIsSent()
    {
        RawConnection connection;
        QVERIFY(connection.open(m_server->port()));
        connection.write("POST /api/v0/rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                         + QByteArray::number(kOversize) + "\r\n\r\n");
        verifyRefusal(connection.nextAnswer(), 413, QStringLiteral("PAYLOAD_TOO_LARGE"));
        QVERIFY(connection.waitForClose());
    }

    // On a keep-alive connection, after a request that is answered, the next
    // request is refused with nothing else answered and the connection closed,
    // whether it came on its own or in the same bytes as the first.
    void laterRequestOnAKeptConnectionIsRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("together");

        // 17 * 1024 = 17408 bytes, just past the 16 KB limit of 16384.
        const QByteArray filler(17 * 1024, 'a');
        // Each entry is a row name, the raw request, the status and the error code. The two
        // Content-Length lines agree with each other and are refused all the same, and "+2" is
        // refused although a lenient number parser would read it as 2.
        const QList<std::tuple<const char *, QByteArray, int, QString>> cases{
            {"header block over 16 KB", "GET /api/v0/health HTTP/1.1\r\nX-Filler: " + filler + "\r\n\r\n", 431,
             QStringLiteral("HEADERS_TOO_LARGE")},
            {"request line over 16 KB", "GET /api/v0/health?" + filler + " HTTP/1.1\r\n\r\n", 431,
             QStringLiteral("HEADERS_TOO_LARGE")},
            {"blank lines over 16 KB", QByteArray(17 * 1024, '\n'), 431, QStringLiteral("HEADERS_TOO_LARGE")},
            {"declared body over the cap",
             "POST /api/v0/rooms HTTP/1.1\r\nContent-Length: " + QByteArray::number(kMaxBodyBytes + 1) + "\r\n\r\n",
             413, QStringLiteral("PAYLOAD_TOO_LARGE")},
            // Whole and small: had the HTTP server seen it, it would have created a room.
            {"chunked body", "POST /api/v0/rooms HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
             411, QStringLiteral("LENGTH_REQUIRED")},
            {"two lengths", "POST /api/v0/rooms HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}", 400,
             QStringLiteral("BAD_REQUEST")},
            {"folded header line", "GET /api/v0/health HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", 400,
             QStringLiteral("BAD_REQUEST")},
            {"length that is not a number", "POST /api/v0/rooms HTTP/1.1\r\nContent-Length: +2\r\n\r\n{}", 400,
             QStringLiteral("BAD_REQUEST")},
        };
        // Each case becomes two rows, so the eight cases give sixteen.
        for (const auto &[name, request, status, code] : cases) {
            QTest::addRow("%s", name) << request << status << code << false;
            QTest::addRow("%s, in the bytes of the first", name) << request << status << code << true;
        }
    }

    void laterRequestOnAKeptConnectionIsRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, together);

        RawConnection connection;
        QVERIFY(connection.open(m_server->port()));
        // The first request is valid and must be answered with 200, which shows that the refusal
        // concerns the second one. When together is set, both leave in one write.
        connection.write(createRoomRequest() + (together ? request : QByteArray()));
        const std::optional<RawAnswer> created = connection.nextAnswer();
        QVERIFY(created);
        QCOMPARE(created->status, 200);
        // Written after the first answer has been taken, so this request reaches a connection that
        // is already idle.
        if (!together)
            connection.write(request);
        verifyRefusal(connection.nextAnswer(), status, code);
        QVERIFY(connection.waitForClose());
        // Checked after the close, when nothing more can arrive. Leftover bytes would mean that
        // something besides the refusal was answered, such as a room created from the refused
        // request.
        QCOMPARE(connection.untaken(), QByteArray());
    }

    void requestsAndTheRoomChannelWorkThroughTheGuard()
    {
        // Several requests on one kept connection, the last split across writes.
        RawConnection connection;
        QVERIFY(connection.open(m_server->port()));
        // Two requests in one write: both must be answered, and nextAnswer() takes the answers one
        // at a time.
        connection.write(createRoomRequest() + createRoomRequest());
        for (int i = 0; i < 2; ++i) {
            const std::optional<RawAnswer> answer = connection.nextAnswer();
            QVERIFY(answer);
            QCOMPARE(answer->status, 200);
        }
        const QByteArray health = "GET /api/v0/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        connection.write(health.left(10));
        // Runs the event loop so that "GET /api/v" leaves on its own. Without the pause both parts
        // could go out together and the split would not be tested.
        QTest::qWait(50);
        connection.write(health.mid(10));
        const std::optional<RawAnswer> healthAnswer = connection.nextAnswer();
        QVERIFY(healthAnswer);
        QCOMPARE(healthAnswer->status, 200);

        // The client's own stack: a room is created and its teacher's channel opens.
        HttpClient http;
        const HttpAnswer created = http.post(m_server->apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        QCOMPARE(created.status, 200);
        const QString wsPath = json::ObjectReader(m_parser.parseObject(created.body)).requiredText("ws_url");
        ChannelClient teacher;
        // The teacher makes up its own client id, whereas a student is given one when joining.
        QVERIFY(teacher.open(m_server->origin(), wsPath, QUuid::createUuid().toString(QUuid::WithoutBraces),
                             QStringLiteral("teacher")));
        QVERIFY(teacher.next(QStringLiteral("room_joined")));
    }

    void connectionThatSendsNoWholeHeadInTimeIsClosed()
    {
        TestServer::Options options;
        // A short limit keeps the test quick. It holds for the whole server, so the shared one is
        // left without it.
        options.extraArguments = {QStringLiteral("--request-timeout-ms"), QStringLiteral("300")};
        TestServer server(options);
        QVERIFY(server.start());

        // Three ways to stall: no byte at all, a head without its closing blank line, and silence
        // after a request that was answered. The three are open at the same time, so their limits
        // run side by side.
        RawConnection silent;
        QVERIFY(silent.open(server.port()));
        RawConnection partialHead;
        QVERIFY(partialHead.open(server.port()));
        partialHead.write("GET /api/v0/health HTTP/1.1\r\n");
        RawConnection idleAfterAnswer;
        QVERIFY(idleAfterAnswer.open(server.port()));
        idleAfterAnswer.write("GET /api/v0/health HTTP/1.1\r\n\r\n");
        const std::optional<RawAnswer> answer = idleAfterAnswer.nextAnswer();
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);

        QVERIFY(silent.waitForClose());
        QVERIFY(partialHead.waitForClose());
        QVERIFY(idleAfterAnswer.waitForClose());
        // The unfinished request is closed without any answer.
        QCOMPARE(partialHead.untaken(), QByteArray());
    }

    void tlsConnectionsAreGuardedToo()
    {
        // Declared before the server and so destroyed after it: the certificate and key files
        // exist as long as the server does.
        QTemporaryDir directory;
        const QString certificate = directory.filePath(QStringLiteral("cert.pem"));
        const QString key = directory.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // Makes a self-signed certificate valid for one day. The option -nodes leaves the key
        // unencrypted, so no passphrase is asked for.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
        // Also true when the program is not installed, since waitForFinished() then returns false.
        // The test is skipped instead of failed.
        if (!openssl.waitForFinished(kWaitMs) || openssl.exitCode() != 0)
            QSKIP("openssl could not make a test certificate");
        TestServer::Options options;
        options.extraArguments = {QStringLiteral("--tls-cert"), certificate, QStringLiteral("--tls-key"), key};
        TestServer server(options);
        QVERIFY(server.start());

        RawConnection connection(std::make_unique<QSslSocket>());
        QVERIFY(connection.open(server.port()));
        connection.write("GET /api/v0/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const std::optional<RawAnswer> answer = connection.nextAnswer();
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
        // Sent on the connection that has just been answered, so this covers a later request under
        // TLS. The 17 KiB filler is again just over the header limit.
        connection.write("GET /api/v0/health HTTP/1.1\r\nX-Filler: " + QByteArray(17 * 1024, 'a') + "\r\n\r\n");
        verifyRefusal(connection.nextAnswer(), 431, QStringLiteral("HEADERS_TOO_LARGE"));
        QVERIFY(connection.waitForClose());
    }
};

QTEST_GUILESS_MAIN(TestRequestGuard)
#include "test_request_guard.moc"
