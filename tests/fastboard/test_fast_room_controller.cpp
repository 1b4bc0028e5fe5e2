// The room engine against the board room service of a real sorvaly-server.

#include "channel_client.h"
#include "http_client.h"
#include "support/test_server.h"

#include "fastboard/fast_room_controller.h"
#include "wire/json/json_read.h"
#include "wire/records/agora_whiteboard_token.h"

#include <QTest>
#include <QUuid>

#include <memory>

namespace {

constexpr int kWait = 20000;

// A classroom room with its teacher on the room channel and one student.
class Classroom
{
public:
    bool open()
    {
        if (!server.start())
            return false;
        const json::ObjectReader created(m_parser.parseObject(m_http.post(api("/rooms"), "{}").body));
        roomId = created.requiredText("room_id");
        if (!m_teacherChannel.open(server.origin(), created.requiredText("ws_url"), teacherId,
                                   QStringLiteral("teacher"))
            || !m_teacherChannel.next(QStringLiteral("room_joined")))
            return false;
        const HttpAnswer joined = m_http.post(api("/rooms/") + created.requiredText("code") + QStringLiteral("/join"),
                                              R"({"role":"student","display_name":"学生"})");
        studentId = json::ObjectReader(m_parser.parseObject(joined.body)).requiredText("client_id");
        return joined.status == 200;
    }

    // The lecture board's room options for a member, as the token service issues them now.
    FastRoomOptions lectureBoardFor(const QString &clientId)
    {
        const HttpAnswer answer = m_http.send(
            "GET", api("/rooms/") + roomId + QStringLiteral("/agora/whiteboard/token?scope=shared"), QByteArray(),
            {{"X-Client-Id", clientId.toUtf8()}});
        return AgoraWhiteboardToken::fromJson(m_parser.parseObject(answer.body)).toFastRoomOptions(std::nullopt);
    }

    std::unique_ptr<FastRoomController> join(const QString &clientId)
    {
        FastRoomController::Timing timing;
        timing.socket.firstReconnectDelay = std::chrono::milliseconds(50);
        return std::make_unique<FastRoomController>(lectureBoardFor(clientId), server.origin(), timing);
    }

    TestServer server;
    QString roomId;
    QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString studentId;

private:
    QString api(const char *path) const { return api(QLatin1String(path)); }
    QString api(const QString &path) const { return server.apiBaseUrl() + path; }

    HttpClient m_http;
    json::DocumentParser m_parser;
    ChannelClient m_teacherChannel;
};

void drawStroke(FastRoomController &board, QPointF from)
{
    board.pointerBegin(from);
    for (int i = 1; i <= 5; ++i)
        board.pointerMove(from + QPointF(i * 4.0, i * 3.0));
    board.pointerEnd();
}

qsizetype elementCount(const FastRoomController &board)
{
    return qsizetype(board.scene().elements(board.pageIndex()).size());
}

} // namespace

class TestFastRoomController : public QObject
{
    Q_OBJECT

private slots:
    void teacherStrokeReachesTheStudentLiveFirst()
    {
        Classroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        const auto student = room.join(room.studentId);
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("connected"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(student->phase(), QStringLiteral("connected"), kWait);
        QVERIFY(teacher->isWritable());
        QVERIFY(!student->isWritable());

        // The stroke in progress reaches the student before it is finished.
        teacher->pointerBegin(QPointF(0, 0));
        for (int i = 1; i <= 5; ++i)
            teacher->pointerMove(QPointF(i * 4.0, i * 3.0));
        QTRY_COMPARE_WITH_TIMEOUT(student->remoteLive().strokes().size(), 1, kWait);
        QCOMPARE(elementCount(*student), 0);
        teacher->pointerEnd();
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(student->remoteLive().strokes().isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty(), kWait);
        QCOMPARE(elementCount(*teacher), 1);

        // A read-only member's input changes nothing and sends nothing.
        drawStroke(*student, QPointF(50, 50));
        QCOMPARE(elementCount(*student), 1);
        QVERIFY(student->scene().pendingOps().empty());
        QVERIFY(!student->canUndo());
    }

    // Drawn while the server is down: the stroke stays on the writer's board
    // and reaches every member once the server is back, exactly once.
    void strokeDrawnWhileTheServerIsDownArrivesOnce()
    {
        Classroom room;
        QVERIFY(room.open());
        const auto teacher = room.join(room.teacherId);
        const auto student = room.join(room.studentId);
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("connected"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(student->phase(), QStringLiteral("connected"), kWait);
        drawStroke(*teacher, QPointF(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 1, kWait);

        room.server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("reconnecting"), kWait);
        drawStroke(*teacher, QPointF(100, 0));
        QCOMPARE(elementCount(*teacher), 2);
        QVERIFY(room.server.restart());
        QTRY_COMPARE_WITH_TIMEOUT(teacher->phase(), QStringLiteral("connected"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(teacher->scene().pendingOps().empty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(elementCount(*student), 2, kWait);
        QCOMPARE(elementCount(*teacher), 2);

        // A member joining now sees the two strokes, once each.
        const auto late = room.join(room.studentId);
        QTRY_COMPARE_WITH_TIMEOUT(late->phase(), QStringLiteral("connected"), kWait);
        QCOMPARE(elementCount(*late), 2);
    }
};

QTEST_GUILESS_MAIN(TestFastRoomController)
#include "test_fast_room_controller.moc"
