// WebSocket paths of several services on the one port of the server: each
// connection reaches the handler of its own path while room channels are open,
// and an upgrade on a path nobody registered is refused.

#include "channel_client.h"
#include "http_client.h"

#include "app/classroom_server.h"
#include "http/websocket_dispatcher.h"
#include "support/test_database.h"
#include "wire/json/json_read.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWebSocket>

#include <memory>
#include <vector>

using namespace server;

namespace {

// A service of the test: echoes every text message with its path in front.
class EchoService
{
public:
    void registerOn(WebSocketDispatcher &dispatcher)
    {
        dispatcher.addPath([](const QString &path) { return path.startsWith(QLatin1String("/echo/")); },
                           [this](std::unique_ptr<QWebSocket> socket) {
                               QWebSocket *echo = socket.get();
                               QObject::connect(
                                   echo, &QWebSocket::textMessageReceived, echo, [echo](const QString &text) {
                                       echo->sendTextMessage(echo->requestUrl().path() + QLatin1Char(' ') + text);
                                   });
                               m_sockets.push_back(std::move(socket));
                           });
    }

private:
    std::vector<std::unique_ptr<QWebSocket>> m_sockets;
};

// Opens a raw socket on the path; true once the handshake has completed.
bool openSocket(QWebSocket &socket, const QString &origin, const QString &path)
{
    QUrl url(origin + path);
    url.setScheme(QStringLiteral("ws"));
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
    socket.open(url);
    return QTest::qWaitFor([&] { return !connected.isEmpty() || !disconnected.isEmpty(); }, 10000)
        && !connected.isEmpty();
}

} // namespace

class TestWebSocketDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void eachPathReachesItsOwnHandler()
    {
        QTemporaryDir dataDirectory;
        const TestDatabase database;
        ServerOptions options;
        options.port = 0;
        options.dataDirectory = dataDirectory.path();
        options.database = database.connection();
        ClassroomServer classroomServer(options);
        QCOMPARE(classroomServer.start(), QString());
        EchoService echoService;
        echoService.registerOn(classroomServer.webSockets());
        const QString origin = classroomServer.listeningUrl();

        HttpClient http;
        json::DocumentParser parser;
        const json::ObjectReader room(
            parser.parseObject(http.post(origin + QStringLiteral("/api/v0/rooms"), "{}").body));
        const QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ChannelClient teacher;
        QVERIFY(teacher.open(origin, room.requiredText("ws_url"), teacherId, QStringLiteral("teacher")));
        QVERIFY(teacher.next(QStringLiteral("room_joined")));

        // Two echo connections beside the open room channel, each answered on its own path.
        QWebSocket first;
        QWebSocket second;
        QVERIFY(openSocket(first, origin, QStringLiteral("/echo/one")));
        QVERIFY(openSocket(second, origin, QStringLiteral("/echo/two")));
        QSignalSpy firstEchoes(&first, &QWebSocket::textMessageReceived);
        QSignalSpy secondEchoes(&second, &QWebSocket::textMessageReceived);
        first.sendTextMessage(QStringLiteral("hello"));
        second.sendTextMessage(QStringLiteral("你好"));
        QTRY_COMPARE_WITH_TIMEOUT(firstEchoes.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(secondEchoes.size(), 1, 10000);
        QCOMPARE(firstEchoes.first().first().toString(), QStringLiteral("/echo/one hello"));
        QCOMPARE(secondEchoes.first().first().toString(), QStringLiteral("/echo/two 你好"));

        // The room channel still has its own handler: heartbeats are answered there, not echoed.
        teacher.sendEvent(QStringLiteral("heartbeat"));
        QVERIFY(teacher.next(QStringLiteral("heartbeat_ack")));
        // A member joining after the echo service registered still reaches the room channel.
        ChannelClient secondTeacherConnection;
        QVERIFY(
            secondTeacherConnection.open(origin, room.requiredText("ws_url"), teacherId, QStringLiteral("teacher")));
        QVERIFY(secondTeacherConnection.next(QStringLiteral("room_joined")));

        // Paths nobody registered get no handshake; a plain request on a registered path gets an error.
        QWebSocket unknown;
        QVERIFY(!openSocket(unknown, origin, QStringLiteral("/elsewhere/one")));
        QCOMPARE(http.get(origin + QStringLiteral("/echo/one")).status, 400);
        QCOMPARE(firstEchoes.size(), 1);
        QCOMPARE(secondEchoes.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWebSocketDispatcher)
#include "test_websocket_dispatcher.moc"
