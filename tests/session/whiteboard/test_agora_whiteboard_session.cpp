/*
 * Checks how the session fetches, caches and reports whiteboard tokens, using a real REST client
 * against a server that holds its answers. A typical test starts a token task, waits until the
 * request has arrived, looks at the loading state, then answers and awaits the task. Holding the
 * answers lets a test choose which of two requests finishes first, or end the session in between.
 * The count of the changed signal is checked along the way: one when a request starts, and one
 * when its outcome is taken over.
 */
#include "held_http_server.h"
#include "support/await_task.h"

#include "core/network/api_client.h"
#include "session/whiteboard/agora_whiteboard_session.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Lets QTest store an optional string in a data column and fetch it again.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kTeacher = u"teacher-1"_s;
const QString kRoom = u"room-1"_s;
const QString kIncompleteToken = u"Token 字段不完整，请检查服务端声网配置"_s;

// A token of the board's room, told apart by its room token; `roomToken`
// empty makes it incomplete.
QByteArray tokenJson(const QString &roomToken)
{
    // The room token is inserted without JSON escaping, so it must not contain quotes or
    // backslashes.
    return uR"({"app_identifier":"app-1","uuid":"wb-room","room_token":"%1","uid":"member-1","writable":true})"_s
        .arg(roomToken)
        .toUtf8();
}

QByteArray errorJson(const QString &message)
{
    return uR"({"error":{"code":"FORBIDDEN","message":"%1"}})"_s.arg(message).toUtf8();
}

// The room token of a result, or "none".
QString roomTokenOf(const AgoraWhiteboardTokenPtr &token)
{
    // A null token gives "none", while a token whose room token is empty gives an empty string.
    // The tests rely on this difference to tell a missing token from an incomplete one.
    return token ? token->roomToken : u"none"_s;
}

} // namespace

class TestAgoraWhiteboardSession : public QObject
{
    Q_OBJECT

private:
    bool requestsArrive(qsizetype count)
    {
        // Waiting runs the event loop, which client and server in this process need to make
        // progress. The count must match exactly, so an unexpected extra request makes the wait
        // fail.
        return QTest::qWaitFor([&] { return m_server->requestCount() == count; });
    }

