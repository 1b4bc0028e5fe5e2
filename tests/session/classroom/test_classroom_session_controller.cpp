// The classroom controller against a real sorvaly-server: protocol levels,
// the teacher's commands and the events they cause, connection recovery.
#include "classroom_test_rig.h"

#include "core/network/api_exception.h"
#include "session/whiteboard/agora_whiteboard_session.h"
#include "session/whiteboard/whiteboard_session.h"
#include "support/await_task.h"
#include "support/recording_http_server.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The limit in milliseconds for each QTRY wait in these tests. The macros poll and go on as soon
// as the condition holds, so a passing run rarely comes near it, and only a failing one spends it
// in full.
constexpr int kWait = 10000;
// Both texts are compared character by character with what the boards report, so a change of
// wording in the controller has to be repeated here.
const QString kOutdatedMessage = QStringLiteral("请升级服务端至 v0.0.3 以使用声网互动白板");
const QString kWaitingMessage = QStringLiteral("正在等待房间白板配置…");

// Some item of the server's question bank.
QString anyItemId(ClassroomRig &rig)
{
    // A client of its own, so the search depends on no controller and can run before any room
    // exists.
    ApiClient api(rig.server().apiBaseUrl());
    const PaperItemsPage page = awaitTask(api.searchPaperItems(QString(), QStringLiteral("math")));
    // A bank without a match gives an empty string instead of reading the first element of an
    // empty list, so a caller can check the id before it opens a room.
    return page.items.isEmpty() ? QString() : page.items.first().id;
}

} // namespace

class TestClassroomSessionController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration and takes the rows for a slot from the
    // one with the same name and the suffix _data. Each test builds its own rig, so no rooms,
    // members or scores pass from one to the next.
    void protocolLevelDecidesFeatures_data();
    void protocolLevelDecidesFeatures();
    void eachRoleStartsWithItsBoards();
    void focusByCommandAndByEvent();
    void focusWithoutRequestBeforeLevelTwo();
    void collaborationByTeacherOnly();
    void collaborationRenewsLectureBoardToken();
    void questionsReachTheirAudience();
    void batchPushReachesTheSelection();
    void scoresAreReplacedByKey();
    void renameReachesTeacherAndMember();
    void exportGivesTheCsvFile();
    void bannerFollowsServerRestart();
    void endRoomEndsForEveryone();
    void startFailureIsCreateFailure();
};

void TestClassroomSessionController::protocolLevelDecidesFeatures_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("provider");
    // The level the lesson shows once the room has been joined. It is kept apart from the server's
    // version because the health answer alone does not always raise it.
    QTest::addColumn<int>("joinedVersion");
    QTest::addColumn<bool>("outdated");
    QTest::addColumn<bool>("agora");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("message");

    // The waiting text belongs to one row alone, level 3 without agora. In the three others the
    // boards give the upgrade text, also where the agora board is in use and nothing shows it.
    QTest::newRow("level 1") << 1 << "none" << 1 << true << false << false << kOutdatedMessage;
    QTest::newRow("level 2") << 2 << "agora" << 2 << true << false << false << kOutdatedMessage;
    QTest::newRow("level 3 without provider") << 3 << "none" << 3 << false << false << true << kWaitingMessage;
    QTest::newRow("level 3 with agora") << 3 << "agora" << 3 << false << true << true << kOutdatedMessage;
}

