/*
 * Drives RoomWsClient over real loopback sockets and compares whole sequences of states, messages
 * and wire texts with the expected ones. One kind of server completes the handshake and exchanges
 * frames, the other refuses the handshake or leaves it pending. Client tasks are launched with
 * start() and make progress while the QTRY macros or qWait() spin the event loop; a ClientLog,
 * subscribed before connect(), records what the streams deliver. Delivery is asynchronous, so a
 * test waits for the log or for a marker message, or lets some time pass before it concludes that
 * nothing more came.
 */
#include "core/network/room_ws_client.h"
#include "support/ws_test_servers.h"
#include "wire/json/json_read.h"
#include "wire/json/json_value.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <functional>
#include <memory>

// Lets the type be a column of a test data table.
Q_DECLARE_METATYPE(RoomWsClient::Timing)
Q_DECLARE_METATYPE(WhiteboardRole)

using State = WsConnectionState;

// Readable states in failure messages.
char *toString(WsConnectionState state)
{
    // Indexed by the enum's value, so the order of the names must follow the order of the
    // enumerators.
    static const char *const names[] = {"disconnected", "connecting", "connected", "reconnecting", "failed"};
    // Qt Test releases the text with delete[], which fits the memory qstrdup() allocates.
    return qstrdup(names[int(state)]);
}
using namespace std::chrono_literals;

namespace {

// Back-off short enough for tests; the heartbeat stays out of the way.
RoomWsClient::Timing fastTiming(std::chrono::milliseconds firstReconnectDelay = 20ms)
{
    // Only the first delay changes; every other field keeps its default.
    RoomWsClient::Timing timing;
    timing.firstReconnectDelay = firstReconnectDelay;
    return timing;
}

// A coroutine that takes its arguments by value: they live in its frame, so the flag and the
// callback survive the suspension after start() has returned.
QCoro::Task<> markWhenDone(QCoro::Task<> task, std::shared_ptr<bool> done, std::function<void()> onDone)
{
    // If the task ends with an exception, the lines below do not run and the flag stays false, so
    // a test waiting for it times out.
    co_await std::move(task);
    *done = true;
    // Calling an empty std::function would throw.
    if (onDone)
        onDone();
}

// Starts a task; the flag turns true when it has completed. onDone runs at that
// very moment, before any timer the client armed meanwhile can fire, so it can
// read state that a short injected retry delay would otherwise move on.
std::shared_ptr<bool> start(QCoro::Task<> task, std::function<void()> onDone = {})
{
    // Shared between the coroutine and the caller, so either may let go of it first; many tests
    // ignore the returned flag.
    auto done = std::make_shared<bool>(false);
    // The returned Task is dropped on purpose: QCoro starts a task at once and lets a suspended
    // coroutine run on after its Task object is gone.
    markWhenDone(std::move(task), done, std::move(onDone));
    return done;
}

// Everything a client's streams deliver.
struct ClientLog
{
    // The callbacks capture `this`, so a log must stay where it was constructed. The tests declare
    // it after the client, so it is destroyed before the client.
    explicit ClientLog(RoomWsClient &client)
        : stateSubscription(client.connectionState().subscribe([this](const State &state) { states.append(state); }))
        , messageSubscription(client.messages().subscribe([this](const WsEnvelope &envelope) {
            // Type and payload are appended together, so equal indexes in the two lists belong to
            // the same message.
            types.append(envelope.type());
            payloads.append(envelope.payload().toJson());
        }))
    {
    }

    // The lists come before the subscriptions: members are built in this order and destroyed in
    // reverse, so the lists exist before the first delivery and outlast the last one.
    QList<State> states;
    QStringList types;
    QList<QByteArray> payloads;
    EventStream<State>::Subscription stateSubscription;
    EventStream<WsEnvelope>::Subscription messageSubscription;
};

json::Value objectFrom(const QByteArray &text)
{
    json::DocumentParser parser;
    return json::Value::fromObject(parser.parseObject(text));
}

// For example repeated({a, b}, 2) gives a, b, a, b; zero times gives an empty list.
QList<State> repeated(const QList<State> &states, int times)
{
    QList<State> result;
    for (int i = 0; i < times; ++i)
        result += states;
    return result;
}

const QString kClientId = QStringLiteral("0b7c3d4e-5f60-4a71-8b92-a3b4c5d6e7f8");

} // namespace