    // What the REST client itself reports for this answer: the text a failed
    // request must leave as the board's error.
    QString clientFailureText(int status, const QByteArray &body)
    {
        // The call goes straight to the client, so the session under test neither sees it nor
        // emits anything. It does use up one request number on the server.
        auto request = m_api->fetchAgoraWhiteboardToken(kTeacher, kRoom, AgoraWhiteboardScope::shared);
        // The server records a request only when the event loop runs, so at this point the count
        // is still the number the new request will get.
        const qsizetype index = m_server->requestCount();
        if (!requestsArrive(index + 1))
            return u"<no request>"_s;
        m_server->answer(index, body, status);
        try {
            awaitTask(std::move(request));
        } catch (const ApiException &error) {
            return error.message();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return u"<no failure>"_s;
    }

    std::unique_ptr<HeldHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<AgoraWhiteboardSession> m_session;

private slots:
    void init()
    {
        m_server = std::make_unique<HeldHttpServer>();
        // Listening comes first because the port, which is part of the base URL, is unknown until
        // then.
        QVERIFY(m_server->listen());
        m_api = std::make_unique<ApiClient>(m_server->baseUrl());
        m_session = std::make_unique<AgoraWhiteboardSession>(*m_api, kTeacher, kRoom);
    }

    void cleanup()
    {
        // The session is built on the client and the client on the server's address, so they are
        // taken down in the reverse order of init(). A session already reset by a test is no
        // problem here.
        m_session.reset();
        m_api.reset();
        m_server.reset();
    }

    void fetchesOnceThenServesTheCacheSilently()
    {
        QSignalSpy changed(m_session.get(), &AgoraWhiteboardSession::changed);
        auto task = m_session->ensureToken(AgoraWhiteboardScope::shared);
        QVERIFY(requestsArrive(1));
        QCOMPARE(m_server->query(0), u"scope=shared"_s);
        QVERIFY(m_session->isLoadingFor(AgoraWhiteboardScope::shared));
        // The start of the request is the first change; the arrival of the token below is the
        // second.
        QCOMPARE(changed.count(), 1);

        m_server->answer(0, tokenJson(u"t1"_s));
        const auto token = awaitTask(std::move(task));
        QCOMPARE(roomTokenOf(token), u"t1"_s);
        QCOMPARE(roomTokenOf(m_session->tokenFor(AgoraWhiteboardScope::shared)), u"t1"_s);
        QVERIFY(!m_session->isLoadingFor(AgoraWhiteboardScope::shared));
        QCOMPARE(m_session->errorFor(AgoraWhiteboardScope::shared), std::nullopt);
        QCOMPARE(changed.count(), 2);

        const auto cached = awaitTask(m_session->ensureToken(AgoraWhiteboardScope::shared));
        // This compares pointers: the cache hands out the same token object, with no new request
        // and no signal.
        QCOMPARE(cached, token);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(changed.count(), 2);

        // A refresh that brings the same values is still another token, which
        // is how a view knows to join again.
        auto refresh = m_session->refreshToken(AgoraWhiteboardScope::shared);
        QVERIFY(requestsArrive(2));
        m_server->answer(1, tokenJson(u"t1"_s));
        const auto refreshed = awaitTask(std::move(refresh));
        QCOMPARE(*refreshed, *token);
        // The values are equal but the objects are not. Returning the old object for equal values
        // would hide the refresh from a view that compares pointers.
        QVERIFY(refreshed != token);
        QCOMPARE(m_session->tokenFor(AgoraWhiteboardScope::shared), refreshed);
    }

    void failureBecomesTheBoardsError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Empty: the text the REST client reports for this answer.
        QTest::addColumn<QString>("expectedError");

        QTest::newRow("server error message")
            << 403 << errorJson(u"只能获取自己的答题板"_s) << u"只能获取自己的答题板"_s;
        // An empty expected text means that the test first asks the REST client what it reports
        // for the same answer.
        QTest::newRow("refused without error object") << 500 << QByteArray("{}") << QString();
        // The HTTP request succeeds here, but a token with an empty or missing field is still
        // treated as a failure of the board.
        QTest::newRow("incomplete token") << 200 << tokenJson(QString()) << kIncompleteToken;
        QTest::newRow("token without uid")
            << 200 << QByteArray(R"({"app_identifier":"a","uuid":"u","room_token":"t"})") << kIncompleteToken;
        QTest::newRow("field of the wrong kind") << 200 << QByteArray(R"({"uuid":5})") << QString();
        QTest::newRow("body not an object") << 200 << QByteArray("[]") << QString();
    }