void TestClassroomSessionController::protocolLevelDecidesFeatures()
{
    QFETCH(int, version);
    QFETCH(QString, provider);
    QFETCH(int, joinedVersion);
    QFETCH(bool, outdated);
    QFETCH(bool, agora);
    QFETCH(bool, batch);
    QFETCH(QString, message);

    ClassroomRig rig(ClassroomRig::level(version, provider));
    QVERIFY(rig.start());
    const auto teacher = rig.open(rig.createRoom());

    QVERIFY(teacher->started());
    // Checked without waiting: the health answer decides it, and creating a controller includes
    // reading that answer.
    QCOMPARE(teacher->lesson().serverOutdated(), outdated);
    // For a level 2 server the health answer leaves the level at 1 and only the room_joined event
    // brings 2, so this value may still be on its way when the controller has started.
    QTRY_COMPARE_WITH_TIMEOUT(teacher->lesson().protocolVersion(), joinedVersion, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(teacher->boards().useAgoraWhiteboard(), agora, kWait);
    QCOMPARE(teacher->questions().supportsBatchQuestion(), batch);
    QCOMPARE(teacher->boards().agoraSession() != nullptr, agora);
    // The capability list comes from the server with the join, and this entry first appears at
    // level 3.
    QCOMPARE(teacher->lesson().capabilities().contains(QStringLiteral("latex_snapshot")), version >= 3);
    QCOMPARE(teacher->connectionState(), WsConnectionState::connected);
    // Pending means that the server is new enough but has no agora board to offer yet. Level 3
    // with "none" gives !false && !false, so true; level 2 fails on the first part and level 3
    // with "agora" on the second.
    QCOMPARE(teacher->boards().pendingAgoraBootstrap(), !outdated && !agora);
    QCOMPARE(teacher->boards().whiteboardUnavailableMessage(), message);

    // The view model repeats what the boards slice says, so both must agree. In the rows without
    // agora both session pointers are null.
    const ClassroomWhiteboardControllerViewModel model = teacher->boards().whiteboardViewModel();
    QCOMPARE(model.useAgoraWhiteboard, agora);
    QCOMPARE(model.agoraSession.data(), teacher->boards().agoraSession());
    QCOMPARE(model.whiteboardUnavailableMessage, message);
}

void TestClassroomSessionController::eachRoleStartsWithItsBoards()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    // Both controllers are connected to the same room. The args are returned beside them because
    // the client ids in them are the keys for members, boards and questions.
    const auto [teacherArgs, studentArgs, teacher, student] = rig.openTeacherAndStudent();

    // A student works on one answer board, its own, and so has a port and a session for it but no
    // cache.
    QVERIFY(student->boards().answerSyncPort());
    QVERIFY(student->boards().answerSession());
    QVERIFY(!student->boards().answerCache());
    // The teacher follows every student's board instead.
    QVERIFY(!teacher->boards().answerSyncPort());
    QVERIFY(!teacher->boards().answerSession());
    QVERIFY(teacher->boards().answerCache());
    // The names come from the server, so the student has to wait for them, its own included.
    QTRY_VERIFY_WITH_TIMEOUT(student->members().memberDisplayNames().contains(studentArgs.clientId()), kWait);
    // The student knows the names but gets no member list from them; that list is built for the
    // teacher.
    QVERIFY(student->members().memberList().isEmpty());
    // Two counts the teacher along with the student, while studentMembers leaves the teacher out
    // and therefore ends at one.
    QTRY_COMPARE_WITH_TIMEOUT(teacher->members().memberCount(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(teacher->members().studentMembers().size(), 1, kWait);
    // Reading the first element relies on the wait for a size of 1 just before.
    QCOMPARE(teacher->members().studentMembers().first().clientId, studentArgs.clientId());
    // The teacher's own entry comes first in the list and carries a fixed label in place of a
    // nickname.
    QCOMPARE(teacher->members().memberList().first().displayName, QStringLiteral("我（教师）"));
}

void TestClassroomSessionController::focusByCommandAndByEvent()
{
    ClassroomRig rig(ClassroomRig::level(2));
    QVERIFY(rig.start());
    const auto [teacherArgs, studentArgs, teacher, student] = rig.openTeacherAndStudent();
    // The focus command goes to the server only from level 2 on. Without this wait the lesson
    // could still be at level 1, and the call would change the local view without a request.
    QTRY_COMPARE_WITH_TIMEOUT(teacher->lesson().protocolVersion(), 2, kWait);

    awaitTask(teacher->members().focusStudent(studentArgs.clientId()));
    // No wait is needed after a command: by the time its task is done the slice already holds the
    // new focus, and the patrol view has moved with it.
    QCOMPARE(teacher->members().focusedStudentClientId(), std::optional(studentArgs.clientId()));
    QCOMPARE(teacher->members().patrolView(), TeacherPatrolView::student);
    // The focused student's page was loaded into the answer cache.
    QVERIFY(teacher->boards().answerCache()->knownStudentIds().contains(studentArgs.clientId()));

    // An empty focus means the shared board, so the one call resets both the student id and the
    // view.
    awaitTask(teacher->members().focusStudent(std::nullopt));
    QCOMPARE(teacher->members().patrolView(), TeacherPatrolView::shared);

    // The server's own focus event, caused by another client of the teacher's id.
    ApiClient other(rig.server().apiBaseUrl());
    // This request goes around the controller, which can learn of it only from the server's event.
    // That is why the checks after it wait, unlike those after the controller's own command.
    awaitTask(other.setFocusedStudent(teacherArgs.clientId(), teacherArgs.roomId(), studentArgs.clientId()));
    QTRY_COMPARE_WITH_TIMEOUT(teacher->members().patrolView(), TeacherPatrolView::student, kWait);
    awaitTask(other.setFocusedStudent(teacherArgs.clientId(), teacherArgs.roomId(), std::nullopt));
    QTRY_COMPARE_WITH_TIMEOUT(teacher->members().patrolView(), TeacherPatrolView::shared, kWait);
    QCOMPARE(teacher->members().focusedStudentClientId(), std::nullopt);

    // A rejoin keeps the server's focus.
    awaitTask(teacher->members().focusStudent(studentArgs.clientId()));
    // A second controller with the same args starts without a focus and takes it from the join.
    // The focus had been cleared above, so it is set again first.
    const auto rejoined = rig.open(teacherArgs);
    QTRY_COMPARE_WITH_TIMEOUT(rejoined->members().focusedStudentClientId(), std::optional(studentArgs.clientId()),
                              kWait);
}

void TestClassroomSessionController::focusWithoutRequestBeforeLevelTwo()
{
    // A level-1 server has no focus command: a request would fail.
    ClassroomRig rig(ClassroomRig::level(1));
    // Level 1 is also where the lesson starts, so there is no level change to wait for here.
    QVERIFY(rig.start());
    const auto teacher = rig.open(rig.createRoom());
    // The spy is attached after the room is open, so that signals from starting up are not in its
    // count.
    QSignalSpy changed(teacher.get(), &ClassroomSessionController::changed);

    // No member has this id. The task still ends without an exception, because the view is changed
    // locally and nobody checks the id.
    awaitTask(teacher->members().focusStudent(QStringLiteral("someone")));
    QCOMPARE(teacher->members().patrolView(), TeacherPatrolView::student);
    // The focused id and the patrol view change together under a single signal, so a listener does
    // not see one without the other.
    QCOMPARE(changed.size(), 1);
}

void TestClassroomSessionController::collaborationByTeacherOnly()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const auto [teacherArgs, studentArgs, teacher, student] = rig.openTeacherAndStudent();

    // Attached before the call, to show that the refused attempt does not even cause a redraw.
    QSignalSpy studentChanged(student.get(), &ClassroomSessionController::changed);
    // For a student the call is no error: the task completes, and neither the slice nor the signal
    // count moves.
    awaitTask(student->boards().setCollaboration(true));
    QCOMPARE(studentChanged.size(), 0);
    QVERIFY(!student->boards().collaborationEnabled());

    awaitTask(teacher->boards().setCollaboration(true));
    // The teacher's slice and its drawing session are both switched when the command returns; the
    // student follows later, through the room's event.
    QVERIFY(teacher->boards().collaborationEnabled());
    QVERIFY(teacher->boards().whiteboardSession()->collaborationEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(student->boards().collaborationEnabled(), kWait);
    // The right to draw follows the slice's flag, so it can be read directly once the wait above
    // has seen the flag.
    QVERIFY(student->boards().whiteboardSession()->canDrawOnBoard());

    // The way back is tested too, since a session that only ever gained the right would pass the
    // first half.
    awaitTask(teacher->boards().setCollaboration(false));
    QTRY_VERIFY_WITH_TIMEOUT(!student->boards().collaborationEnabled(), kWait);
    QVERIFY(!student->boards().whiteboardSession()->canDrawOnBoard());
}

void TestClassroomSessionController::collaborationRenewsLectureBoardToken()
{
    // Board tokens need the agora provider; without it agoraSession is null, and there would be
    // nothing to renew.
    ClassroomRig rig(ClassroomRig::level(3, QStringLiteral("agora")));
    QVERIFY(rig.start());
    const auto [teacherArgs, studentArgs, teacher, student] = rig.openTeacherAndStudent();
    // A plain pointer into the student's controller, so it is valid only as long as student is.
    AgoraWhiteboardSession *tokens = student->boards().agoraSession();
    QVERIFY(tokens);

    // Kept for the comparison below. With collaboration still off, the student may look at the
    // lecture board but not write on it.
    const auto readOnly = awaitTask(tokens->ensureToken(AgoraWhiteboardScope::shared));
    QVERIFY(readOnly && !readOnly->writable);
    awaitTask(teacher->boards().setCollaboration(true));
    // The room's event makes the student's session fetch the lecture board's token again.
    QTRY_VERIFY_WITH_TIMEOUT(tokens->tokenFor(AgoraWhiteboardScope::shared)->writable, kWait);
    // Compared only after the wait for writable. The different token text shows that a new token
    // was fetched and not just the flag turned over in the old one.
    QVERIFY(tokens->tokenFor(AgoraWhiteboardScope::shared)->roomToken != readOnly->roomToken);

    // The answer scope needs a client id to say whose board is meant, while the shared scope has
    // one board for the room.
    const auto own = awaitTask(tokens->ensureToken(AgoraWhiteboardScope::studentAnswer, studentArgs.clientId()));
    QVERIFY(own && own->writable);
    const auto patrol = awaitTask(
        teacher->boards().agoraSession()->ensureToken(AgoraWhiteboardScope::studentAnswer, studentArgs.clientId()));
    // Teacher and student reach the same board, hence the equal uuid, but as two users of it,
    // hence the different uid.
    QVERIFY(patrol && patrol->writable && patrol->uuid == own->uuid && patrol->uid != own->uid);
    // Another student's board is not this student's to see.
    QVERIFY(!awaitTask(tokens->ensureToken(AgoraWhiteboardScope::studentAnswer, QStringLiteral("other"))));
    // A refused token is an empty result, not an exception. The error is kept under the same scope
    // and client id and can be read afterwards.
    QVERIFY(tokens->errorFor(AgoraWhiteboardScope::studentAnswer, QStringLiteral("other")).has_value());
}

void TestClassroomSessionController::questionsReachTheirAudience()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const QString itemId = anyItemId(rig);
    // Checked before the room is opened, so that an empty bank fails here and not as a rejected
    // command later on.
    QVERIFY(!itemId.isEmpty());
    const auto [teacherArgs, studentArgs, teacher, student] = rig.openTeacherAndStudent();

    // A displayed question is for the whole room. The teacher's own slice is waited for as well
    // and is not assumed to be filled when the command returns.
    awaitTask(teacher->questions().displayQuestion(itemId));
    QTRY_VERIFY_WITH_TIMEOUT(student->questions().currentQuestion().has_value(), kWait);
    QCOMPARE(student->questions().currentQuestion()->itemId, itemId);
    QTRY_VERIFY_WITH_TIMEOUT(teacher->questions().currentQuestion().has_value(), kWait);
    awaitTask(teacher->questions().closeQuestion());
    QTRY_VERIFY_WITH_TIMEOUT(!student->questions().currentQuestion().has_value(), kWait);

    // focusedStudentQuestion picks the focused student's entry out of the assigned questions, so
    // without this focus it would stay empty.
    awaitTask(teacher->members().focusStudent(studentArgs.clientId()));
    awaitTask(teacher->questions().assignQuestionToStudent(itemId, studentArgs.clientId()));
    QTRY_VERIFY_WITH_TIMEOUT(student->questions().myStudentQuestion().has_value(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(teacher->members().focusedStudentQuestion().has_value(), kWait);
    QCOMPARE(teacher->members().focusedStudentQuestion()->itemId, itemId);
    // The assignment carries the question's content with it, not just an item id to look up.
    QVERIFY(!student->questions().myStudentQuestion()->stem.isEmpty());

    // Both come back with a rejoin.
    const auto rejoinedStudent = rig.open(studentArgs);
    // This controller was created after the assignment, so it can know the question only from the
    // join.
    QTRY_VERIFY_WITH_TIMEOUT(rejoinedStudent->questions().myStudentQuestion().has_value(), kWait);
    const auto rejoinedTeacher = rig.open(teacherArgs);
    QTRY_VERIFY_WITH_TIMEOUT(rejoinedTeacher->questions().studentQuestions().contains(studentArgs.clientId()), kWait);
}

void TestClassroomSessionController::batchPushReachesTheSelection()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const QString itemId = anyItemId(rig);
    // Both students join before anything is pushed, so their ids are known to the room when the
    // selection names them.
    const ClassroomRouteArgs teacherArgs = rig.createRoom();
    const auto teacher = rig.open(teacherArgs);
    const ClassroomRouteArgs firstArgs = rig.joinStudent(teacherArgs);
    const ClassroomRouteArgs secondArgs = rig.joinStudent(teacherArgs);
    const auto first = rig.open(firstArgs);
    const auto second = rig.open(secondArgs);
    QuestionsSlice &questions = teacher->questions();

    // An empty selection sends nothing.
    QuestionPushed pushed = awaitTask(questions.pushQuestion(itemId, {true, {}, true, firstArgs.clientId()}));
    // The request also names the first student outside the selection. The answer is still the
    // selection with a count of 0, so an empty selection does not fall back to that single
    // student.
    QCOMPARE(pushed.audience, QuestionAudience::selectedStudents);
    QCOMPARE(pushed.studentCount, 0);

    // The same reference to the slice serves both pushes, and the result is overwritten, so the
    // checks below are about this second push only.
    pushed = awaitTask(
        questions.pushQuestion(itemId, {true, {firstArgs.clientId(), secondArgs.clientId()}, false, std::nullopt}));
    QCOMPARE(pushed.audience, QuestionAudience::selectedStudents);
    QCOMPARE(pushed.studentCount, 2);
    QTRY_VERIFY_WITH_TIMEOUT(first->questions().myStudentQuestion().has_value(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(second->questions().myStudentQuestion().has_value(), kWait);
    // Two students with the same item still make two entries, since the assignments are kept by
    // client id.
    QTRY_COMPARE_WITH_TIMEOUT(questions.studentQuestions().size(), 2, kWait);
}

void TestClassroomSessionController::scoresAreReplacedByKey()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const QString itemId = anyItemId(rig);
    const auto [teacherArgs, studentArgs, teacher, student] = rig.openTeacherAndStudent();

    // Two scores for the same student and item, 6 and then 8. They differ in the comment too,
    // which is not part of the key.
    awaitTask(teacher->scores().submitScore(QStringLiteral("好"), itemId, 6, studentArgs.clientId()));
    const StudentScore saved = awaitTask(
        teacher->scores().submitScore(std::nullopt, itemId, 8, studentArgs.clientId()));
    QCOMPARE(saved.score, 8);
    // Waiting for the text with 8 means that the later of the two events has arrived, so the list
    // can be read right after it: one entry, with the 6 gone.
    QTRY_COMPARE_WITH_TIMEOUT(student->scores().scoreNotification(), std::optional(QStringLiteral("得分 8 分")), kWait);
    QCOMPARE(student->scores().myScores().size(), 1);
    QCOMPARE(student->scores().myScores().first().score, 8);
    // The command's answer and the server's event replace the same entry.
    QTRY_COMPARE_WITH_TIMEOUT(teacher->scores().scores().size(), 1, kWait);
    QCOMPARE(teacher->scores().scores().last().score, 8);
    // The member list takes this mark from the scores, so it needs no event of its own.
    QVERIFY(teacher->members().studentMembers().first().hasScore);

    // A refresh replaces the held list by the server's. If it appended, the size would now be 2.
    const QList<StudentScore> listed = awaitTask(teacher->scores().refreshRoomScores());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(teacher->scores().scores().size(), 1);

    // Dismissing is local and clears only the notice; the score itself stays in the list.
    student->scores().dismissScoreNotification();
    QCOMPARE(student->scores().scoreNotification(), std::nullopt);

    // A failed command changes nothing and passes the server's message on.
    try {
        // The id is in no room, so the server refuses and the task rethrows its answer as an
        // ApiException at the point of waiting.
        awaitTask(teacher->scores().submitScore(std::nullopt, itemId, 8, QStringLiteral("nobody")));
        QFAIL("a score for someone outside the room was accepted");
    } catch (const ApiException &error) {
        QVERIFY(!error.message().isEmpty());
    }
    // The entry from before is still the only one, so nothing was added ahead of the server's
    // answer.
    QCOMPARE(teacher->scores().scores().size(), 1);
}

void TestClassroomSessionController::renameReachesTeacherAndMember()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const auto [teacherArgs, studentArgs, teacher, student] = rig.openTeacherAndStudent();

    awaitTask(teacher->members().updateMemberNickname(QStringLiteral("小明"), studentArgs.clientId()));
    // The teacher's names are updated from the command itself and can be read at once; the renamed
    // student has to wait for the event.
    QCOMPARE(teacher->members().memberDisplayNames().value(studentArgs.clientId()), QStringLiteral("小明"));
    QTRY_COMPARE_WITH_TIMEOUT(student->members().memberDisplayNames().value(studentArgs.clientId()),
                              QStringLiteral("小明"), kWait);
    // The list entry is built from the same names, so the nickname shows there without a second
    // update.
    QCOMPARE(teacher->members().studentMembers().first().displayName, QStringLiteral("小明"));
}

void TestClassroomSessionController::exportGivesTheCsvFile()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const auto teacher = rig.open(rig.createRoom());

    const CsvDownloadResult file = awaitTask(teacher->scores().exportScoresCsv());
    QVERIFY(file.filename.endsWith(QLatin1String(".csv")));
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of the Chinese text.
    QVERIFY(file.bytes.startsWith("\xEF\xBB\xBF"));

    // A student's id is refused.
    auto student = rig.open(rig.joinStudent(teacher->routeArgs()));
    // The student's slice does send the request, so the refusal is the server's and arrives as an
    // ApiException.
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(student->scores().exportScoresCsv()));
}

