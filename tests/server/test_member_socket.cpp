// The members' socket that the room channel and the board rooms share, on a
// real server's WebSocket path over loopback, in a socket thread: frames go
// out as text of the very bytes queued, a replace key supersedes a waiting
// frame, a member that stops reading is closed to rejoin, closing sends what
// waits first, and a peer that never answers the close is cut off.

#include "tcp_relay.h"

#include "app/classroom_server.h"
#include "http/websocket_dispatcher.h"
#include "net/member_link.h"
#include "net/socket_threads.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <memory>

using namespace server;

namespace {

constexpr int kTooSlow = 4999;
const QString kPath = QStringLiteral("/test/member");

// A server whose test path hands each socket to a member link in a socket thread.
class MemberServer
{
public:
    explicit MemberServer(MemberSocketLimits limits)
        : m_limits(limits)
    {
        ServerOptions options;
        options.port = 0;
        options.dataDirectory = m_dataDirectory.path();
        m_server = std::make_unique<ClassroomServer>(options);
    }

    bool start()
    {
        if (!m_server->start().isEmpty())
            return false;
        m_server->webSockets().addPath(
            [](const QString &path) { return path == kPath; },
            [this](std::unique_ptr<QWebSocket> socket) {
                link = std::make_unique<MemberLink>(std::move(socket), m_threads.next(), m_limits);
                // Told in this thread, queued.
                QObject::connect(link->socket(), &MemberSocket::closed, &context, [this] { closed = true; });
            });
        return true;
    }

    quint16 port() const { return quint16(QUrl(m_server->listeningUrl()).port()); }

private:
    QTemporaryDir m_dataDirectory;
    MemberSocketLimits m_limits;
    // Outlives the link: a socket goes in its own thread.
    SocketThreads m_threads{1};
    std::unique_ptr<ClassroomServer> m_server;

public:
    // Lives in the test's thread: what the socket's signals reach here runs here.
    QObject context;
    std::unique_ptr<MemberLink> link;
    bool closed = false;
};

// A member's client behind a relay that can stop reading.
class Member
{
public:
    explicit Member(const MemberServer &server)
        : m_relay(QStringLiteral("127.0.0.1"), server.port())
    {
        m_socket.setMaxAllowedIncomingMessageSize(64 * 1024 * 1024);
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received.append(text); });
        QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray &data) { received.append(QStringLiteral("binary ") + data); });
    }

    bool open(MemberServer &server)
    {
        QUrl url(m_relay.origin() + kPath);
        url.setScheme(QStringLiteral("ws"));
        QSignalSpy connected(&m_socket, &QWebSocket::connected);
        m_socket.open(url);
        return connected.wait(10000) && QTest::qWaitFor([&] { return server.link != nullptr; }, 10000);
    }

    bool waitForClose()
    {
        return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, 20000);
    }
    int closeCode() const { return int(m_socket.closeCode()); }
    QString closeReason() const { return m_socket.closeReason(); }
    void pause() { m_relay.pause(); }
    void resume() { m_relay.resume(); }
    void send(const QString &text) { m_socket.sendTextMessage(text); }

    QStringList received;

private:
    TcpRelay m_relay;
    QWebSocket m_socket;
};

QString filled(qsizetype size, char fill)
{
    return QString(size, QLatin1Char(fill));
}

} // namespace

class TestMemberSocket : public QObject
{
    Q_OBJECT

private slots:
    // Each row: what the server queues ("text" or "key=text"), whether the
    // member stops reading first (with enough ahead of it to fill the
    // kernel's buffers), then what the member receives and how it ends.
    void queueAndClose_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<QString>("closeWith"); // "code reason", empty: left open
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("expectedCloseCode"); // 0: still open

        // Lengths on both sides of the header's 7-, 16- and 64-bit forms, and text beyond ASCII.
        const QStringList sizes{QString(),
                                filled(125, 'a'),
                                filled(126, 'b'),
                                filled(65535, 'c'),
                                filled(65536, 'd'),
                                filled(300000, 'e'),
                                QStringLiteral("清空答题板 ✓ 𝄞")};
        QTest::newRow("frames arrive as text, whole and in order") << sizes << false << QString() << sizes << 0;
        QTest::newRow("closing sends what waits first")
            << QStringList{QStringLiteral("one"), QStringLiteral("two")} << false << QStringLiteral("4000 room ended")
            << QStringList{QStringLiteral("one"), QStringLiteral("two")} << 4000;