// Each test builds its own server and client, so there is no init() and no connection carries over
// from one test to the next.
class TestRoomWsClient : public QObject
{
    Q_OBJECT

private slots:
    void refusedHandshakesBackOffThenFail_data()
    {
        QTest::addColumn<RoomWsClient::Timing>("timing");
        QTest::newRow("short delays") << fastTiming();
        // The waits between the five attempts add up to 1 + 2 + 4 + 8 = 15 seconds, so this row is
        // slow by design.
        QTest::newRow("real 1-2-4-8 s schedule") << RoomWsClient::Timing();
    }

    void refusedHandshakesBackOffThenFail()
    {
        QFETCH(RoomWsClient::Timing, timing);
        ScriptedHandshakeServer server(ScriptedHandshakeServer::Answer::refuse);
        RoomWsClient client(kClientId, WhiteboardRole::teacher, server.url("/ws/rooms/r1"), timing);
        ClientLog log(client);

        // connect() completes with the first attempt; the retries follow on their own.
        State stateWhenDone = State::disconnected;
        int handshakesWhenDone = 0;
        // The callback takes both values at the moment of completion. Read after QTRY_VERIFY, they
        // could already reflect a retry, since the first delay may be only 20 ms.
        const auto connected = start(client.connect(), [&] {
            stateWhenDone = client.currentState();
            handshakesWhenDone = server.handshakeRequests();
        });
        QTRY_VERIFY(*connected);
        // A refused first attempt still completes the task; the outcome shows in the state, not in
        // the task.
        QCOMPARE(stateWhenDone, State::reconnecting);
        QCOMPARE(handshakesWhenDone, 1);

        // Each retry adds two `reconnecting` entries, one while it is waiting and one more once
        // the wait is over. That makes 1 + 4 * 2 + 1 = 10 states for one first attempt and four
        // retries.
        const QList<State> expected = QList<State>{State::connecting}
            + repeated({State::reconnecting, State::reconnecting}, 4) + QList<State>{State::failed};
        // The usual timeout of the QTRY macros, five seconds, is too short for the row with real
        // delays.
        QTRY_COMPARE_WITH_TIMEOUT(log.states, expected, 40000);
        QCOMPARE(server.handshakeRequests(), 5);
    }

    // After giving up, retry() runs a whole new back-off that ends `failed`
    // again; once disconnected, it does nothing.
    void retryAfterFailingStartsANewSequence()
    {
        ScriptedHandshakeServer server(ScriptedHandshakeServer::Answer::refuse);
        RoomWsClient client(kClientId, WhiteboardRole::student, server.url("/ws/rooms/r1"), fastTiming());
        ClientLog log(client);
        start(client.connect());
        QTRY_COMPARE(client.currentState(), State::failed);
        // Waits until all ten states have been delivered, not only until the current state has
        // changed; a late delivery would otherwise land in the list after it is cleared.
        QTRY_COMPARE(log.states.size(), 10);
        log.states.clear();

        start(client.retry());
        // The same ten entries as after connect(), except that the first is `reconnecting` and not
        // `connecting`.
        const QList<State> sequence = QList<State>{State::reconnecting}
            + repeated({State::reconnecting, State::reconnecting}, 4) + QList<State>{State::failed};
        QTRY_COMPARE(log.states, sequence);
        // Five handshakes from connect() and five from retry(): the new sequence gets the full
        // number of attempts.
        QCOMPARE(server.handshakeRequests(), 10);

        const auto disconnected = start(client.disconnect());
        QTRY_VERIFY(*disconnected);
        start(client.retry());
        // Several times the first delay of 20 ms, so an attempt started by this retry() would show
        // up in the log and in the handshake count.
        QTest::qWait(100);
        QCOMPARE(log.states, sequence + QList<State>{State::disconnected});
        QCOMPARE(server.handshakeRequests(), 10);
    }

