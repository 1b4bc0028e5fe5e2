// The questions a student's lesson shows against a real sorvaly-server: the
// question the teacher displays to the room at every protocol level, the
// student's own question beside it, and the options and scrolling of his own.
#include "features/classroom/answer_track_questions.h"
#include "features/classroom/classroom_landscape_layout.h"
#include "features/classroom/student_dual_track_layout.h"
#include "features/questions/question_body.h"
#include "features/questions/question_display_panel.h"
#include "features/questions/student_assigned_question_panel.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "formula_view/shown_question_text.h"
#include "lesson_pages.h"
#include "support/await_task.h"
#include "support/widget_lookup.h"
#include "ui/fitted_scroll_area.h"

#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = LessonPages::wait;

// English questions of the built-in bank: plain text, no formulas to typeset.
QString englishQuestion(ClassroomRig &rig, const QString &type)
{
    ApiClient api(rig.server().apiBaseUrl());
    for (const PaperItemSummary &item : awaitTask(api.searchPaperItems(QString(), u"english"_s)).items) {
        if (item.type == type)
            return item.id;
    }
    return QString();
}

// The question bodies (the room's question) the student sees.
QList<QuestionBody *> shownBodies(const QWidget *view)
{
    QList<QuestionBody *> shown;
    for (QuestionBody *body : view->findChildren<QuestionBody *>()) {
        if (body->isVisibleTo(view->window()) && body->height() > 0)
            shown.append(body);
    }
    return shown;
}

// The geometry of a widget in the coordinates of another.
QRect rectIn(const QWidget *widget, const QWidget *in)
{
    return QRect(widget->mapTo(in, QPoint(0, 0)), widget->size());
}

} // namespace

