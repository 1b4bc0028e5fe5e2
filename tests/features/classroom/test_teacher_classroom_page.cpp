// The teacher's classroom page against a real sorvaly-server: what it shows
// at each protocol level, focus and patrol, the question bank, collaboration,
// scoring, clearing, ending the room, rebuilds, and names shown literally.
#include "core/detached_task.h"
#include "features/classroom/classroom_landscape_layout.h"
#include "features/classroom/classroom_left_rail_action.h"
#include "features/classroom/teacher_focus_tabs.h"
#include "features/classroom/teacher_patrol_side_panel.h"
#include "features/classroom/teacher_top_bar.h"
#include "features/questions/question_list_panel.h"
#include "features/scoring/score_dialog.h"
#include "features/scoring/scoreboard_route.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "lesson_pages.h"
#include "session/whiteboard/student_answer_whiteboard_session.h"
#include "support/await_task.h"
#include "support/widget_lookup.h"
#include "ui/chip.h"
#include "ui/frame_throttle.h"
#include "ui/notice.h"
#include "ui/themed_button.h"

#include <QScrollArea>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The limit in milliseconds, shared with LessonPages, for waits that may need a trip to the server
// and back. Plain QTRY macros keep QtTest's own five seconds.
constexpr int kWait = LessonPages::wait;

// Labels come out in the order of the rail, so a comparison checks their order as well as their
// presence.
QStringList railLabels(const TeacherLessonView &view)
{
    QStringList labels;
    for (const LeftRailActionButton *button : view.layoutFrame()->railButtons())
        labels << button->label();
    return labels;
}

// Looks at the scroll area inside the tabs, so a tabs widget that is there with its content hidden
// counts as not shown. The scroll area itself has to exist at each protocol level, shown or not.
bool tabsShown(const TeacherLessonView &view)
{
    return view.focusTabs()->findChild<QScrollArea *>()->isVisibleTo(view.focusTabs());
}

// The focus tab of the student with this name.
Chip *studentTab(const TeacherLessonView &view, const QString &name)
{
    // The text compared is the one the button holds, in which "&" is doubled, so look up names
    // without an ampersand.
    for (Chip *chip : view.focusTabs()->findChildren<Chip *>(QStringLiteral("focusTab"))) {
        if (chip->text() == name)
            return chip;
    }
    return nullptr;
}

// No notice and an empty notice both give an empty string, which lets a test compare with
// QString() to say that nothing was announced.
QString noticeText(const QWidget *page)
{
    const Notice *notice = Notice::current(page);
    return notice ? notice->text() : QString();
}

// Draws on the student's answer board through its drawing controller, without mouse events. One
// call adds one stroke; begin, extend and end must stay in this order. The student needs an open
// answer session.
void drawStroke(ClassroomSessionController &student)
{
    DrawingController &canvas = *student.boards().answerSession()->controller();
    canvas.beginStroke({10, 10});
    canvas.extendStroke({40, 30});
    canvas.endStroke();
}

// A teacher's page with one student connected by its controller alone.
struct TeacherWithStudent
{
    // The tests that look at the main board's host pass "agora" as the provider; the others do
    // with "none".
    explicit TeacherWithStudent(int protocolVersion, const QString &provider = QStringLiteral("none"))
        : pages(protocolVersion, provider)
    {
    }

    // The order matters: addStudent() reads the teacher's route arguments and controller, which
    // are there once the teacher's page is open. Stops at the first step that fails, so callers
    // wrap it in QVERIFY.
    [[nodiscard]] bool open()
    {
        if (!pages.start())
            return false;
        view = pages.openTeacher();
        if (!view)
            return false;
        student = addStudent();
        return student != nullptr;
    }

