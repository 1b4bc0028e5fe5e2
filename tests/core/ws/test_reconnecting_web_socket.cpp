#include "core/detached_task.h"
#include "core/network/reconnecting_web_socket.h"
#include "support/ws_test_servers.h"

#include <QTest>

#include <chrono>

Q_DECLARE_METATYPE(ScriptedHandshakeServer::Answer)

using State = WsConnectionState;
using namespace std::chrono_literals;

namespace {

ReconnectingWebSocket::Timing fastTiming()
{
    ReconnectingWebSocket::Timing timing;
    timing.firstReconnectDelay = 20ms;
    return timing;
}

constexpr quint64 kLargeCap = 1 << 20;

// What the socket hands its owner, in order of arrival.
struct SocketLog
{
    explicit SocketLog(ReconnectingWebSocket &socket)
        : stateSubscription(socket.connectionState().subscribe([this](const State &state) { states.append(state); }))
    {
        QObject::connect(&socket, &ReconnectingWebSocket::opened, &context,
                         [this] { events.append(QStringLiteral("opened")); });
        QObject::connect(&socket, &ReconnectingWebSocket::textMessageReceived, &context,
                         [this](const QString &text) { events.append(QStringLiteral("text:") + text); });
        QObject::connect(&socket, &ReconnectingWebSocket::binaryMessageReceived, &context,
                         [this](const QByteArray &data) {
                             events.append(QStringLiteral("binary:") + QString::fromLatin1(data.toHex()));
                         });
    }

    QObject context;
    QStringList events;
    QList<State> states;
    EventStream<State>::Subscription stateSubscription;
};

} // namespace

class TestReconnectingWebSocket : public QObject
{
    Q_OBJECT

private slots:
    // Any URL is opened as given, and frames go both ways without being read:
    // text that is no JSON, empty text and binary data arrive as sent, in order.
    void opensUrlAsGivenAndPassesFramesThroughUntouched()
    {
        LoopbackWsServer server;
        const QString pathAndQuery = QStringLiteral("/board/live?uuid=a%26b&role=x#ignored");
        ReconnectingWebSocket socket(QUrl(server.url(pathAndQuery)), fastTiming(), kLargeCap);
        SocketLog log(socket);
        startDetached(socket.connect());
        QTRY_COMPARE(socket.currentState(), State::connected);
        QVERIFY(socket.isOpen());

        const QUrl seen = server.requestUrls().constFirst();
        QCOMPARE(seen.path(), QStringLiteral("/board/live"));
        QCOMPARE(seen.query(QUrl::FullyEncoded), QStringLiteral("uuid=a%26b&role=x"));

        const QByteArray binary("\x00\xff{\"type\":\"a\"}\x7f", 15);
        server.sendText(QStringLiteral("not json {"));
        server.sendBinary(binary);
        server.sendText(QString());
        server.sendText(QStringLiteral("中文 \"q\" \\"));
        const QStringList expected{
            QStringLiteral("opened"),
            QStringLiteral("text:not json {"),
            QStringLiteral("binary:") + QString::fromLatin1(binary.toHex()),
            QStringLiteral("text:"),
            QStringLiteral("text:中文 \"q\" \\"),
        };
        QTRY_COMPARE(log.events, expected);

        socket.sendText(QStringLiteral("op 1 {"));
        socket.sendText(QStringLiteral("中文"));
        QTRY_COMPARE(server.receivedTexts(), (QStringList{QStringLiteral("op 1 {"), QStringLiteral("中文")}));
        QCOMPARE(log.states, (QList<State>{State::connecting, State::connected}));
    }