        // 8 MB ahead: more than loopback's buffers take, within the backlog limit.
        const QString block = filled(512 * 1024, 'x');
        QStringList ahead;
        for (int i = 0; i < 16; ++i)
            ahead.append(block);
        QTest::newRow("a newer frame of a key replaces the waiting one")
            << ahead + QStringList{QStringLiteral("page=v1"), QStringLiteral("other=w1"), QStringLiteral("page=v2")}
            << true << QString() << ahead + QStringList{QStringLiteral("w1"), QStringLiteral("v2")} << 0;

        QStringList tooMuch;
        for (int i = 0; i < 64; ++i)
            tooMuch.append(block);
        QTest::newRow("a member past the backlog is closed to rejoin")
            << tooMuch + QStringList{QStringLiteral("after")} << true << QString() << QStringList() << kTooSlow;
    }

    void queueAndClose()
    {
        QFETCH(QStringList, queued);
        QFETCH(bool, stalled);
        QFETCH(QString, closeWith);
        QFETCH(QStringList, expected);
        QFETCH(int, expectedCloseCode);

        MemberServer server(MemberSocketLimits{24 * 1024 * 1024, std::chrono::seconds(30), kTooSlow});
        QVERIFY(server.start());
        Member member(server);
        QVERIFY(member.open(server));
        if (stalled)
            member.pause();
        for (const QString &entry : queued) {
            const qsizetype keyEnd = entry.indexOf(QLatin1Char('='));
            if (keyEnd < 0)
                server.link->send(entry.toUtf8());
            else
                server.link->send(entry.mid(keyEnd + 1).toUtf8(), entry.left(keyEnd));
        }
        if (!closeWith.isEmpty())
            server.link->closeWith(closeWith.section(QLatin1Char(' '), 0, 0).toInt(),
                                   closeWith.section(QLatin1Char(' '), 1));
        // Queued after the close or the overflow: never sent.
        server.link->send(QByteArrayLiteral("late"));
        if (stalled) {
            QTest::qWait(200);
            member.resume();
        }

        if (expectedCloseCode) {
            QVERIFY(member.waitForClose());
            QCOMPARE(member.closeCode(), expectedCloseCode);
            QVERIFY(!member.closeReason().isEmpty());
            // A member closed for falling behind may have had any part of what was ahead.
            if (expectedCloseCode != kTooSlow)
                QCOMPARE(member.received, expected);
            QVERIFY(!member.received.contains(QStringLiteral("after")));
            QVERIFY(!member.received.contains(QStringLiteral("late")));
            QTRY_VERIFY(server.closed);
        } else {
            expected.append(QStringLiteral("late"));
            QTRY_COMPARE_WITH_TIMEOUT(member.received.size(), expected.size(), 20000);
            QCOMPARE(member.received, expected);
            QVERIFY(!server.closed);
        }
    }

    // What the member sends arrives as text; the socket then closes, and a
    // peer that never answers the close is cut off after the time-out.
    void receivesTextAndCutsOffAPeerThatNeverAnswersTheClose()
    {
        MemberServer server(MemberSocketLimits{1024 * 1024, std::chrono::milliseconds(300), kTooSlow});
        QVERIFY(server.start());
        Member member(server);
        QVERIFY(member.open(server));
        QStringList texts;
        QObject::connect(server.link->socket(), &MemberSocket::textReceived, &server.context,
                         [&texts](const QString &text) { texts.append(text); });
        member.send(QStringLiteral("你好"));
        QTRY_COMPARE(texts, QStringList{QStringLiteral("你好")});

        member.pause();
        server.link->closeWith(4000, QStringLiteral("bye"));
        QTRY_VERIFY_WITH_TIMEOUT(server.closed, 10000);
    }
};

QTEST_GUILESS_MAIN(TestMemberSocket)
#include "test_member_socket.moc"