    void queryHoldsExactlyClientIdThenRole_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<WhiteboardRole>("role");
        QTest::addColumn<QString>("pathAndQuery");

        QTest::newRow("teacher, no query") << kClientId << WhiteboardRole::teacher << "/ws/rooms/r1";
        // The given URL already carries a role, a client_id and a further item. None of them may
        // reach the server, where the role must be the client's own, student.
        QTest::newRow("student, query and fragment replaced")
            << kClientId << WhiteboardRole::student << "/ws/rooms/r1/s/abc?role=teacher&client_id=other&x=1#top";
        // Without percent-encoding, this id would be split at & into a second role item and cut
        // off at #.
        QTest::newRow("client id with query delimiters")
            << "a&role=teacher b+c=%20#" << WhiteboardRole::student << "/ws/rooms/r1";
    }

    void queryHoldsExactlyClientIdThenRole()
    {
        QFETCH(QString, clientId);
        QFETCH(WhiteboardRole, role);
        QFETCH(QString, pathAndQuery);
        LoopbackWsServer server;
        RoomWsClient client(clientId, role, server.url(pathAndQuery), fastTiming());

        start(client.connect());
        // constFirst() below needs a non-empty list, so the connection has to be there first.
        QTRY_COMPARE(server.connectionCount(), 1);
        const QUrl seen = server.requestUrls().constFirst();
        // Parsing the expected value as a URL strips its query and fragment, so
        // /ws/rooms/r1/s/abc?role=... is compared as /ws/rooms/r1/s/abc.
        QCOMPARE(seen.path(), QUrl(pathAndQuery).path());
        // A list rather than a map, because the order counts and a duplicate or additional item
        // must fail the comparison.
        const QList<std::pair<QString, QString>> expected{
            {QStringLiteral("client_id"), clientId},
            {QStringLiteral("role"), whiteboardRoleToWire(role)},
        };
        QCOMPARE(QUrlQuery(seen).queryItems(QUrl::FullyDecoded), expected);
        QTRY_COMPARE(client.currentState(), State::connected);
    }

    void reconnectsAfterEachDropAndCountsAgain()
    {
        LoopbackWsServer server;
        // Sent at once after each handshake: must not be lost while the client settles.
        server.setGreeting(QStringLiteral(R"({"type":"room_joined","payload":{}})"));
        RoomWsClient client(kClientId, WhiteboardRole::student, server.url("/ws/rooms/r1"), fastTiming());
        ClientLog log(client);
        start(client.connect());
        QTRY_COMPARE(client.currentState(), State::connected);

        // More drops than reconnection attempts: each success starts the count again.
        const int drops = 6;
        for (int drop = 1; drop <= drops; ++drop) {
            server.dropAll();
            // The count is awaited before the state: right after dropAll() the client may not have
            // noticed the loss, and its state would still read `connected` from the old
            // connection.
            QTRY_COMPARE(server.connectionCount(), drop + 1);
            QTRY_COMPARE(client.currentState(), State::connected);
        }

        // Each drop adds three entries, so six drops give 2 + 6 * 3 = 20 states with no `failed`
        // among them.
        const QList<State> expected = QList<State>{State::connecting, State::connected}
            + repeated({State::reconnecting, State::reconnecting, State::connected}, drops);
        QTRY_COMPARE(log.states, expected);
        // Six drops mean seven connections, and the greeting of each one must be delivered exactly
        // once.
        QTRY_COMPARE(log.types, QStringList(drops + 1, QStringLiteral("room_joined")));
    }

    void sendWhileReconnectingSendsNothing()
    {
        LoopbackWsServer server;
        // The long first delay leaves ample time to send before the client is connected again.
        RoomWsClient client(kClientId, WhiteboardRole::student, server.url("/ws/rooms/r1"), fastTiming(300ms));
        start(client.connect());
        QTRY_COMPARE(client.currentState(), State::connected);

        // Sent from the state listener, so the short retry delay cannot have passed yet.
        State stateWhenSent = State::connected;
        const auto subscription = client.connectionState().subscribe([&](const State &state) {
            // Acts on the first `reconnecting` only. The state is reported twice for one loss, and
            // stateWhenSent doubles as the mark that the message has already been sent.
            if (state != State::reconnecting || stateWhenSent == State::reconnecting)
                return;
            stateWhenSent = client.currentState();
            client.send(QStringLiteral("lost"), json::Value());
        });
        server.dropAll();
        QTRY_COMPARE(stateWhenSent, State::reconnecting);
        QTRY_COMPARE(client.currentState(), State::connected);
        client.send(QStringLiteral("after"), json::Value());

        // A message queued during the outage would arrive ahead of "after". One text in total, and
        // that one "after", shows that "lost" was discarded and not held back for the new
        // connection.
        QTRY_COMPARE(server.receivedTexts().size(), 1);
        QVERIFY(server.receivedTexts().constFirst().startsWith(QLatin1String(R"({"type":"after")")));
    }

    void disconnectDuringPendingReconnectEndsDisconnected()
    {
        ScriptedHandshakeServer server(ScriptedHandshakeServer::Answer::refuse);
        RoomWsClient client(kClientId, WhiteboardRole::teacher, server.url("/ws/rooms/r1"), fastTiming(100ms));
        ClientLog log(client);
        // Disconnects the moment connect() completes, while the first retry is still pending.
        State stateWhenDone = State::disconnected;
        // Null until the callback runs. The flag and the callback are handled in one go, without a
        // return to the event loop, so once *connected is true this pointer is set and may be
        // dereferenced.
        std::shared_ptr<bool> disconnected;
        const auto connected = start(client.connect(), [&] {
            stateWhenDone = client.currentState();
            disconnected = start(client.disconnect());
        });
        QTRY_VERIFY(*connected);
        QCOMPARE(stateWhenDone, State::reconnecting);
        QTRY_VERIFY(*disconnected);
        // Well past the cancelled retry: nothing more happens.
        QTest::qWait(400);
        // A single `reconnecting`: the retry was cancelled during its wait, so the second entry
        // that comes with an attempt is missing.
        QCOMPARE(log.states, (QList<State>{State::connecting, State::reconnecting, State::disconnected}));
        QCOMPARE(server.handshakeRequests(), 1);
    }

    void closingDuringHandshakeLeavesNothingOpen_data()
    {
        QTest::addColumn<bool>("dispose");
        QTest::addColumn<QList<State>>("expectedStates");
        QTest::newRow("disconnect") << false << QList<State>{State::connecting, State::disconnected};
        // dispose() announces no state, so the log ends at `connecting`, although the current
        // state must read `disconnected` afterwards.
        QTest::newRow("dispose") << true << QList<State>{State::connecting};
    }

    void closingDuringHandshakeLeavesNothingOpen()
    {
        QFETCH(bool, dispose);
        QFETCH(QList<State>, expectedStates);
        ScriptedHandshakeServer server(ScriptedHandshakeServer::Answer::stall);
        RoomWsClient client(kClientId, WhiteboardRole::student, server.url("/ws/rooms/r1"), fastTiming());
        ClientLog log(client);
        const auto connected = start(client.connect());
        QTRY_COMPARE(server.handshakeRequests(), 1);
        // Shows that there is a connection to close; without it, the later count of 0 would prove
        // nothing.
        QCOMPARE(server.openConnections(), 1);

        if (dispose) {
            client.dispose();
        } else {
            const auto disconnected = start(client.disconnect());
            QTRY_VERIFY(*disconnected);
        }
        // The pending connect() has to complete both ways, even though its handshake is never
        // answered.
        QTRY_VERIFY(*connected);
        QTRY_COMPARE(server.openConnections(), 0);
        // Longer than the first delay of 20 ms, so a retry armed by the aborted attempt would
        // still add a state.
        QTest::qWait(100);
        QCOMPARE(log.states, expectedStates);
        QCOMPARE(client.currentState(), State::disconnected);
    }

    void closingOpenConnection_data()
    {
        QTest::addColumn<bool>("dispose");
        QTest::addColumn<QList<State>>("expectedStates");
        QTest::newRow("disconnect") << false << QList<State>{State::connecting, State::connected, State::disconnected};
        // As during the handshake, dispose() adds no entry, while disconnect() ends the log with
        // `disconnected`.
        QTest::newRow("dispose") << true << QList<State>{State::connecting, State::connected};
    }

    void closingOpenConnection()
    {
        QFETCH(bool, dispose);
        QFETCH(QList<State>, expectedStates);
        LoopbackWsServer server;
        RoomWsClient client(kClientId, WhiteboardRole::teacher, server.url("/ws/rooms/r1"), fastTiming());
        ClientLog log(client);
        start(client.connect());
        // Wait for the delivery, not only the state: dispose drops undelivered rounds.
        QTRY_COMPARE(log.states, (QList<State>{State::connecting, State::connected}));

        if (dispose) {
            client.dispose();
        } else {
            const auto disconnected = start(client.disconnect());
            QTRY_VERIFY(*disconnected);
        }
        QTRY_COMPARE(server.openConnections(), 0);
        // Both ways of closing must perform a regular close with the same code and reason; a
        // connection that was merely dropped would not deliver them.
        QCOMPARE(server.lastCloseCode(), QWebSocketProtocol::CloseCodeNormal);
        QCOMPARE(server.lastCloseReason(), QStringLiteral("client closed"));
        // Sent after the close: it must not reach a listener, and the client must not connect
        // again.
        server.sendText(QStringLiteral(R"({"type":"late"})"));
        QTest::qWait(100);
        QCOMPARE(log.states, expectedStates);
        QVERIFY(log.types.isEmpty());
        QCOMPARE(server.connectionCount(), 1);
    }

    // The owner may delete the client while its tasks still wait; they must
    // end without touching it and leave no connection behind.
    void destroyedWhileWaiting_data()
    {
        QTest::addColumn<bool>("duringHandshake");
        QTest::newRow("handshake pending") << true;
        QTest::newRow("disconnect waiting for the close") << false;
    }

    void destroyedWhileWaiting()
    {
        QFETCH(bool, duringHandshake);
        // Both servers exist in both rows, but only one gets a connection; this is why the check
        // at the end adds their open connections.
        ScriptedHandshakeServer stalling(ScriptedHandshakeServer::Answer::stall);
        LoopbackWsServer answering;
        const QString url = duringHandshake ? stalling.url("/ws/rooms/r1") : answering.url("/ws/rooms/r1");
        // Held by pointer so that the test can destroy the client in the middle of a task.
        auto client = std::make_unique<RoomWsClient>(kClientId, WhiteboardRole::student, url, fastTiming());
        const auto connected = start(client->connect());
        // Refers to the task that is suspended at the moment of deletion: connect() in one row,
        // replaced by disconnect() in the other.
        std::shared_ptr<bool> waiting = connected;
        if (duringHandshake) {
            QTRY_COMPARE(stalling.handshakeRequests(), 1);
        } else {
            QTRY_VERIFY(*connected);
            waiting = start(client->disconnect());
        }

        client.reset();
        // The suspended task must be resumed and run to its end after the client is gone; if it
        // stayed suspended, the flag would stay false.
        QTRY_VERIFY(*waiting);
        QTRY_COMPARE(stalling.openConnections() + answering.openConnections(), 0);
    }

    void disposeInsideListenerStopsQueuedMessages()
    {
        LoopbackWsServer server;
        RoomWsClient client(kClientId, WhiteboardRole::student, server.url("/ws/rooms/r1"), fastTiming());
        QStringList delivered;
        const auto subscription = client.messages().subscribe([&](const WsEnvelope &envelope) {
            delivered.append(envelope.type());
            // Called from within a delivery, so the client has to cope with being disposed while
            // it is still handing out a message.
            client.dispose();
        });
        start(client.connect());
        QTRY_COMPARE(client.currentState(), State::connected);

        // The two frames go out back to back, so the second may already have arrived while the
        // first is being delivered.
        server.sendText(QStringLiteral(R"({"type":"first"})"));
        server.sendText(QStringLiteral(R"({"type":"second"})"));
        // Reaching zero shows that dispose() closes the connection from inside a listener too.
        QTRY_COMPARE(server.openConnections(), 0);
        QTest::qWait(100);
        QCOMPARE(delivered, QStringList{QStringLiteral("first")});
    }

    // A frame passes when type is a string, payload is an object, null or absent, and ts is an
    // integer or absent. Anything else drops that one frame, and so does sending it as binary.
    void incomingFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("expectedType"); // empty: dropped
        QTest::addColumn<QByteArray>("expectedPayload");

        const QByteArray dropped;
        QTest::newRow("no payload") << QByteArray(R"({"type":"a"})") << false << "a" << QByteArray("{}");
        QTest::newRow("null payload") << QByteArray(R"({"type":"a","payload":null})") << false << "a"
                                      << QByteArray("{}");
        // The payload keeps its number texts and member order: 2.0 must not turn into 2, and the
        // null member stays. The envelope's own members may come in a different order, here with
        // ts first.
        QTest::newRow("object payload and integer ts kept as sent")
            << QByteArray(R"({"ts":1700000000000,"payload":{"k":[1,2.0,"中文"],"n":null},"type":"a"})") << false << "a"
            << QByteArray(R"({"k":[1,2.0,"中文"],"n":null})");
        QTest::newRow("array payload") << QByteArray(R"({"type":"a","payload":[]})") << false << "" << dropped;
        QTest::newRow("text payload") << QByteArray(R"({"type":"a","payload":"x"})") << false << "" << dropped;
        QTest::newRow("text ts") << QByteArray(R"({"type":"a","ts":"1"})") << false << "" << dropped;
        QTest::newRow("real ts") << QByteArray(R"({"type":"a","ts":1.5})") << false << "" << dropped;
        // A null ts does not count as absent, unlike a null payload.
        QTest::newRow("null ts") << QByteArray(R"({"type":"a","ts":null})") << false << "" << dropped;
        QTest::newRow("missing type") << QByteArray(R"({"payload":{}})") << false << "" << dropped;
        QTest::newRow("number type") << QByteArray(R"({"type":7})") << false << "" << dropped;
        QTest::newRow("not JSON") << QByteArray(R"({"type":"a")") << false << "" << dropped;
        QTest::newRow("array, not object") << QByteArray(R"([{"type":"a"}])") << false << "" << dropped;
        // The same bytes pass as a text frame in the first row, so only the kind of frame causes
        // the drop.
        QTest::newRow("binary frame") << QByteArray(R"({"type":"a"})") << true << "" << dropped;
    }

    void incomingFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, binary);
        QFETCH(QString, expectedType);
        QFETCH(QByteArray, expectedPayload);
        LoopbackWsServer server;
        RoomWsClient client(kClientId, WhiteboardRole::student, server.url("/ws/rooms/r1"), fastTiming());
        ClientLog log(client);
        start(client.connect());
        QTRY_COMPARE(client.currentState(), State::connected);

        if (binary)
            server.sendBinary(frame);
        else
            server.sendText(QString::fromUtf8(frame));
        // Frames arrive in order: once the marker is in, the frame above was handled.
        server.sendText(QStringLiteral(R"({"type":"marker"})"));
        QTRY_VERIFY(log.types.contains(QStringLiteral("marker")));

        // A dropped frame leaves the marker alone in the log; an accepted one comes before it. The
        // marker has no payload and therefore shows up as {}.
        QStringList expectedTypes{QStringLiteral("marker")};
        QList<QByteArray> expectedPayloads{QByteArray("{}")};
        if (!expectedType.isEmpty()) {
            expectedTypes.prepend(expectedType);
            expectedPayloads.prepend(expectedPayload);
        }
        QCOMPARE(log.types, expectedTypes);
        QCOMPARE(log.payloads, expectedPayloads);
        // A rejected frame costs neither the state nor the connection: there is no reconnect entry
        // and still only one connection.
        QCOMPARE(log.states, (QList<State>{State::connecting, State::connected}));
        QCOMPARE(server.connectionCount(), 1);
    }

    void sentEnvelopeIsTypePayloadTsInOrder_data()
    {
        QTest::addColumn<QByteArray>("payload"); // empty: a null payload
        QTest::addColumn<QByteArray>("expectedPayload");
        // Quotes and backslashes are escaped; other text stays UTF-8.
        const QByteArray object("{\"page\":0,\"elements\":[{\"x\":1.5,\"t\":\"中\\\"文\\\\\"}],\"z\":null}");
        // Input and expected text are the same, so member order, the number 1.5 and the null
        // member must all go out as they came in.
        QTest::newRow("object payload") << object << object;
        QTest::newRow("null payload is an empty object") << QByteArray() << QByteArray("{}");
    }

    void sentEnvelopeIsTypePayloadTsInOrder()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, expectedPayload);
        LoopbackWsServer server;
        RoomWsClient client(kClientId, WhiteboardRole::teacher, server.url("/ws/rooms/r1"), fastTiming());
        start(client.connect());
        QTRY_COMPARE(client.currentState(), State::connected);

        // The two clock readings enclose send(), so the ts it writes must lie between them, both
        // ends included.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // An empty column selects the null Value, because objectFrom() needs the text of an
        // object.
        client.send(QStringLiteral("wb_snapshot"), payload.isEmpty() ? json::Value() : objectFrom(payload));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QTRY_COMPARE(server.receivedTexts().size(), 1);

        // The pattern is anchored at both ends, so no further member may appear. The payload group
        // is greedy but has to leave the final ,"ts":digits} to the rest, so commas and braces
        // inside the payload end up in the group.
        static const QRegularExpression shape(QStringLiteral(R"(^\{"type":"wb_snapshot","payload":(.*),"ts":(\d+)\}$)"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const auto match = shape.match(server.receivedTexts().constFirst());
        QVERIFY2(match.hasMatch(), qPrintable(server.receivedTexts().constFirst()));
        // Compared as UTF-8 bytes, so a needless escape of the Chinese text would fail as well.
        QCOMPARE(match.captured(1).toUtf8(), expectedPayload);
        const qint64 ts = match.captured(2).toLongLong();
        QVERIFY(ts >= before && ts <= after);
    }

    void heartbeatsWhileConnected()
    {
        LoopbackWsServer server;
        RoomWsClient::Timing timing = fastTiming();
        // Short enough for several beats to fall within the waiting time of the test.
        timing.heartbeatInterval = 50ms;
        RoomWsClient client(kClientId, WhiteboardRole::student, server.url("/ws/rooms/r1"), timing);
        start(client.connect());

        // Two texts are awaited because a single one could be a message sent once on connecting;
        // the second shows that it repeats.
        QTRY_VERIFY(server.receivedTexts().size() >= 2);
        static const QRegularExpression heartbeat(
            QStringLiteral(R"(^\{"type":"heartbeat","payload":\{\},"ts":\d+\}$)"));
        // Every text received so far has to be a heartbeat, so the client sends nothing else
        // unasked.
        for (const QString &text : server.receivedTexts())
            QVERIFY2(heartbeat.match(text).hasMatch(), qPrintable(text));
    }
};

// Supplies the QCoreApplication that sockets and timers need; no GUI is involved.
QTEST_GUILESS_MAIN(TestRoomWsClient)
#include "test_room_ws_client.moc"