    // opened() fires on every connection before any of its frames is handed on,
    // and the socket can already send from it: the place for a join message.
    void openedPrecedesEachConnectionsFrames()
    {
        LoopbackWsServer server;
        // Sent by the server at once, possibly in the same read as the handshake answer.
        server.setGreeting(QStringLiteral("welcome"));
        ReconnectingWebSocket socket(QUrl(server.url(QStringLiteral("/board"))), fastTiming(), kLargeCap);
        SocketLog log(socket);
        QObject::connect(&socket, &ReconnectingWebSocket::opened, &log.context,
                         [&socket] { socket.sendText(QStringLiteral("join")); });
        startDetached(socket.connect());

        // Each connection is dropped only once both sides have read what it carried.
        const int connections = 3;
        for (int connection = 1; connection <= connections; ++connection) {
            QTRY_COMPARE(server.receivedTexts().size(), connection);
            QTRY_COMPARE(log.events.count(QStringLiteral("text:welcome")), connection);
            if (connection < connections)
                server.dropAll();
        }

        QStringList expected;
        for (int i = 0; i < connections; ++i)
            expected << QStringLiteral("opened") << QStringLiteral("text:welcome");
        QCOMPARE(log.events, expected);
        QCOMPARE(server.receivedTexts(), QStringList(connections, QStringLiteral("join")));
        QCOMPARE(server.connectionCount(), connections);
    }

    // A message above the cap is never handed on: the socket closes the
    // connection with "too much data" and reconnects, as after a loss. A
    // message of exactly the cap passes.
    void messageSizeCap_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("at the cap") << 1024 << true;
        QTest::newRow("one byte over") << 1025 << false;
    }

    void messageSizeCap()
    {
        QFETCH(int, size);
        QFETCH(bool, delivered);
        LoopbackWsServer server;
        ReconnectingWebSocket socket(QUrl(server.url(QStringLiteral("/board"))), fastTiming(), 1024);
        SocketLog log(socket);
        startDetached(socket.connect());
        QTRY_COMPARE(socket.currentState(), State::connected);

        const QString big(size, QLatin1Char('x'));
        server.sendText(big);
        if (!delivered) {
            QTRY_COMPARE(server.connectionCount(), 2);
            QTRY_COMPARE(socket.currentState(), State::connected);
            QTRY_COMPARE(server.lastCloseCode(), QWebSocketProtocol::CloseCodeTooMuchData);
        }
        server.sendText(QStringLiteral("after"));
        QTRY_VERIFY(log.events.contains(QStringLiteral("text:after")));

        QStringList expected{QStringLiteral("opened")};
        if (delivered)
            expected << QStringLiteral("text:") + big;
        else
            expected << QStringLiteral("opened");
        expected << QStringLiteral("text:after");
        QCOMPARE(log.events, expected);
        const QList<State> reconnected{State::reconnecting, State::reconnecting, State::connected};
        QTRY_COMPARE(log.states,
                     QList<State>({State::connecting, State::connected}) + (delivered ? QList<State>() : reconnected));
    }

    // A handshake answered 503 (the room moving to another server process) is
    // tried again past the usual five attempts while the patience lasts; with
    // none left it gives up after five like any refusal, and so does a 403.
    void tryAgainLaterOutlastsTheBackOff_data()
    {
        QTest::addColumn<ScriptedHandshakeServer::Answer>("answer");
        QTest::addColumn<bool>("patient");
        QTest::newRow("503 with patience") << ScriptedHandshakeServer::Answer::tryAgainLater << true;
        QTest::newRow("503 without patience") << ScriptedHandshakeServer::Answer::tryAgainLater << false;
        QTest::newRow("403 with patience") << ScriptedHandshakeServer::Answer::refuse << true;
    }

    void tryAgainLaterOutlastsTheBackOff()
    {
        QFETCH(ScriptedHandshakeServer::Answer, answer);
        QFETCH(bool, patient);
        ScriptedHandshakeServer server(answer);
        ReconnectingWebSocket::Timing timing = fastTiming();
        timing.tryAgainPatience = patient ? std::chrono::milliseconds(1h) : 0ms;
        ReconnectingWebSocket socket(QUrl(server.url(QStringLiteral("/board"))), timing, kLargeCap);
        SocketLog log(socket);
        startDetached(socket.connect());
        if (answer == ScriptedHandshakeServer::Answer::tryAgainLater && patient) {
            QTRY_VERIFY(server.handshakeRequests() >= 8);
            QVERIFY(!log.states.contains(State::failed));
            QCOMPARE(socket.currentState(), State::reconnecting);
        } else {
            QTRY_COMPARE(socket.currentState(), State::failed);
            QCOMPARE(server.handshakeRequests(), 5);
        }
    }
};

QTEST_GUILESS_MAIN(TestReconnectingWebSocket)
#include "test_reconnecting_web_socket.moc"
