// The interactive board's host and surface against a real sorvaly-server:
// token loading and its failures, joining, time-outs, token refreshes and the
// controls a member gets.

#include "../../session/classroom/classroom_test_rig.h"
#include "support/await_task.h"
#include "support/file_dialog_answer.h"
#include "support/recording_http_server.h"
#include "support/test_images.h"
#include "support/widget_lookup.h"

#include "board_view/fast_room_controls.h"
#include "board_view/fast_room_view.h"
#include "core/network/api_client.h"
#include "features/whiteboard/agora_fastboard_host.h"
#include "features/whiteboard/agora_fastboard_toolbar.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "ui/notice.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Upper bound in milliseconds for waits that include joining a board. It is shorter than the 45
// second join time-out that Member::settings() uses by default, so a stuck join fails the wait
// before the time-out message could appear.
constexpr int kWait = 20000;
const auto kShared = AgoraWhiteboardScope::shared;
const auto kAnswer = AgoraWhiteboardScope::studentAnswer;

// Returns the text of the first boardMessage label that is not hidden within the host, or an empty
// string when there is none. The tests read the empty string as a board without a message.
QString boardMessage(const QWidget &host)
{
    for (const QLabel *label : host.findChildren<QLabel *>(u"boardMessage"_s)) {
        if (label->isVisibleTo(&host))
            return label->text();
    }
    return QString();
}

// The room controller may still be null, so it is checked first. A connected phase alone is not
// enough: an error that is still set counts as not connected.
bool isConnected(const AgoraFastboardHost &host)
{
    return host.roomController() && host.roomController()->phase() == u"connected"_s && !host.connectionError();
}

// One member of the room, connected, with its token session.
class Member
{
public:
    // Takes over the controller, which in turn provides the token session. Hosts made by host()
    // are given that session by reference, so they have to be destroyed before the Member; the
    // tests keep them as locals, which end before cleanup() runs.
    Member(std::unique_ptr<ClassroomSessionController> controller, QString origin)
        : m_controller(std::move(controller))
        , m_origin(std::move(origin))
    {
    }

    AgoraWhiteboardSession &session() { return *m_controller->boards().agoraSession(); }

    FastboardHostSettings settings(std::chrono::milliseconds joinTimeout = std::chrono::seconds(45)) const
    {
        FastboardHostSettings settings;
        settings.origin = m_origin;
        // The first reconnect comes after half a second, well inside the time that the tests allow
        // for a room to come back.
        settings.room.socket.firstReconnectDelay = std::chrono::milliseconds(500);
        settings.joinTimeout = joinTimeout;
        return settings;
    }

    // A shown host for the board.
    std::unique_ptr<AgoraFastboardHost> host(AgoraWhiteboardScope scope, const QString &student = {},
                                             std::optional<FastboardHostSettings> hostSettings = {})
    {
        // Without hostSettings the host gets settings() with its defaults. Tests pass their own
        // only to shorten the join time-out.
        auto host = std::make_unique<AgoraFastboardHost>(session(), scope, student, u"共享讲评"_s,
                                                         hostSettings.value_or(settings()));
        host->resize(900, 600);
        host->show();
        return host;
    }

private:
    std::unique_ptr<ClassroomSessionController> m_controller;
    QString m_origin;
};

} // namespace

class TestAgoraFastboardHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_rig = std::make_unique<ClassroomRig>(ClassroomRig::level(3, u"agora"_s));
        QVERIFY(m_rig->start());
    }

    void init()
    {
        ConnectedPair pair = m_rig->openTeacherAndStudent();
        m_teacherArgs = pair.teacherArgs;
        m_studentArgs = pair.studentArgs;
        QTRY_VERIFY_WITH_TIMEOUT(pair.teacher->boards().agoraSession() && pair.student->boards().agoraSession(), kWait);
        m_teacher = std::make_unique<Member>(std::move(pair.teacher), m_rig->server().origin());
        m_student = std::make_unique<Member>(std::move(pair.student), m_rig->server().origin());
    }

    void cleanup()
    {
        m_teacher.reset();
        m_student.reset();
    }

    void writableAndReadOnlyBoardsGetTheirControls()
    {
        const auto teacherHost = m_teacher->host(kShared);
        const auto studentHost = m_student->host(kShared);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacherHost), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*studentHost), kWait);

        // Both see the page indicator, undo and redo, and zoom over the room.
        for (const AgoraFastboardHost *host : {teacherHost.get(), studentHost.get()}) {
            QTRY_VERIFY_WITH_TIMEOUT(host->findChild<FastPageIndicator *>()
                                         && host->findChild<FastPageIndicator *>()->isVisibleTo(host),
                                     kWait);
            QVERIFY(host->findChild<FastUndoRedoView *>()->isVisibleTo(host));
            QVERIFY(host->findChild<FastZoomView *>()->isVisibleTo(host));
        }
        // Only the writable member has the toolbar and the writable set-up.
        QVERIFY(teacherHost->findChild<AgoraFastboardToolbar *>());
        QTRY_VERIFY_WITH_TIMEOUT(teacherHost->writableReady(), kWait);
        QCOMPARE(teacherHost->roomController()->appliance(), u"pencil"_s);
        QVERIFY(!studentHost->findChild<AgoraFastboardToolbar *>());
        QVERIFY(!studentHost->writableReady());
        QCOMPARE(studentHost->joinGeneration(), 1);
        QCOMPARE(studentHost->roomView()->viewId(), u"agora-shared--1"_s);
        // On the lecture board a student follows the teacher.
        QCOMPARE(studentHost->roomView()->followButton()->findChild<QToolButton *>()->text(), u"跟随老师"_s);

        // On a narrow board the controls move apart instead of covering each other.
        for (const int width : {260, 800}) {
            teacherHost->resize(width, 400);
            const QList<const QWidget *> controls{teacherHost->findChild<FastPageIndicator *>(),
                                                  teacherHost->findChild<FastUndoRedoView *>()->parentWidget(),
                                                  teacherHost->findChild<AgoraFastboardToolbar *>()};
            QTRY_VERIFY(controls.front()->geometry().right() < width);
            for (qsizetype i = 0; i < controls.size(); ++i) {
                for (qsizetype j = i + 1; j < controls.size(); ++j)
                    QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                             qPrintable(u"%1 wide"_s.arg(width)));
            }
        }
    }

    // The toolbar's image tool uploads the picked file for every member; a
    // failure is said as such, and a cancelled pick does nothing.
    void toolbarInsertsAPickedImageForEveryone()
    {
        const auto teacherHost = m_teacher->host(kShared);
        const auto studentHost = m_student->host(kShared);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*teacherHost) && isConnected(*studentHost), kWait);
        auto *toolbar = teacherHost->findChild<AgoraFastboardToolbar *>();
        QVERIFY(toolbar);
        QTemporaryDir files;
        const QString picture = files.filePath(u"picture.png"_s);
        const QString notAPicture = files.filePath(u"notes.png"_s);
        {
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pngWithText(64, 48));
            QFile text(notAPicture);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("no image here");
        }
        // Presses the tool and answers its dialog with the path (empty: cancel).
        const auto pick = [&](const QString &path) {
            toolButtonWithTip(toolbar, u"插入图片"_s)->click();
            QFileDialog *dialog = shownFileDialog(teacherHost.get());
            if (!dialog || dialog->windowTitle() != u"插入图片"_s)
                return false;
            answerFileDialog(dialog, path);
            return true;
        };
        const auto studentImages = [&] { return studentHost->roomController()->scene().elements(0).size(); };

        QVERIFY(pick(QString()));
        QVERIFY(pick(notAPicture));
        QTRY_VERIFY_WITH_TIMEOUT(Notice::current(toolbar), kWait);
        QVERIFY(Notice::current(toolbar)->text().startsWith(u"插入图片失败："_s));

        QVERIFY(pick(picture));
        QTRY_COMPARE_WITH_TIMEOUT(studentImages(), size_t(1), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(Notice::current(toolbar)->text(), u"已插入图片"_s, kWait);
        const auto &image = std::get<ImageShape>(studentHost->roomController()->scene().elements(0).front()->shape);
        QCOMPARE(image.rect, QRectF(-240, -180, 480, 360));
    }

    void tokenFailureOffersRetry()
    {
        // A student may not open another student's answer board.
        const auto host = m_student->host(kAnswer, u"someone-else"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!boardMessage(*host).isEmpty(), kWait);
        QCOMPARE(boardMessage(*host), *m_student->session().errorFor(kAnswer, u"someone-else"_s));
        // Without a token there is nothing to join, so no room view has been made.
        QVERIFY(!host->roomView());
        QPushButton *retry = buttonWithText(host.get(), u"重试"_s);
        QVERIFY(retry);
        retry->click();
        // The message could still be the one from the first try, so the wait also requires that
        // loading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            !boardMessage(*host).isEmpty() && !m_student->session().isLoadingFor(kAnswer, u"someone-else"_s), kWait);
        QVERIFY(buttonWithText(host.get(), u"重试"_s));
    }

    void incompleteTokenIsShownAsSuch()
    {
        RecordingHttpServer tokenService;
        QVERIFY(tokenService.listen());
        // The request succeeds and the answer is valid JSON, so this reaches the check for missing
        // fields and not the handling of a failed request.
        tokenService.answerWith(CannedResponse(R"({"app_identifier":"a","uuid":"u","room_token":"t"})"));
        // The client, the session and the host each use the one before, so they are declared in
        // this order and destroyed in reverse.
        ApiClient api(tokenService.baseUrl());
        AgoraWhiteboardSession session(api, u"c"_s, u"r"_s);
        AgoraFastboardHost host(session, kShared, QString(), u"共享讲评"_s, m_teacher->settings());
        host.show();
        QTRY_COMPARE_WITH_TIMEOUT(boardMessage(host), u"Token 字段不完整，请检查服务端声网配置"_s, kWait);
        QVERIFY(buttonWithText(&host, u"重试"_s));
    }

    void joinTimeoutOffersReconnectAndClearsWhenTheRoomConnects()
    {
        // The token is at hand, but the service is away while the room joins.
        QVERIFY(awaitTask(m_teacher->session().ensureToken(kShared)));
        // The rig is shared with the tests that follow, so the restart further down is also needed
        // to leave them a running server.
        m_rig->server().stop();
        const auto host = m_teacher->host(kShared, {}, m_teacher->settings(std::chrono::milliseconds(300)));
        QTRY_COMPARE_WITH_TIMEOUT(boardMessage(*host), u"白板入房超时，请检查网络后重试"_s, kWait);
        QVERIFY(buttonWithText(host.get(), u"重新连接"_s));
        // The room view exists but is hidden behind the error, which is what lets the same room go
        // on trying.
        QVERIFY(!host->roomView()->isVisibleTo(host.get()));

        // The room keeps trying and, once joined, the error goes by itself.
        QVERIFY(m_rig->server().restart());
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host), kWait);
        QVERIFY(host->roomView()->isVisibleTo(host.get()));
        QCOMPARE(boardMessage(*host), QString());
        // Still generation 1: the first join succeeded late, and no second one was started.
        QCOMPARE(host->joinGeneration(), 1);
    }

    void timeoutAfterConnectingDoesNothing()
    {
        const auto host = m_teacher->host(kShared, {}, m_teacher->settings(std::chrono::milliseconds(100)));
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host), kWait);
        // Three times the join time-out, so a timer that was still pending has had its chance to
        // fire.
        QTest::qWait(300);
        QVERIFY(isConnected(*host));
        QCOMPARE(host->joinGeneration(), 1);
    }

    void reconnectButtonJoinsWithAFreshToken()
    {
        // The classroom ends: the board room closes for good.
        const auto host = m_teacher->host(kShared);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host), kWait);
        ApiClient api(m_rig->server().apiBaseUrl());
        awaitTask(api.endRoom(m_teacherArgs->clientId(), m_teacherArgs->roomId()));
        QTRY_COMPARE_WITH_TIMEOUT(boardMessage(*host), u"白板连接失败：课堂已结束，白板已关闭"_s, kWait);
        QPushButton *reconnect = buttonWithText(host.get(), u"重新连接"_s);
        QVERIFY(reconnect);
        // The token service no longer issues tokens for an ended room.
        reconnect->click();
        // The button asks for a new token instead of reusing the old one. That request fails, so
        // the token is gone and the button for a failed token, 重试, appears.
        QTRY_VERIFY_WITH_TIMEOUT(!host->token() && buttonWithText(host.get(), u"重试"_s), kWait);
    }

    void tokenErrorRefreshesAndJoinsAgain()
    {
        const auto host = m_teacher->host(kShared);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host), kWait);
        const AgoraWhiteboardTokenPtr first = host->token();

        // Only a member's few newest tokens stay valid: enough newer ones void
        // the token the room holds, and its next join is refused for it.
        ApiClient api(m_rig->server().apiBaseUrl());
        // These requests bypass the member's session, so the host does not learn of the new tokens
        // and goes on holding the outdated one.
        for (int i = 0; i < 8; ++i)
            awaitTask(api.fetchAgoraWhiteboardToken(m_teacherArgs->clientId(), m_teacherArgs->roomId(), kShared, {}));
        host->roomController()->reconnect();

        // The generation rises from 1 to 2 without a button being pressed: the host fetched a
        // token and joined again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(host->joinGeneration() == 2 && isConnected(*host), kWait);
        QVERIFY(host->token() != first);
        QCOMPARE(host->roomView()->viewId(), u"agora-shared--2"_s);
        QCOMPARE(boardMessage(*host), QString());
    }

    void refreshWithEqualValuesStillJoinsAgain()
    {
        const auto host = m_student->host(kShared);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host), kWait);
        const FastRoomView *firstView = host->roomView();
        // Refreshed through the session, not through the host, which has to notice the new token
        // and rebuild its room view.
        const AgoraWhiteboardTokenPtr refreshed = awaitTask(m_student->session().refreshToken(kShared));
        QVERIFY(refreshed);
        QTRY_VERIFY_WITH_TIMEOUT(host->token() == refreshed && isConnected(*host), kWait);
        QCOMPARE(host->joinGeneration(), 2);
        QVERIFY(host->roomView() != firstView);
    }

    void switchingStudentsLoadsTheOtherBoard()
    {
        const ClassroomRouteArgs secondArgs = m_rig->joinStudent(*m_teacherArgs);
        const auto second = m_rig->open(secondArgs);
        const auto host = m_teacher->host(kAnswer, m_studentArgs->clientId());
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host), kWait);
        const QString firstRoom = host->token()->uuid;
        const int requestsBefore = host->joinGeneration();

        host->setBoard(kAnswer, secondArgs.clientId());
        QTRY_VERIFY_WITH_TIMEOUT(host->joinGeneration() > requestsBefore && isConnected(*host), kWait);
        QVERIFY(host->token()->uuid != firstRoom);
        QCOMPARE(host->roomView()->viewId(), u"agora-student_answer-"_s + secondArgs.clientId() + u"-2"_s);
        // The teacher patrolling an answer board follows its student.
        QCOMPARE(host->roomView()->followButton()->findChild<QToolButton *>()->text(), u"跟随学生"_s);
    }

    // A first join refused at once reports its error before the view hands
    // its controller over; the host still acts on it: a stale token is
    // refreshed and joined again, a closed room shows why.
    void firstJoinRefusedForGoodIsActedOn_data()
    {
        QTest::addColumn<bool>("roomEnded");
        QTest::addColumn<QString>("message");
        QTest::newRow("token voided") << false << QString();
        QTest::newRow("room ended") << true << u"白板连接失败：课堂已结束，白板已关闭"_s;
    }
    void firstJoinRefusedForGoodIsActedOn()
    {
        QFETCH(bool, roomEnded);
        QFETCH(QString, message);
        QVERIFY(awaitTask(m_teacher->session().ensureToken(kShared)));
        ApiClient api(m_rig->server().apiBaseUrl());
        if (roomEnded) {
            awaitTask(api.endRoom(m_teacherArgs->clientId(), m_teacherArgs->roomId()));
        } else {
            // Enough newer tokens void the one the session holds.
            for (int i = 0; i < 8; ++i)
                awaitTask(
                    api.fetchAgoraWhiteboardToken(m_teacherArgs->clientId(), m_teacherArgs->roomId(), kShared, {}));
        }
        const auto host = m_teacher->host(kShared);
        if (roomEnded) {
            QTRY_COMPARE_WITH_TIMEOUT(boardMessage(*host), message, kWait);
            QVERIFY(buttonWithText(host.get(), u"重新连接"_s));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(host->joinGeneration() == 2 && isConnected(*host), kWait);
        }
    }

    // The service away for longer than the room's back-off: the failure
    // screen shows instead of a dead board, a stroke finished meanwhile waits
    // in the room, and "重新连接" rejoins that same room, which sends it.
    void roomAwayShowsTheFailureAndRejoinsWithWhatWasDrawn()
    {
        FastboardHostSettings settings = m_teacher->settings();
        settings.room.socket.firstReconnectDelay = std::chrono::milliseconds(20);
        // Far off: only the button brings the room back in this test.
        settings.room.rejoin = {std::chrono::hours(1), std::chrono::milliseconds(0)};
        const auto host = m_teacher->host(kShared, {}, settings);
        const auto watcher = m_student->host(kShared);
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host) && isConnected(*watcher), kWait);

        m_rig->server().stop();
        QTRY_COMPARE_WITH_TIMEOUT(boardMessage(*host), u"白板连接失败：网络连接中断，正在自动重试"_s, kWait);
        QVERIFY(!host->roomView()->isVisibleTo(host.get()));
        FastRoomController &room = *host->roomController();
        room.pointerBegin({0, 0});
        room.pointerMove({30, 20});
        room.pointerEnd();

        QVERIFY(m_rig->server().restart());
        QPushButton *reconnect = buttonWithText(host.get(), u"重新连接"_s);
        QVERIFY(reconnect);
        reconnect->click();
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host), kWait);
        QCOMPARE(host->roomController(), &room);
        QCOMPARE(host->joinGeneration(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(watcher->roomController()->scene().elements(0).size(), std::size_t(1), kWait);
    }

    // Patrolling one student and at once another: the first student's token,
    // answered late, is dropped, and no room of the previous board is built
    // under the new one meanwhile: one join, of the board shown.
    void switchingAgainDropsTheLateTokenOfTheBoardLeft()
    {
        const ClassroomRouteArgs secondArgs = m_rig->joinStudent(*m_teacherArgs);
        const auto second = m_rig->open(secondArgs);
        const ClassroomRouteArgs thirdArgs = m_rig->joinStudent(*m_teacherArgs);
        const auto third = m_rig->open(thirdArgs);
        const auto host = m_teacher->host(kAnswer, m_studentArgs->clientId());
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host), kWait);

        host->setBoard(kAnswer, secondArgs.clientId());
        QVERIFY(!host->roomView());
        host->setBoard(kAnswer, thirdArgs.clientId());
        QVERIFY(!host->roomView());
        // The first request has been answered, and its token kept by the session.
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*host) && m_teacher->session().tokenFor(kAnswer, secondArgs.clientId()),
                                 kWait);
        QCOMPARE(host->token(), m_teacher->session().tokenFor(kAnswer, thirdArgs.clientId()));
        QCOMPARE(host->joinGeneration(), 2);
        QCOMPARE(host->roomView()->viewId(), u"agora-student_answer-"_s + thirdArgs.clientId() + u"-2"_s);
    }

    void surfaceShowsWhatTheStateCallsFor_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("useAgora");
        QTest::addColumn<bool>("withSession");
        // An empty text marks the row where the surface must build a board host instead of showing
        // a message.
        QTest::addColumn<QString>("expected");

        QTest::newRow("bootstrap pending, even with agora") << true << true << true << u"正在连接声网白板…"_s;
        QTest::newRow("agora without session")
            << false << true << false << u"请升级服务端至 v0.0.3 以使用声网互动白板"_s;
        QTest::newRow("no interactive whiteboard") << false << false << false << u"当前服务端未启用互动白板"_s;
        QTest::newRow("agora with session") << false << true << true << QString();
    }

    void surfaceShowsWhatTheStateCallsFor()
    {
        QFETCH(bool, pending);
        QFETCH(bool, useAgora);
        QFETCH(bool, withSession);
        QFETCH(QString, expected);

        ClassroomWhiteboardControllerViewModel model;
        model.pendingAgoraBootstrap = pending;
        model.useAgoraWhiteboard = useAgora;
        model.agoraSession = withSession ? &m_teacher->session() : nullptr;
        // Set for all rows, so the two rows that expect another message also show that this one
        // does not take precedence.
        model.whiteboardUnavailableMessage = u"当前服务端未启用互动白板"_s;
        ClassroomWhiteboardSurface surface(model, kShared, QString(), u"共享讲评"_s, m_teacher->settings());
        surface.resize(800, 500);
        surface.show();

        // Checked without waiting: the choice between board and message is already made when the
        // surface has been built and shown.
        QCOMPARE(surface.host() != nullptr, expected.isEmpty());
        if (!expected.isEmpty()) {
            QStringList texts;
            for (const QLabel *label : surface.findChildren<QLabel *>())
                texts << label->text();
            QVERIFY2(texts.contains(expected), qPrintable(texts.join(u" | "_s)));
            return;
        }
        // The same session again keeps the board, room and all.
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*surface.host()), kWait);
        AgoraFastboardHost *host = surface.host();
        const FastRoomView *view = host->roomView();
        // Setting an equal model must not rebuild anything, since a new host or room view would
        // mean joining the board again.
        surface.setViewModel(model);
        QCOMPARE(surface.host(), host);
        QCOMPARE(host->roomView(), view);
    }

private:
    // Created in initTestCase() and declared first, so it outlives the members that are connected
    // to its server.
    std::unique_ptr<ClassroomRig> m_rig;
    std::optional<ClassroomRouteArgs> m_teacherArgs;
    std::optional<ClassroomRouteArgs> m_studentArgs;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
};

QTEST_MAIN(TestAgoraFastboardHost)
#include "test_agora_fastboard_host.moc"
