// A whole lesson through the program's own windows against a real
// sorvaly-server: a teacher and three students enter through the home page
// and hold the lesson on their classroom pages, boards included, until the
// teacher ends the room and every student is sent home.
#include "lesson_window.h"

#include "core/persistence/app_preferences.h"
#include "features/classroom/teacher_lesson_view.h"
#include "features/questions/member_selection.h"
#include "session/classroom/classroom_session_controller.h"
#include "session/classroom/classroom_test_rig.h"
#include "session/whiteboard/student_answer_whiteboard_session.h"
#include "session/whiteboard/whiteboard_session.h"
#include "support/test_theme.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = LessonWindow::wait;

void drawStroke(DrawingController &canvas, double x)
{
    canvas.beginStroke({x, 10});
    canvas.extendStroke({x + 20, 30});
    canvas.endStroke();
}

} // namespace

class TestLessonEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyTestTheme()); }

    void wholeLesson()
    {
        ClassroomRig rig(ClassroomRig::level(3, u"agora"_s));
        QVERIFY(rig.start());
        QTemporaryDir files;
        // A first start of the program: no consent, no client id yet.
        AppPreferences::setStoreDirectory(files.filePath(u"profile"_s));

        // --- Entering: the teacher creates the room, three students join with its code.
        LessonWindow teacher(rig.apiClientFactory());
        QVERIFY(teacher.acceptConsent());
        const std::optional<QString> code = teacher.createRoom();
        QVERIFY(code && code->size() == 6);
        std::vector<std::unique_ptr<LessonWindow>> students;
        for (int i = 0; i < 3; ++i) {
            students.push_back(std::make_unique<LessonWindow>(rig.apiClientFactory()));
            QVERIFY(students.back()->joinRoom(*code));
        }
        ClassroomSessionController &room = *teacher.controller();
        QTRY_COMPARE_WITH_TIMEOUT(room.members().memberCount(), 4, kWait);

        // --- Names: the teacher renames the three students from the member list.
        const QStringList names{u"小明"_s, u"小红"_s, u"小刚"_s};
        for (const QString &name : names)
            QVERIFY(teacher.renameStudent(u"学生"_s, name));
        // Which window is whom, by the names the teacher gave.
        const auto windowOf = [&](const QString &name) -> LessonWindow & {
            for (const auto &student : students) {
                if (room.members().memberDisplayNames().value(student->controller()->clientId()) == name)
                    return *student;
            }
            qFatal("no student named %s", qPrintable(name));
        };
        LessonWindow &ming = windowOf(names[0]);

        // --- The lecture board: the teacher writes, everyone sees it; with
        // collaboration on a student writes and the teacher sees it.
        QVERIFY(teacher.drawOnLectureBoard());
        for (const auto &student : students)
            QVERIFY(student->awaitElements(u"lecture"_s, 1));
        QVERIFY(teacher.switchCollaboration(true));
        QVERIFY(ming.drawOnLectureBoard());
        QVERIFY(teacher.awaitElements(u"lecture"_s, 2));

        // --- Answer boards and patrol: each student writes; the teacher patrols one.
        for (const auto &student : students)
            QVERIFY(student->drawOnAnswerBoard());
        QVERIFY(teacher.clickFocusTab(names[0]));
        QVERIFY(teacher.awaitElements(u"lecture"_s, 1));

        // --- Questions: to one student, to a selection, to the room.
        QVERIFY(teacher.pushFirstQuestion());
        QVERIFY(ming.awaitAssignedQuestion());
        QVERIFY(teacher.clickFocusTab(u"共享"_s));
        QVERIFY(teacher.selectStudents({names[1], names[2]}));
        QVERIFY(teacher.pushFirstQuestion());
        QVERIFY(windowOf(names[1]).awaitAssignedQuestion());
        QVERIFY(windowOf(names[2]).awaitAssignedQuestion());
        teacher.teacherView()->memberSelection().setMemberMultiSelectMode(false);
        QVERIFY(teacher.pushFirstQuestion());
        for (const auto &student : students)
            QTRY_VERIFY_WITH_TIMEOUT(student->controller()->questions().currentQuestion().has_value(), kWait);

        // --- Scoring, the scoreboard and its CSV file.
        QVERIFY(teacher.clickFocusTab(names[0]));
        QVERIFY(teacher.scoreFocusedStudent(90));
        const std::optional<QString> scoreNotice = ming.awaitScoreNotice();
        QVERIFY(scoreNotice && scoreNotice->contains(u"90"_s));
        QVERIFY(teacher.openScoreboard());
        const std::optional<QByteArray> csv = teacher.exportScores(files.filePath(u"scores.csv"_s));
        QVERIFY(csv);
        QVERIFY2(QString::fromUtf8(*csv).contains(names[0]) && csv->contains("90"), csv->constData());
        QVERIFY(teacher.closeScoreboard());

        // --- The stroke pages kept beside the interactive boards reach everyone too.
        drawStroke(*room.boards().whiteboardSession()->controller(), 10);
        for (const auto &student : students)
            QTRY_COMPARE_WITH_TIMEOUT(
                student->controller()->boards().whiteboardSession()->controller()->visibleElements().size(), 1, kWait);
        drawStroke(*ming.controller()->boards().answerSession()->controller(), 20);
        QTRY_COMPARE_WITH_TIMEOUT(room.boards().answerCache()->strokesForPage(ming.controller()->clientId(), 0).size(),
                                  1, kWait);

        // --- The end: every student is sent home with "课堂已结束".
        QVERIFY(teacher.endRoom());
        for (const auto &student : students) {
            QVERIFY(student->awaitHome());
            QCOMPARE(student->notice(), u"课堂已结束"_s);
        }
    }
};

QTEST_MAIN(TestLessonEndToEnd)
#include "test_lesson_end_to_end.moc"
