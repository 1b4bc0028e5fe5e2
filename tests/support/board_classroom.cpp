/*
 * Sets up a room through the server's HTTP API and hands out what tests need to join its boards.
 * open() has to come first, since it fills in the roomId and studentId that later requests put
 * into their URLs. Board options are fetched from the token route at each call and feed the
 * engine, the image download and firstJoinTarget(), which spoils one part of them for the failures
 * that addFirstJoinRows() lists.
 */
#include "support/board_classroom.h"

#include "wire/records/agora_whiteboard_token.h"

#include <QTcpServer>
#include <QTest>

bool BoardClassroom::open()
{
    if (!server.start())
        return false;
    const json::ObjectReader created(m_parser.parseObject(m_http.post(api(QStringLiteral("/rooms")), "{}").body));
    roomId = created.requiredText("room_id");
    // The student's join is posted only after the teacher's channel has delivered room_joined, so
    // tests start with the teacher already connected.
    if (!m_teacherChannel.open(server.origin(), created.requiredText("ws_url"), teacherId, QStringLiteral("teacher"))
        || !m_teacherChannel.next(QStringLiteral("room_joined")))
        return false;
    const HttpAnswer joined = m_http.post(
        api(QStringLiteral("/rooms/") + created.requiredText("code") + QStringLiteral("/join")),
        R"({"role":"student","display_name":"学生"})");
    studentId = json::ObjectReader(m_parser.parseObject(joined.body)).requiredText("client_id");
    return joined.status == 200;
}

FastRoomOptions BoardClassroom::lectureBoardFor(const QString &clientId)
{
    return boardFor(clientId, QStringLiteral("scope=shared"));
}

FastRoomOptions BoardClassroom::answerBoardFor(const QString &clientId)
{
    // The query names the student whose board it is, while clientId says who asks: for a
    // patrolling teacher the two differ.
    return boardFor(clientId, QStringLiteral("scope=student_answer&student_client_id=") + studentId);
}

FastRoomOptions BoardClassroom::boardFor(const QString &clientId, const QString &query)
{
    const HttpAnswer answer = m_http.send(
        "GET", api(QStringLiteral("/rooms/") + roomId + QStringLiteral("/agora/whiteboard/token?") + query),
        QByteArray(), {{"X-Client-Id", clientId.toUtf8()}});
    return AgoraWhiteboardToken::fromJson(m_parser.parseObject(answer.body)).toFastRoomOptions(std::nullopt);
}

FastRoomController::Timing BoardClassroom::quickTiming()
{
    // Only the first reconnect delay is shortened, to 50 ms; the other timings keep their
    // defaults.
    FastRoomController::Timing timing;
    timing.socket.firstReconnectDelay = std::chrono::milliseconds(50);
    return timing;
}

std::unique_ptr<FastRoomController> BoardClassroom::join(const QString &clientId)
{
    return std::make_unique<FastRoomController>(lectureBoardFor(clientId), server.origin(), quickTiming());
}

bool BoardClassroom::setCollaboration(bool enabled)
{
    return m_http
               .send("PATCH", api(QStringLiteral("/rooms/") + roomId + QStringLiteral("/whiteboard/collaboration")),
                     enabled ? R"({"enabled":true})" : R"({"enabled":false})", {{"X-Client-Id", teacherId.toUtf8()}})
               .status
        == 200;
}

HttpAnswer BoardClassroom::downloadImage(const FastRoomOptions &member, const QString &imageId)
{
    // The board's own credentials identify the reader here, not the X-Client-Id header used by the
    // other requests.
    return m_http.send("GET", api(QStringLiteral("/whiteboard/images/") + imageId), QByteArray(),
                       {{"X-Whiteboard-Room", member.roomUuid.toUtf8()},
                        {"X-Whiteboard-Uid", member.uid.toUtf8()},
                        {"Authorization", "Bearer " + member.roomToken.toUtf8()}});
}

BoardClassroom::JoinTarget BoardClassroom::firstJoinTarget(const QString &failure)
{
    JoinTarget target{lectureBoardFor(teacherId), server.origin()};
    // Any other text, the empty one included, leaves the target able to join. A bad token keeps
    // the live origin, so the refusal comes from the server and not from a failed connection.
    if (failure == QLatin1String("dead origin"))
        target.origin = deadOrigin();
    else if (failure == QLatin1String("bad token"))
        target.options.roomToken += QStringLiteral("x");
    return target;
}

QString BoardClassroom::deadOrigin()
{
    // Listening without a port number lets the system pick a free one. The probe closes on return,
    // so nothing listens there afterwards, but nothing reserves the port either. If listening
    // fails, the origin is empty.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

void BoardClassroom::addFirstJoinRows()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("phase");
    QTest::newRow("joined") << QString() << QStringLiteral("connected");
    QTest::newRow("server not listening") << QStringLiteral("dead origin") << QStringLiteral("reconnecting");
    QTest::newRow("token refused") << QStringLiteral("bad token") << QStringLiteral("disconnected");
}