    // Joins a further student and waits until the teacher's member list has it, so a test may
    // focus or rename the student right away. Returns null when the wait runs out, though the
    // controller then still stays in the list.
    ClassroomSessionController *addStudent()
    {
        const ClassroomRouteArgs args = pages.rig().joinStudent(pages.teacherArgs());
        // The vector owns the controllers through unique_ptr, so pointers handed out earlier stay
        // valid when it grows for the next student.
        auto &controller = students.emplace_back(pages.rig().open(args));
        ClassroomSessionController &teacher = this->teacher();
        const QString id = args.clientId();
        // The wait runs the event loop, which lets the member change arrive. Matching by client id
        // keeps students who joined earlier from ending it too soon.
        const bool known = QTest::qWaitFor(
            [&] {
                for (const RoomMemberInfo &member : teacher.members().studentMembers()) {
                    if (member.clientId == id)
                        return true;
                }
                return false;
            },
            kWait);
        return known ? controller.get() : nullptr;
    }

    // Usable after openTeacher() has succeeded; before that there is no page to ask.
    ClassroomSessionController &teacher() const { return *pages.teacherPage->controller(); }

    // Members are destroyed in reverse order, so the student controllers go first and the pages,
    // whose rig opened them, go last. The two raw pointers own nothing.
    LessonPages pages;
    TeacherLessonView *view = nullptr;
    ClassroomSessionController *student = nullptr;
    std::vector<std::unique_ptr<ClassroomSessionController>> students;
};

} // namespace

