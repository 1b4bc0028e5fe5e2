// A lesson whose server fails under it: real classroom controllers on a real
// sorvaly-server that is killed mid-lesson and started again on its data, and
// a student cut off from the room socket for longer than its back-off while
// the lesson goes on.
#include "classroom_test_rig.h"
#include "tagged_strokes.h"
#include "tcp_relay.h"

#include "core/whiteboard/network_whiteboard_sync_port.h"
#include "session/whiteboard/student_answer_whiteboard_session.h"
#include "session/whiteboard/whiteboard_session.h"
#include "support/await_task.h"

#include <QTest>
#include <QUrl>

namespace {

constexpr int kWait = 10000;

QString questionText(const std::optional<QuestionSnapshot> &question)
{
    return question ? question->itemId : QStringLiteral("none");
}

QString scoresText(const QList<StudentScore> &scores)
{
    QStringList texts;
    for (const StudentScore &score : scores)
        texts.append(QStringLiteral("%1/%2=%3").arg(score.studentClientId, score.itemId).arg(score.score));
    return texts.join(QLatin1Char(' '));
}

QString tagsText(const DrawingController &canvas)
{
    QStringList texts;
    for (const int tag : visibleTags(canvas))
        texts.append(QString::number(tag));
    return texts.join(QLatin1Char(' '));
}

// What a member's client holds of the lesson, one line per part, so that a
// difference names its part.
QStringList lessonSeenBy(const ClassroomSessionController &member)
{
    QStringList names;
    for (auto it = member.members().memberDisplayNames().cbegin(); it != member.members().memberDisplayNames().cend();
         ++it)
        names.append(it.key() + QLatin1Char('=') + it.value());
    QStringList lines{
        QStringLiteral("members %1: %2").arg(member.members().memberCount()).arg(names.join(QLatin1Char(' '))),
        QStringLiteral("collaboration %1").arg(member.boards().collaborationEnabled()),
        QStringLiteral("question %1").arg(questionText(member.questions().currentQuestion())),
        QStringLiteral("lecture board %1").arg(tagsText(*member.boards().whiteboardSession()->controller())),
    };
    if (member.routeArgs().role() == WhiteboardRole::teacher) {
        QStringList assigned;
        for (auto it = member.questions().studentQuestions().cbegin();
             it != member.questions().studentQuestions().cend(); ++it)
            assigned.append(it.key() + QLatin1Char('=') + it.value().itemId);
        lines << QStringLiteral("focus %1")
                     .arg(member.members().focusedStudentClientId().value_or(QStringLiteral("none")))
              << QStringLiteral("student questions %1").arg(assigned.join(QLatin1Char(' ')))
              << QStringLiteral("scores %1").arg(scoresText(member.scores().scores()));
        for (const QString &id : member.members().memberDisplayNames().keys()) {
            lines << QStringLiteral("answer board of %1: %2 strokes")
                         .arg(id)
                         .arg(member.boards().answerCache()->strokesForPage(id, 0).size());
        }
    } else {
        lines << QStringLiteral("my question %1").arg(questionText(member.questions().myStudentQuestion()))
              << QStringLiteral("my scores %1").arg(scoresText(member.scores().myScores()))
              << QStringLiteral("my answer board %1").arg(tagsText(*member.boards().answerSession()->controller()));
    }
    return lines;
}

// Waits until the member's client holds the lesson as given; prints both on a timeout.
bool holdsLesson(const ClassroomSessionController &member, const QStringList &expected)
{
    if (QTest::qWaitFor([&] { return lessonSeenBy(member) == expected; }, kWait))
        return true;
    qWarning() << "expected" << expected << "\nheld" << lessonSeenBy(member);
    return false;
}

} // namespace