class TestStudentLessonQuestions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyTestTheme()); }

    // The question the teacher displays reaches the student at every level, in
    // the plus layout's display panel at level 1 and above the answer board
    // from level 2, and leaves again with "question_closed".
    void roomQuestionReachesTheStudent_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2") << 2;
        QTest::newRow("level 3") << 3;
    }
    void roomQuestionReachesTheStudent()
    {
        QFETCH(int, level);
        LessonPages pages(level);
        QVERIFY(pages.start());
        const QString itemId = englishQuestion(pages.rig(), u"multiple_choice"_s);
        QVERIFY(!itemId.isEmpty());
        const std::unique_ptr<ClassroomSessionController> teacher = pages.rig().open(pages.teacherArgs());
        StudentLessonView *view = pages.openStudent({1000, 700});
        QVERIFY(view);
        QCOMPARE(view->dualTrackLayout() != nullptr, level >= 2);
        QVERIFY(shownBodies(view).isEmpty());

        awaitTask(teacher->questions().displayQuestion(itemId));
        QTRY_COMPARE_WITH_TIMEOUT(shownBodies(view).size(), 1, kWait);
        const QuestionBody *body = shownBodies(view).front();
        const auto *options = body->findChild<QuestionOptionList *>();
        QCOMPARE(options->findChildren<QLabel *>().size(), 4); // bullets
        QCOMPARE(options->findChildren<FormulaTextView *>().size(), 4);
        if (StudentDualTrackLayout *layout = view->dualTrackLayout()) {
            AnswerTrackQuestions &questions = *layout->questions();
            QVERIFY(questions.roomQuestion()->isAncestorOf(body));
            QVERIFY(shownTexts(&questions).contains(u"课堂题目"_s));
            QVERIFY(!questions.assignedQuestion());
            // Over the answer board, in the answer track.
            QVERIFY(layout->answerTrack()->isAncestorOf(&questions));
            QVERIFY(rectIn(&questions, layout->answerTrack()).bottom()
                    < rectIn(layout->answerBoard(), layout->answerTrack()).top());
        } else {
            QVERIFY(qobject_cast<QuestionDisplayPanel *>(view->plusLayout()->sidePanel())->isAncestorOf(body));
        }

        awaitTask(teacher->questions().closeQuestion());
        QTRY_VERIFY_WITH_TIMEOUT(shownBodies(view).isEmpty(), kWait);
        if (StudentDualTrackLayout *layout = view->dualTrackLayout()) {
            QTRY_VERIFY(!layout->questions()->isVisible());
            QTRY_COMPARE(layout->answerBoard()->height(), layout->answerTrack()->height());
        } else {
            // The placeholder comes with the panel's next rebuild, not with the body's removal.
            QTRY_VERIFY_WITH_TIMEOUT(shownTexts(view->plusLayout()->sidePanel()).contains(u"等待教师展示题目"_s),
                                     kWait);
        }
    }

    // With a question of his own as well, the student sees both, each under
    // its caption: side by side in a wide answer track, one above the other
    // in a narrow one, neither squeezed below its least height while the
    // board keeps its own. Closing the room's question leaves his own.
    void roomAndOwnQuestionBothShow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("wide") << QSize(1000, 800) << true;
        QTest::newRow("narrow") << QSize(600, 800) << false;
        QTest::newRow("narrow and low") << QSize(600, 480) << false;
    }
    void roomAndOwnQuestionBothShow()
    {
        QFETCH(QSize, window);
        QFETCH(bool, sideBySide);
        LessonPages pages(3);
        QVERIFY(pages.start());
        const QString roomItem = englishQuestion(pages.rig(), u"multiple_choice"_s);
        const QString ownItem = englishQuestion(pages.rig(), u"true_false"_s);
        const std::unique_ptr<ClassroomSessionController> teacher = pages.rig().open(pages.teacherArgs());
        StudentLessonView *view = pages.openStudent(window);
        QVERIFY(view);
        const QString studentId = pages.students.front()->args->clientId();
        AnswerTrackQuestions &questions = *view->dualTrackLayout()->questions();

        // The room's question first, then his own into a settled page.
        awaitTask(teacher->questions().displayQuestion(roomItem));
        QTRY_VERIFY_WITH_TIMEOUT(questions.roomQuestion()->isVisible() && !view->rebuildPending(), kWait);
        awaitTask(teacher->questions().assignQuestionToStudent(ownItem, studentId));
        QTRY_VERIFY_WITH_TIMEOUT(questions.assignedQuestion() && questions.assignedQuestion()->isVisible(), kWait);
        const StudentAssignedQuestionPanel &own = *questions.assignedQuestion();
        QVERIFY(shownTexts(questions.roomQuestion()).contains(u"课堂题目"_s));
        QVERIFY(shownTexts(&own).contains(u"我的练习 · 判断"_s));
        QVERIFY(!shownTexts(questions.roomQuestion()).contains(u"True"_s));
        QVERIFY(shownTexts(&own).contains(u"True"_s));
        QVERIFY(shownTexts(&own).contains(u"False"_s));

        QTRY_COMPARE(questions.isSideBySide(), sideBySide);
        const QRect room = questions.roomQuestion()->geometry();
        const QRect mine = own.geometry();
        if (sideBySide) {
            QCOMPARE(mine.top(), room.top());
            QVERIFY(mine.left() > room.right());
        } else {
            QVERIFY(mine.top() > room.bottom());
            QCOMPARE(mine.width(), room.width());
        }
        QTRY_VERIFY(questions.roomQuestionPanel()->height() >= QuestionDisplayPanel::kMinimumHeight);
        QTRY_VERIFY(own.height() >= own.minimumSizeHint().height());
        QVERIFY(view->dualTrackLayout()->answerBoard()->height() >= AnswerTrackQuestions::boardMinimumHeight);

        awaitTask(teacher->questions().closeQuestion());
        QTRY_VERIFY_WITH_TIMEOUT(!questions.roomQuestion()->isVisible(), kWait);
        QCOMPARE(questions.assignedQuestion(), &own);
        QVERIFY(own.isVisible());
    }

    // A choice question assigned to the student shows its options; a blank
    // to fill has none to show.
    void assignedQuestionShowsItsOptions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("options");
        QTest::newRow("single choice") << u"single_choice"_s << 4;
        QTest::newRow("multiple choice") << u"multiple_choice"_s << 4;
        QTest::newRow("true/false") << u"true_false"_s << 2;
        QTest::newRow("fill in the blank") << u"fill_blank"_s << 0;
    }
    void assignedQuestionShowsItsOptions()
    {
        QFETCH(QString, type);
        QFETCH(int, options);
        LessonPages pages(3);
        QVERIFY(pages.start());
        const QString itemId = englishQuestion(pages.rig(), type);
        QVERIFY(!itemId.isEmpty());
        const std::unique_ptr<ClassroomSessionController> teacher = pages.rig().open(pages.teacherArgs());
        StudentLessonView *view = pages.openStudent();
        QVERIFY(view);

        const QString studentId = pages.students.front()->args->clientId();

        awaitTask(teacher->questions().assignQuestionToStudent(itemId, studentId));
        QTRY_VERIFY_WITH_TIMEOUT(view->dualTrackLayout()->assignedQuestion(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(teacher->questions().studentQuestions().contains(studentId), kWait);
        const QStringList expected = teacher->questions().studentQuestions().value(studentId).options;
        QCOMPARE(expected.size(), options);
        const StudentAssignedQuestionPanel &panel = *view->dualTrackLayout()->assignedQuestion();
        QCOMPARE(panel.findChild<QuestionOptionList *>() != nullptr, options > 0);
        const QStringList texts = shownTexts(&panel);
        QCOMPARE(texts.count(u"• "_s), options);
        for (const QString &option : expected)
            QVERIFY2(texts.contains(option), qPrintable(option));
    }

    // In a low window the student's question takes at most half of the answer
    // track and scrolls there; the board keeps the rest, under the question.
    void ownQuestionScrollsAboveTheBoard()
    {
        LessonPages pages(3);
        QVERIFY(pages.start());
        const QString itemId = englishQuestion(pages.rig(), u"multiple_choice"_s);
        const std::unique_ptr<ClassroomSessionController> teacher = pages.rig().open(pages.teacherArgs());
        StudentLessonView *view = pages.openStudent({1000, 300});
        QVERIFY(view);
        StudentDualTrackLayout &layout = *view->dualTrackLayout();

        awaitTask(teacher->questions().assignQuestionToStudent(itemId, pages.students.front()->args->clientId()));
        QTRY_VERIFY_WITH_TIMEOUT(layout.assignedQuestion(), kWait);
        const QWidget &track = *layout.answerTrack();
        const QScrollBar &scrollBar = *layout.assignedQuestion()->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(scrollBar.maximum() > 0);
        QVERIFY(scrollBar.isVisible());
        QVERIFY(layout.questions()->height() <= track.height() * AnswerTrackQuestions::maximumShare);
        const QRect board = rectIn(layout.answerBoard(), &track);
        QVERIFY(board.top() > rectIn(layout.assignedQuestion(), &track).bottom());
        QCOMPARE(board.bottom(), track.rect().bottom());
        QVERIFY(board.height() >= track.height() / 2);
    }
};

QTEST_MAIN(TestStudentLessonQuestions)
#include "test_student_lesson_questions.moc"