void TestClassroomSessionController::bannerFollowsServerRestart()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const auto teacher = rig.open(rig.createRoom());
    QList<ConnectionBannerState> banners;
    // The signal also fires for changes that have nothing to do with the connection, so a state is
    // logged only when it differs from the last one. The log is then a list of transitions without
    // repeats.
    connect(teacher.get(), &ClassroomSessionController::changed, this, [&] {
        if (banners.isEmpty() || banners.last() != teacher->bannerState())
            banners.append(teacher->bannerState());
    });
    // The first connection showed no banner.
    QCOMPARE(teacher->bannerState(), ConnectionBannerState::hidden);

    rig.server().stop();
    // Seen before the restart, so the loss is certain to be in the log when the search for it
    // starts below.
    QTRY_COMPARE_WITH_TIMEOUT(teacher->bannerState(), ConnectionBannerState::reconnecting, kWait);
    QVERIFY(rig.server().restart());
    // "restored" lasts only the short injected duration: read it from the log, never by polling.
    QTRY_COMPARE_WITH_TIMEOUT(
        banners.mid(banners.lastIndexOf(ConnectionBannerState::reconnecting)),
        (QList<ConnectionBannerState>{ConnectionBannerState::reconnecting, ConnectionBannerState::restored,
                                      ConnectionBannerState::hidden}),
        kWait);
    // The comparison above starts at the last "reconnecting", so a second loss during the restart
    // does no harm. This line adds that the log began with a loss and not with some other banner.
    QCOMPARE(banners.first(), ConnectionBannerState::reconnecting);
}