class TestLessonFaults : public QObject
{
    Q_OBJECT

private slots:
    // SIGKILL in the middle of a lesson, then the server starts again on the
    // same data: every member sees the banner go and come back, reconnects on
    // its own, and after "room_joined" holds the lesson exactly as before,
    // boards included. On PostgreSQL the new process is refused the rooms (503)
    // until the dead one's leases expire: a short lease keeps that brief.
    void killedServerComesBackWithTheWholeLesson()
    {
        TestServer::Options options = ClassroomRig::level(3);
        options.extraArguments << QStringLiteral("--lease-seconds") << QStringLiteral("1");
        ClassroomRig rig(options);
        QVERIFY(rig.start());
        const ConnectedPair pair = rig.openTeacherAndStudent();
        ClassroomSessionController &teacher = *pair.teacher;
        ClassroomSessionController &student = *pair.student;
        const QString studentId = pair.studentArgs.clientId();
        const auto other = rig.open(rig.joinStudent(pair.teacherArgs));
        QTRY_COMPARE_WITH_TIMEOUT(teacher.members().studentMembers().size(), qsizetype(2), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(student.members().memberCount(), 3, kWait);

        const QString roomQuestion = rig.questionOfType(QStringLiteral("single_choice"));
        const QString ownQuestion = rig.questionOfType(QStringLiteral("fill_blank"));
        QVERIFY(!roomQuestion.isEmpty() && !ownQuestion.isEmpty());
        awaitTask(teacher.members().updateMemberNickname(QStringLiteral("小明"), studentId));
        awaitTask(teacher.boards().setCollaboration(true));
        awaitTask(teacher.questions().displayQuestion(roomQuestion));
        awaitTask(teacher.questions().assignQuestionToStudent(ownQuestion, studentId));
        awaitTask(teacher.scores().submitScore(QStringLiteral("好"), ownQuestion, 90, studentId));
        awaitTask(teacher.members().focusStudent(studentId));
        drawTagged(*teacher.boards().whiteboardSession()->controller(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(student.boards().whiteboardSession()->canDrawOnBoard(), kWait);
        drawTagged(*student.boards().whiteboardSession()->controller(), 20);
        drawTagged(*student.boards().answerSession()->controller(), 30);
        drawTagged(*student.boards().answerSession()->controller(), 40);

        // Everything above is acknowledged once every member's client shows it.
        QTRY_COMPARE_WITH_TIMEOUT(tagsText(*teacher.boards().whiteboardSession()->controller()),
                                  QStringLiteral("10 20"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(tagsText(*other->boards().whiteboardSession()->controller()), QStringLiteral("10 20"),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(tagsText(*student.boards().whiteboardSession()->controller()),
                                  QStringLiteral("10 20"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(teacher.boards().answerCache()->strokesForPage(studentId, 0).size(), std::size_t(2),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(questionText(student.questions().myStudentQuestion()), ownQuestion, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(student.scores().myScores().size(), qsizetype(1), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(teacher.scores().scores().size(), qsizetype(1), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(questionText(other->questions().currentQuestion()), roomQuestion, kWait);
        const QStringList teacherBefore = lessonSeenBy(teacher);
        const QStringList studentBefore = lessonSeenBy(student);
        const QStringList otherBefore = lessonSeenBy(*other);

        const BannerLog teacherBanners(teacher);
        const BannerLog studentBanners(student);
        rig.server().kill();
        QTRY_COMPARE_WITH_TIMEOUT(teacher.bannerState(), ConnectionBannerState::reconnecting, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(student.bannerState(), ConnectionBannerState::reconnecting, kWait);
        QVERIFY(rig.server().restart());

        // "restored" lasts only the short injected duration: read it from the log.
        const QList<ConnectionBannerState> comeBack{ConnectionBannerState::reconnecting,
                                                    ConnectionBannerState::restored, ConnectionBannerState::hidden};
        QTRY_COMPARE_WITH_TIMEOUT(teacherBanners.states(), comeBack, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(studentBanners.states(), comeBack, kWait);
        QVERIFY(holdsLesson(teacher, teacherBefore));
        QVERIFY(holdsLesson(student, studentBefore));
        QVERIFY(holdsLesson(*other, otherBefore));

        // A student who joins only now finds the same lecture board.
        const auto late = rig.open(rig.joinStudent(pair.teacherArgs));
        QTRY_COMPARE_WITH_TIMEOUT(tagsText(*late->boards().whiteboardSession()->controller()), QStringLiteral("10 20"),
                                  kWait);
        QCOMPARE(questionText(late->questions().currentQuestion()), roomQuestion);
    }

    // Another server process takes the room over for two seconds, as when a
    // room moves between processes: both members' sockets are closed (4012)
    // and refused (503) until the room is served here again, then come back on
    // their own; a command the teacher gives meanwhile is carried out once the
    // room is back. Nobody is asked for anything and the lesson goes on.
    void aRoomMovingBetweenProcessesNeedsNobody()
    {
        TestServer::Options options = ClassroomRig::level(3);
        // Renewed every third of a second: the take-over is noticed at once.
        options.extraArguments << QStringLiteral("--lease-seconds") << QStringLiteral("1");
        ClassroomRig rig(options);
        if (!rig.server().database().isPostgres())
            QSKIP("only a PostgreSQL database is shared by several processes");
        QVERIFY(rig.start());
        const ConnectedPair pair = rig.openTeacherAndStudent();
        ClassroomSessionController &teacher = *pair.teacher;
        ClassroomSessionController &student = *pair.student;
        const QString question = rig.questionOfType(QStringLiteral("single_choice"));
        const BannerLog teacherBanners(teacher);
        const BannerLog studentBanners(student);

        QVERIFY(leaseRoomToAnotherProcess(rig.server(), pair.teacherArgs.roomId(), 2000));
        QTRY_COMPARE_WITH_TIMEOUT(teacher.bannerState(), ConnectionBannerState::reconnecting, kWait);
        awaitTask(teacher.questions().displayQuestion(question));

        const QList<ConnectionBannerState> comeBack{ConnectionBannerState::reconnecting,
                                                    ConnectionBannerState::restored, ConnectionBannerState::hidden};
        QTRY_COMPARE_WITH_TIMEOUT(teacherBanners.states(), comeBack, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(studentBanners.states(), comeBack, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(questionText(student.questions().currentQuestion()), question, kWait);
        QCOMPARE(student.members().memberCount(), 2);
    }

    // A student cut off from the room socket while the lesson goes on: once
    // its client gives up (`failed`) it takes the room from the REST
    // snapshot, with what it missed, and the banner says that it failed.
    void studentCutOffBeyondItsBackOffRestoresFromTheSnapshot()
    {
        ClassroomRig rig(ClassroomRig::level(3));
        QVERIFY(rig.start());
        const ClassroomRouteArgs teacherArgs = rig.createRoom();
        const auto teacher = rig.open(teacherArgs);
        // Only the student's room socket goes through the relay; its REST calls do not.
        TcpRelay relay(QStringLiteral("127.0.0.1"), rig.server().port());
        const ClassroomRouteArgs studentArgs = rig.joinStudent(teacherArgs);
        QUrl relayedWsUrl(studentArgs.wsUrl());
        relayedWsUrl.setPort(QUrl(relay.origin()).port());
        const auto student = rig.open(ClassroomRig::withWsUrl(studentArgs, relayedWsUrl.toString()));
        QTRY_COMPARE_WITH_TIMEOUT(student->members().memberCount(), 2, kWait);

        // What the server sends the student from now on stays in the relay.
        relay.pause();
        const QString question = rig.questionOfType(QStringLiteral("single_choice"));
        awaitTask(teacher->boards().setCollaboration(true));
        awaitTask(teacher->questions().displayQuestion(question));
        drawTagged(*teacher->boards().whiteboardSession()->controller(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(teacher->boards().syncPort()->revisionForPage(0) > 0, kWait);
        QVERIFY(!student->boards().collaborationEnabled());
        QCOMPARE(questionText(student->questions().currentQuestion()), QStringLiteral("none"));

        relay.cut();
        QTRY_COMPARE_WITH_TIMEOUT(student->connectionState(), WsConnectionState::failed, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(questionText(student->questions().currentQuestion()), question, kWait);
        QVERIFY(student->boards().collaborationEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(tagsText(*student->boards().whiteboardSession()->controller()), QStringLiteral("10"),
                                  kWait);
        QCOMPARE(student->bannerState(), ConnectionBannerState::failed);
        QVERIFY(student->timeToReconnect().has_value());
    }
};

QTEST_MAIN(TestLessonFaults)
#include "test_lesson_faults.moc"