// Each test makes its own LessonPages, directly or through TeacherWithStudent, so controllers and
// the navigator's records do not carry over from one test to the next.
class TestTeacherClassroomPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyTestTheme()); }

    // Below protocol level 2 the page has no tabs, patrol panel or scoreboard.
    void protocolLevelShapesThePage_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("lessonTools");
        QTest::newRow("level 1") << 1 << false;
        QTest::newRow("level 3") << 3 << true;
    }
    void protocolLevelShapesThePage()
    {
        QFETCH(int, level);
        QFETCH(bool, lessonTools);
        TeacherWithStudent room(level);
        QVERIFY(room.open());
        TeacherLessonView &view = *room.view;
        // The teacher and one student make 2. open() has waited for the member list alone, and the
        // top bar may still be one rebuild behind it.
        QTRY_COMPARE_WITH_TIMEOUT(view.topBar()->state().memberCount, 2, kWait);

        QCOMPARE(view.topBar()->scoreboardButton()->isVisibleTo(&view), lessonTools);
        QCOMPARE(railLabels(view), lessonTools ? (QStringList{u"题库"_s, u"成绩单"_s}) : QStringList{u"题库"_s});
        QCOMPARE(tabsShown(view), lessonTools);
        // Hidden at both levels here, because no student is focused yet.
        QVERIFY(!view.patrolPanel()->isVisibleTo(&view));
        QCOMPARE(view.mainBoardTitle(), u"共享讲评"_s);
        QCOMPARE(view.topBar()->state().roomCode, room.pages.teacherArgs().roomCode());
        if (lessonTools) {
            view.topBar()->scoreboardButton()->click();
            // The last rail button is "成绩单", as the label check above has settled. Top bar and
            // rail must lead to the same place, hence the same location twice below.
            QTest::mouseClick(view.layoutFrame()->railButtons().last(), Qt::LeftButton);
            const QString scoreboard = scoreboardLocation(room.pages.teacherArgs().roomId());
            QCOMPARE(room.pages.teacherNavigator.pushed, (QStringList{scoreboard, scoreboard}));
            // The scoreboard must work on the page's own controller, not on a second one. The cast
            // throws if the attachment has another type. What is looked at is the attachment of
            // the latest push, the one from the rail.
            QCOMPARE(std::any_cast<ScoreboardRouteArgs>(room.pages.teacherNavigator.lastAttachment).controller,
                     &room.teacher());
        }
    }

    // A server below version 3 is told about once, right after entering.
    void outdatedServerDialogShownOnce_data()
    {
        // Levels 2 and 3 lie on either side of the limit: 2 is the highest that still brings the
        // dialog.
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("outdated");
        QTest::newRow("level 2") << 2 << true;
        QTest::newRow("level 3") << 3 << false;
    }
    void outdatedServerDialogShownOnce()
    {
        QFETCH(int, level);
        QFETCH(bool, outdated);
        LessonPages pages(level);
        QVERIFY(pages.start());
        TeacherLessonView *view = pages.openTeacher();
        QVERIFY(view);
        if (outdated) {
            // The size is compared with 1, not merely with "some", so two dialogs at once would
            // fail too.
            QTRY_COMPARE_WITH_TIMEOUT(openDialogs(view).size(), 1, kWait);
            MessageDialog *dialog = openDialogs(view).front();
            QCOMPARE(dialog->windowTitle(), u"服务端版本较低"_s);
            QCOMPARE(dialog->acceptButton()->text(), u"知道了"_s);
            dialog->acceptButton()->click();
            QTRY_VERIFY(openDialogs(view).isEmpty());
        }
        // Later rebuilds open nothing.
        QTest::mouseClick(view->layoutFrame()->railButtons().front(), Qt::LeftButton);
        // Opening the side bank changes the page. Once no rebuild is pending, a dialog that a
        // rebuild might open would be there, so the check below can rely on its absence. At level
        // 3 that check also shows that no dialog came on entering.
        QTRY_VERIFY_WITH_TIMEOUT(view->sideQuestionBank(), kWait);
        QTRY_VERIFY(!view->rebuildPending());
        QVERIFY(openDialogs(view).isEmpty());
    }

    // Focusing a student shows the patrol panel and the student's board; the
    // panel opens the question bank aimed at that student; "共享" goes back.
    void focusAndPatrol()
    {
        TeacherWithStudent room(3, u"agora"_s);
        QVERIFY(room.open());
        TeacherLessonView &view = *room.view;
        const QString studentId = room.students.front()->clientId();
        // The student may have no entry among the display names; the fallback is then the text
        // expected on the tab.
        const QString name = room.teacher().members().memberDisplayNames().value(studentId, u"学生"_s);
        QTRY_VERIFY_WITH_TIMEOUT(studentTab(view, name), kWait);

        // Tabs are looked up again for each click and not kept, since a rebuild may replace the
        // chips.
        studentTab(view, name)->click();
        QTRY_VERIFY_WITH_TIMEOUT(view.patrolPanel()->isVisibleTo(&view), kWait);
        QCOMPARE(view.patrolPanel()->width(), TeacherLessonView::patrolPanelWidth);
        QCOMPARE(view.mainBoardTitle(), u"学生答题 · 巡视"_s);

        buttonWithText(view.patrolPanel(), u"从题库发给该生"_s)->click();
        QTRY_VERIFY(view.sideQuestionBank());
        QVERIFY(view.sideQuestionBank()->assignsToFocusedStudent());
        // The bank was opened from the patrol panel, yet the rail button "题库" must show it as
        // open, because both control the same side slot.
        QVERIFY(view.layoutFrame()->railButtons().front()->isSelected());
        // The bottom bank keeps serving the whole class even while a student is focused.
        QVERIFY(!view.bottomQuestionBank()->assignsToFocusedStudent());
        // At the narrowest wide form the board gives way beside panel and bank.
        QTRY_VERIFY_WITH_TIMEOUT(view.mainBoard()->host() && view.mainBoard()->host()->roomController(), kWait);
        // Every control of the page, the board's and the bank's among them, has a name to announce.
        QTRY_VERIFY_WITH_TIMEOUT(toolButtonWithTip(view.mainBoard(), u"撤销"_s), kWait);
        // Runs after the wait for the undo button; earlier, the board's tools might not exist yet
        // and would go unchecked. Joining the names makes a failure list the controls concerned.
        QCOMPARE(unnamedControls(&view).join(u", "), QString());
        room.pages.teacherPage->resize(600, 700);
        // The new size takes effect over some turns of the event loop, so the wide form and an
        // open slot are awaited before positions are compared.
        QTRY_VERIFY(view.layoutFrame()->isWide() && view.layoutFrame()->sideSlot()->width() > 0);
        // Panel and board may not overlap: the board starts to the right of the panel's last pixel
        // column, while the panel keeps its fixed width.
        QTRY_VERIFY(view.mainBoard()->geometry().left() > view.patrolPanel()->geometry().right());
        QCOMPARE(view.patrolPanel()->width(), TeacherLessonView::patrolPanelWidth);
        // Closing from inside the bank must also take the selection off the rail button.
        view.sideQuestionBank()->findChild<QToolButton *>(u"collapseQuestionBankButton"_s)->click();
        QTRY_VERIFY(!view.layoutFrame()->isSideSlotOpen());
        QVERIFY(!view.layoutFrame()->railButtons().front()->isSelected());

        studentTab(view, u"共享"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.patrolPanel()->isVisibleTo(&view), kWait);
        QCOMPARE(view.mainBoardTitle(), u"共享讲评"_s);
    }

    // A second switch while the first waits for the server is ignored.
    void collaborationSwitchWhileBusy()
    {
        TeacherWithStudent room(3);
        QVERIFY(room.open());
        TeacherLessonView &view = *room.view;
        QVERIFY(!room.teacher().boards().collaborationEnabled());
        // Both calls are made without a return to the event loop in between, so the second starts
        // while the first still waits for its reply. Were it not ignored, collaboration would end
        // up off.
        startDetached(view.changeCollaboration(true));
        startDetached(view.changeCollaboration(false));
        // Seen from the student's side first: this proves that the switch went through the server
        // and is not merely the teacher's local state.
        QTRY_VERIFY_WITH_TIMEOUT(room.student->boards().collaborationEnabled(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!view.topBar()->state().collaborationBusy, kWait);
        QVERIFY(room.teacher().boards().collaborationEnabled());
        QVERIFY(view.topBar()->state().collaborationEnabled);
    }

    // "打分" saves the score given in the dialog; "清空答题板" asks first and
    // then clears the student's answer board.
    void scoreAndClearTheFocusedStudent()
    {
        TeacherWithStudent room(3);
        QVERIFY(room.open());
        TeacherLessonView &view = *room.view;
        ClassroomSessionController &teacher = room.teacher();
        const QString studentId = room.students.front()->clientId();
        // The question comes before the focus, because the panel offers "打分" only for a student
        // who has one.
        awaitTask(teacher.questions().assignQuestionToStudent(room.pages.anyQuestionId(), studentId));
        awaitTask(teacher.members().focusStudent(studentId));
        QTRY_VERIFY_WITH_TIMEOUT(buttonWithText(view.patrolPanel(), u"打分"_s)->isVisibleTo(&view), kWait);

        buttonWithText(view.patrolPanel(), u"打分"_s)->click();
        QTRY_VERIFY(view.window()->findChild<ScoreDialog *>());
        // Accepted without touching the score, so the value saved has to be the dialog's default.
        view.window()->findChild<ScoreDialog *>()->accept();
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(&view), u"评分已保存"_s, kWait);
        QCOMPARE(teacher.scores().scores().size(), 1);
        QCOMPARE(teacher.scores().scores().front().score, ScoreDialog::defaultScore);
        // Removed by hand, or "评分已保存" might still be up at the end, where the test expects no
        // notice.
        delete Notice::current(&view);

        drawStroke(*room.student);
        // The stroke has to reach the teacher first, so that there is something to clear and no
        // late frame arrives after the clearing.
        QTRY_COMPARE_WITH_TIMEOUT(teacher.boards().answerCache()->strokesForPage(studentId, 0).size(), 1, kWait);
        // Takes one pass through the confirmation with the given button and waits for the dialog
        // to close, so that the next pass again finds exactly one.
        const auto clear = [&](const QString &choice) {
            buttonWithText(view.patrolPanel(), u"清空答题板"_s)->click();
            QTRY_COMPARE(openDialogs(&view).size(), 1);
            MessageDialog *dialog = openDialogs(&view).front();
            QCOMPARE(dialog->windowTitle(), u"清空答题板"_s);
            buttonWithText(dialog, choice)->click();
            QTRY_VERIFY(openDialogs(&view).isEmpty());
        };
        // Cancelling comes first, while the stroke is still there; the panel must then be ready to
        // ask again.
        clear(u"取消"_s);
        clear(u"清空"_s);
        // Read from the student's own controller, so the clearing has made the whole way from the
        // teacher's button to the student's board.
        QTRY_COMPARE_WITH_TIMEOUT(room.student->boards().answerSession()->controller()->historyLength(), 0, kWait);
        QCOMPARE(noticeText(&view), QString());
    }

    // Ending asks first; "取消" keeps the room, "结束" ends it and leads home once.
    void endRoom()
    {
        TeacherWithStudent room(3);
        QVERIFY(room.open());
        TeacherLessonView &view = *room.view;
        // Does not wait for the dialog to close, as ending the room leads away from the page; the
        // cancel branch waits for that itself.
        const auto answer = [&](const QString &choice) {
            view.topBar()->endButton()->click();
            QTRY_COMPARE(openDialogs(&view).size(), 1);
            MessageDialog *dialog = openDialogs(&view).front();
            QCOMPARE(dialog->windowTitle(), u"结束房间"_s);
            buttonWithText(dialog, choice)->click();
        };
        answer(u"取消"_s);
        QTRY_VERIFY(openDialogs(&view).isEmpty());
        QVERIFY(room.pages.teacherNavigator.wentTo.isEmpty());

        answer(u"结束"_s);
        QTRY_VERIFY_WITH_TIMEOUT(room.student->lesson().roomEnded(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(room.teacher().lesson().roomEnded(), kWait);
        // Compares the whole list, so a second way home recorded by then, say one for the reply
        // and one for the room's end, would fail.
        QTRY_COMPARE_WITH_TIMEOUT(room.pages.teacherNavigator.wentTo, QStringList{u"/"_s}, kWait);
    }

    // A board that is still the same board survives every rebuild: the
    // lecture board across member and lesson changes, the patrol area from
    // one student to the next.
    void boardsStayAcrossRebuilds()
    {
        TeacherWithStudent room(3, u"agora"_s);
        QVERIFY(room.open());
        TeacherLessonView &view = *room.view;
        ClassroomSessionController &teacher = room.teacher();
        QTRY_VERIFY_WITH_TIMEOUT(view.mainBoard()->host(), kWait);
        // A QPointer turns null when its widget is destroyed. A new host that happened to get the
        // old address could therefore not pass for the old one.
        const QPointer<QWidget> lectureHost(view.mainBoard()->host());

        // The count has to rise by the end of this step; without a rebuild, an unchanged host
        // would prove nothing.
        const int before = view.rebuildCount();
        ClassroomSessionController *second = room.addStudent();
        QVERIFY(second);
        awaitTask(teacher.members().updateMemberNickname(u"小明"_s, second->clientId()));
        startDetached(view.changeCollaboration(true));
        QTRY_VERIFY_WITH_TIMEOUT(teacher.boards().collaborationEnabled(), kWait);
        QTRY_VERIFY(!view.rebuildPending());
        QVERIFY(view.rebuildCount() > before);
        QCOMPARE(view.mainBoard()->host(), lectureHost.data());

        awaitTask(teacher.members().focusStudent(room.students.front()->clientId()));
        QTRY_COMPARE_WITH_TIMEOUT(view.mainBoardTitle(), u"学生答题 · 巡视"_s, kWait);
        // The student's board is a different board, so the lecture host must be gone and not
        // merely hidden.
        QVERIFY(!lectureHost);
        QTRY_VERIFY_WITH_TIMEOUT(view.mainBoard()->host(), kWait);
        const QPointer<ClassroomWhiteboardSurface> patrolArea(view.mainBoard());
        const QPointer<QWidget> patrolHost(view.mainBoard()->host());
        awaitTask(teacher.members().focusStudent(second->clientId()));
        // The title reads the same for both students, so it cannot tell when the focus has moved;
        // the client id can.
        QTRY_COMPARE_WITH_TIMEOUT(teacher.members().focusedStudentClientId(), std::optional(second->clientId()), kWait);
        // The pointers are compared after the rebuild for the second student, not before it.
        QTRY_VERIFY(!view.rebuildPending());
        QCOMPARE(view.mainBoard(), patrolArea.data());
        QCOMPARE(view.mainBoard()->host(), patrolHost.data());
    }

    // The students' answer boards stream to the teacher's cache without
    // rebuilding the page.
    void answerFramesDoNotRebuild()
    {
        TeacherWithStudent room(3);
        QVERIFY(room.open());
        // Four more beside the one from open(), five students in all.
        for (int i = 0; i < 4; ++i)
            QVERIFY(room.addStudent());
        TeacherLessonView &view = *room.view;
        ClassroomSessionController &teacher = room.teacher();
        // Each call draws one more stroke per student. The argument is the total expected on each
        // board afterwards, 1 and then 2, not the number to draw.
        const auto eachStudentDraws = [&](std::size_t strokes) {
            for (const auto &student : room.students)
                drawStroke(*student);
            return QTest::qWaitFor(
                [&] {
                    return std::all_of(room.students.begin(), room.students.end(), [&](const auto &student) {
                        return teacher.boards().answerCache()->strokesForPage(student->clientId(), 0).size() == strokes;
                    });
                },
                kWait);
        };
        // A student's first answer frame may still name a student the room
        // had not named yet (a members change); the later frames are answers only.
        QVERIFY(eachStudentDraws(1));
        QTRY_VERIFY(!view.rebuildPending());
        // Taken once the rebuilds from joining and from the first frames are over, so the
        // difference belongs to the second round alone.
        const int before = view.rebuildCount();

        QVERIFY(eachStudentDraws(2));
        // A rebuild held back until the next frame would not show at once. Two frame intervals
        // give it time to run and be counted.
        QTest::qWait(2 * int(FrameThrottle::frameInterval.count()));
        QCOMPARE(view.rebuildCount(), before);
        QVERIFY(!view.rebuildPending());
    }

    // A name that looks like markup is shown as it is: tabs, patrol panel,
    // member list and score dialog.
    void namesShownLiterally()
    {
        TeacherWithStudent room(3);
        QVERIFY(room.open());
        TeacherLessonView &view = *room.view;
        ClassroomSessionController &teacher = room.teacher();
        const QString studentId = room.students.front()->clientId();
        // Read as rich text, this would show a bold x and lose its tags.
        const QString name = u"<b>x</b>"_s;
        awaitTask(teacher.members().updateMemberNickname(name, studentId));
        awaitTask(teacher.questions().assignQuestionToStudent(room.pages.anyQuestionId(), studentId));
        awaitTask(teacher.members().focusStudent(studentId));
        QTRY_VERIFY_WITH_TIMEOUT(studentTab(view, name), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(buttonWithText(view.patrolPanel(), u"打分"_s)->isVisibleTo(&view), kWait);

        // The member list and the score dialog are opened together, so one search of the window
        // covers them and the patrol panel.
        view.topBar()->membersButton()->click();
        buttonWithText(view.patrolPanel(), u"打分"_s)->click();
        QTRY_VERIFY(view.window()->findChild<ScoreDialog *>());
        QTRY_VERIFY(view.window()->findChild<QWidget *>(u"memberListBody"_s));

        QStringList places;
        // Covers labels; the tab is a Chip, and studentTab() has already found it under the
        // literal name.
        for (const QLabel *label : view.window()->findChildren<QLabel *>()) {
            if (!label->text().contains(name))
                continue;
            // text() returns the source whatever the format, so finding the name is not enough.
            // The default, Qt::AutoText, would take it for markup.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            places << label->objectName();
        }
        // Expects at least the patrol panel, the member list and the score dialog. On failure the
        // message names the labels found.
        QVERIFY2(places.size() >= 3, qPrintable(places.join(u',')));
        view.window()->findChild<ScoreDialog *>()->reject();
    }
};

QTEST_MAIN(TestTeacherClassroomPage)
#include "test_teacher_classroom_page.moc"