void TestClassroomSessionController::endRoomEndsForEveryone()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const auto [teacherArgs, studentArgs, teacher, student] = rig.openTeacherAndStudent();

    // Refused for a student: its socket stays connected.
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(student->endRoom()));
    // The refused call must not mark the lesson as ended on the student's side, or the page would
    // close while the lesson goes on.
    QVERIFY(!student->lesson().roomEnded());
    QCOMPARE(student->connectionState(), WsConnectionState::connected);

    awaitTask(teacher->endRoom());
    // The teacher's side is settled when the command returns, with its socket already closed. The
    // student hears of it through room_ended and so needs the wait.
    QVERIFY(teacher->lesson().roomEnded());
    QCOMPARE(teacher->wsClient()->currentState(), WsConnectionState::disconnected);
    QTRY_VERIFY_WITH_TIMEOUT(student->lesson().roomEnded(), kWait);
}

void TestClassroomSessionController::startFailureIsCreateFailure()
{
    ClassroomRig rig(ClassroomRig::level(3));
    QVERIFY(rig.start());
    const ClassroomRouteArgs teacherArgs = rig.createRoom();
    // The student stays in the room as an observer: its member count shows whether the teacher's
    // socket is there.
    const auto student = rig.open(rig.joinStudent(teacherArgs));
    // A health answer that cannot be decoded: the provider must be text.
    RecordingHttpServer health;
    QVERIFY(health.listen());
    health.answerWith(CannedResponse(QByteArrayLiteral(R"({"protocol_version":3,"whiteboard_provider":5})")));
    // The lambda holds a copy of the address, and each call builds a new client for it. The
    // controller's HTTP calls then go to the recording server, while teacherArgs still name the
    // room on the real one.
    const QString baseUrl = health.baseUrl();
    const ApiClientFactory factory = [baseUrl] { return std::make_unique<ApiClient>(baseUrl); };

    // The decoding error comes out of create unchanged, so a caller gets the exception and no
    // half-started controller.
    QVERIFY_THROWS_EXCEPTION(
        json::FormatError,
        awaitTask(ClassroomSessionController::create(teacherArgs, factory, ClassroomRig::fastTiming())));
    // The socket that start had opened is closed again.
    QTRY_COMPARE_WITH_TIMEOUT(student->members().memberCount(), 1, kWait);
}

// Sockets, timers and awaited tasks need an event loop but no display, so the core application is
// enough.
QTEST_GUILESS_MAIN(TestClassroomSessionController)
#include "test_classroom_session_controller.moc"