    void failureBecomesTheBoardsError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expectedError);
        // The expected text comes from the client itself, so the test does not repeat its wording.
        // It only requires that the session passes the text on unchanged.
        if (expectedError.isEmpty())
            expectedError = clientFailureText(status, body);

        QSignalSpy changed(m_session.get(), &AgoraWhiteboardSession::changed);
        auto task = m_session->ensureToken(AgoraWhiteboardScope::shared);
        // The index is 1 if the client was asked beforehand and 0 otherwise, so it cannot be a
        // constant.
        const qsizetype index = m_server->requestCount();
        QVERIFY(requestsArrive(index + 1));
        m_server->answer(index, body, status);

        // The task does not throw on failure: the caller gets a null token, and the reason is
        // found in errorFor().
        QCOMPARE(roomTokenOf(awaitTask(std::move(task))), u"none"_s);
        QCOMPARE(m_session->errorFor(AgoraWhiteboardScope::shared), std::optional<QString>(expectedError));
        QCOMPARE(roomTokenOf(m_session->tokenFor(AgoraWhiteboardScope::shared)), u"none"_s);
        QVERIFY(!m_session->isLoadingFor(AgoraWhiteboardScope::shared));
        QCOMPARE(changed.count(), 2);
    }

    void onlyTheLatestRequestDecides_data()
    {
        QTest::addColumn<bool>("olderAnswersFirst");
        QTest::addColumn<int>("olderStatus");
        QTest::addColumn<QByteArray>("olderBody");
        QTest::addColumn<QString>("olderCallerGets");

        QTest::newRow("older answers last") << false << 200 << tokenJson(u"old"_s) << u"old"_s;
        QTest::newRow("older answers first") << true << 200 << tokenJson(u"old"_s) << u"old"_s;
        // The older request's failure arrives after the newer token and must neither replace that
        // token nor leave an error.
        QTest::newRow("older fails last") << false << 403 << errorJson(u"拒绝"_s) << u"none"_s;
        // The caller gets what it fetched, incomplete or not; the board does not keep it.
        QTest::newRow("older incomplete first") << true << 200 << tokenJson(QString()) << QString();
    }

    void onlyTheLatestRequestDecides()
    {
        QFETCH(bool, olderAnswersFirst);
        QFETCH(int, olderStatus);
        QFETCH(QByteArray, olderBody);
        QFETCH(QString, olderCallerGets);
        const auto shared = AgoraWhiteboardScope::shared;

        QSignalSpy changed(m_session.get(), &AgoraWhiteboardSession::changed);
        auto older = m_session->ensureToken(shared);
        QVERIFY(requestsArrive(1));
        // While nothing is cached yet, a second call does not join the running request but sends
        // its own, which from then on decides the board's state.
        auto newer = m_session->ensureToken(shared);
        QVERIFY(requestsArrive(2));
        // Both starts are announced, although the board was already loading at the second one.
        QCOMPARE(changed.count(), 2);

        AgoraWhiteboardTokenPtr olderResult;
        AgoraWhiteboardTokenPtr newerResult;
        if (olderAnswersFirst) {
            m_server->answer(0, olderBody, olderStatus);
            // The older caller gets its result, but the board's state stays untouched and no
            // signal is emitted.
            olderResult = awaitTask(std::move(older));
            // The newer request is still running: its board stays loading and empty.
            QVERIFY(m_session->isLoadingFor(shared));
            QCOMPARE(roomTokenOf(m_session->tokenFor(shared)), u"none"_s);
            QCOMPARE(m_session->errorFor(shared), std::nullopt);
            QCOMPARE(changed.count(), 2);
            m_server->answer(1, tokenJson(u"new"_s));
            newerResult = awaitTask(std::move(newer));
        } else {
            m_server->answer(1, tokenJson(u"new"_s));
            newerResult = awaitTask(std::move(newer));
            // The newer answer ends the loading and gives the third and last change. The older
            // answer that follows must not raise the count.
            QCOMPARE(changed.count(), 3);
            m_server->answer(0, olderBody, olderStatus);
            olderResult = awaitTask(std::move(older));
        }

        // The expected text is empty for the incomplete token: its caller still gets the object
        // itself, not null.
        QCOMPARE(roomTokenOf(olderResult), olderCallerGets);
        QCOMPARE(roomTokenOf(newerResult), u"new"_s);
        QCOMPARE(roomTokenOf(m_session->tokenFor(shared)), u"new"_s);
        QCOMPARE(m_session->errorFor(shared), std::nullopt);
        QVERIFY(!m_session->isLoadingFor(shared));
        QCOMPARE(changed.count(), 3);
    }

    void forcedRefreshKeepsTheOldTokenWhileLoading_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expectedToken");
        QTest::addColumn<std::optional<QString>>("expectedError");

        QTest::newRow("new token") << 200 << tokenJson(u"t2"_s) << u"t2"_s << std::optional<QString>();
        // After a failed refresh the old token is not kept as a fallback; the board ends up with
        // the error alone.
        QTest::newRow("failed refresh drops the token")
            << 503 << errorJson(u"白板服务暂不可用"_s) << u"none"_s << std::optional<QString>(u"白板服务暂不可用"_s);
    }

    void forcedRefreshKeepsTheOldTokenWhileLoading()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expectedToken);
        QFETCH(std::optional<QString>, expectedError);
        const auto shared = AgoraWhiteboardScope::shared;

        auto first = m_session->ensureToken(shared);
        QVERIFY(requestsArrive(1));
        m_server->answer(0, tokenJson(u"t1"_s));
        QCOMPARE(roomTokenOf(awaitTask(std::move(first))), u"t1"_s);

        // The spy starts after the first fetch, so it counts just the two changes of the refresh.
        QSignalSpy changed(m_session.get(), &AgoraWhiteboardSession::changed);
        auto refresh = m_session->refreshToken(shared);
        QVERIFY(requestsArrive(2));
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_session->isLoadingFor(shared));
        // The old token stays available while the refresh runs, so a view need not go blank in the
        // meantime.
        QCOMPARE(roomTokenOf(m_session->tokenFor(shared)), u"t1"_s);

        m_server->answer(1, body, status);
        QCOMPARE(roomTokenOf(awaitTask(std::move(refresh))), expectedToken);
        QCOMPARE(roomTokenOf(m_session->tokenFor(shared)), expectedToken);
        QCOMPARE(m_session->errorFor(shared), expectedError);
        QVERIFY(!m_session->isLoadingFor(shared));
        QCOMPARE(changed.count(), 2);
    }

    void answerBoardsAreIndependent()
    {
        const auto answer = AgoraWhiteboardScope::studentAnswer;
        // The key joins scope and student id with a colon, and the colon stays even without a
        // student. Each student's answer board thus has an entry of its own.
        QCOMPARE(AgoraWhiteboardSession::cacheKeyFor(AgoraWhiteboardScope::shared), u"shared:"_s);
        QCOMPARE(AgoraWhiteboardSession::cacheKeyFor(answer, u"s-a"_s), u"student_answer:s-a"_s);

        auto boardA = m_session->ensureToken(answer, u"s-a"_s);
        QVERIFY(requestsArrive(1));
        auto boardB = m_session->ensureToken(answer, u"s-b"_s);
        QVERIFY(requestsArrive(2));
        QCOMPARE(m_server->query(0), u"scope=student_answer&student_client_id=s-a"_s);
        QCOMPARE(m_server->query(1), u"scope=student_answer&student_client_id=s-b"_s);

        // Board B is answered first and fails, while A's request is still open. A must stay
        // loading and without an error, which shows that the state is kept per key.
        m_server->answer(1, errorJson(u"拒绝"_s), 403);
        QCOMPARE(roomTokenOf(awaitTask(std::move(boardB))), u"none"_s);
        QVERIFY(m_session->isLoadingFor(answer, u"s-a"_s));
        QCOMPARE(m_session->errorFor(answer, u"s-a"_s), std::nullopt);

        m_server->answer(0, tokenJson(u"ta"_s));
        QCOMPARE(roomTokenOf(awaitTask(std::move(boardA))), u"ta"_s);
        QCOMPARE(roomTokenOf(m_session->tokenFor(answer, u"s-a"_s)), u"ta"_s);
        // A's success must not clear B's error either, and the shared board, never requested,
        // stays empty and idle.
        QCOMPARE(m_session->errorFor(answer, u"s-b"_s), std::optional<QString>(u"拒绝"_s));
        QCOMPARE(roomTokenOf(m_session->tokenFor(answer, u"s-b"_s)), u"none"_s);
        QVERIFY(!m_session->isLoadingFor(answer, u"s-b"_s));
        QCOMPARE(roomTokenOf(m_session->tokenFor(AgoraWhiteboardScope::shared)), u"none"_s);
        QVERIFY(!m_session->isLoadingFor(AgoraWhiteboardScope::shared));
    }

    void endDuringARequest_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("disposed") << false;
        QTest::newRow("destroyed") << true;
    }

    void endDuringARequest()
    {
        QFETCH(bool, destroy);
        const auto shared = AgoraWhiteboardScope::shared;
        // The spy outlives the session in the destroyed case; its count can still be read after
        // the sender is gone.
        QSignalSpy changed(m_session.get(), &AgoraWhiteboardSession::changed);
        auto task = m_session->ensureToken(shared);
        QVERIFY(requestsArrive(1));
        if (destroy)
            m_session.reset();
        else
            m_session->dispose();

        // The answer arrives when the session is already disposed or destroyed. The task must
        // still complete and give its caller the token, without touching the session's state.
        m_server->answer(0, tokenJson(u"t1"_s));
        QCOMPARE(roomTokenOf(awaitTask(std::move(task))), u"t1"_s);
        // Only the start of the request was announced; its end must stay silent.
        QCOMPARE(changed.count(), 1);
        // The remaining checks call the session, which no longer exists in the destroyed case.
        if (destroy)
            return;

        // After dispose() the late token is not stored, a summary emits nothing, and ensureToken()
        // returns null at once. The request count of 1 shows that nothing more was sent.
        QCOMPARE(roomTokenOf(m_session->tokenFor(shared)), u"none"_s);
        m_session->applySummary(AgoraWhiteboardsSummary{});
        QCOMPARE(roomTokenOf(awaitTask(m_session->ensureToken(AgoraWhiteboardScope::studentAnswer, u"s-a"_s))),
                 u"none"_s);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void summaryNotifies()
    {
        QSignalSpy changed(m_session.get(), &AgoraWhiteboardSession::changed);
        // Even a default-constructed summary is announced, so the signal does not depend on the
        // summary having content.
        m_session->applySummary(AgoraWhiteboardsSummary{});
        QCOMPARE(changed.count(), 1);
    }
};

// The tests need an event loop for the network but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestAgoraWhiteboardSession)
#include "test_agora_whiteboard_session.moc"
