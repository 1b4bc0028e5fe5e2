// The student's classroom page against a real sorvaly-server: the dual-track
// layout (split, drag, arrangement, full screen and folding), the plus layout
// of older servers, the score notice and the end of the room.
#include "features/classroom/classroom_landscape_layout.h"
#include "features/classroom/score_notice_banner.h"
#include "features/classroom/student_dual_track_layout.h"
#include "features/classroom/track_resize_handle.h"
#include "features/questions/question_display_panel.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "lesson_pages.h"
#include "support/await_task.h"
#include "support/widget_lookup.h"
#include "ui/notice.h"
#include "ui/themed_button.h"
#include "ui/top_bar.h"

#include <QScopeGuard>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// The tests drive a student's real page with mouse, keys and clicks. Each one starts its own
// LessonPages at a protocol level and then opens students in it: level 3 gives the dual-track
// layout, level 1 the plus layout. Where a teacher takes part, his controller acts through the
// server, so what the students see is polled with a timeout instead of being read at once.
// Geometry is likewise read only after the body has reached the window's width.
constexpr int kWait = LessonPages::wait;

// The tracks' extents along the arrangement.
struct Split
{
    int lecture;
    int answer;
};

// Leaves out the handle, so the two extents add up to the body's length less the handle's
// thickness.
Split split(const StudentDualTrackLayout &layout)
{
    if (layout.isRow())
        return {layout.lectureTrack()->width(), layout.answerTrack()->width()};
    return {layout.lectureTrack()->height(), layout.answerTrack()->height()};
}

// Drags the handle by dx, dy with the mouse.
void dragHandle(TrackResizeHandle *handle, QPoint by)
{
    // Positions are relative to the handle, so each drag starts from wherever the previous one
    // left it.
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + by);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + by);
}

bool shows(const QWidget *root, const QWidget *part)
{
    // Asks about visibility relative to the root, so the answer does not depend on the root itself
    // being on screen. A missing part counts as not shown.
    return part && part->isVisibleTo(root);
}

} // namespace

class TestStudentClassroomPage : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the theme is in place when pages are built.
    void initTestCase() { QVERIFY(applyTestTheme()); }

    // The lecture starts at 45 % of the space beside the handle; dragging
    // stops at 30 % and 70 %; the keys move it too; a drag over a body
    // without height changes nothing.
    void splitAndDrag()
    {
        LessonPages pages(3);
        QVERIFY(pages.start());
        StudentLessonView *view = pages.openStudent({1000, 700});
        // openStudent() gives null when no lesson appears, so this check must come before the view
        // is used.
        QVERIFY(view);
        StudentDualTrackLayout &layout = *view->dualTrackLayout();
        QTRY_COMPARE(layout.body()->width(), 1000);
        QVERIFY(layout.isRow());
        QCOMPARE(layout.lecturePercent(), 45);
        // The handle takes 12 of the 1000 pixels. 988 × 0.45 = 444.6 rounds to 445, and the answer
        // track gets the remaining 543.
        QCOMPARE(split(layout).lecture, 445); // 988 × 45 %
        QCOMPARE(split(layout).answer, 543);
        QCOMPARE(layout.resizeHandle()->width(), TrackResizeHandle::thickness);
        QCOMPARE(layout.resizeHandle()->height(), layout.body()->height());

        dragHandle(layout.resizeHandle(), {100, 40});
        // A drag is measured against the whole body: 100 of 1000 pixels adds 0.10 to 0.45. The 40
        // pixels downwards do not count in a row.
        QCOMPARE(layout.lectureFraction(), 0.55);
        dragHandle(layout.resizeHandle(), {2000, 0});
        QCOMPARE(layout.lectureFraction(), StudentDualTrackLayout::maximumLectureFraction);
        QCOMPARE(split(layout).lecture, 692); // 988 × 70 %
        dragHandle(layout.resizeHandle(), {-2000, 0});
        QCOMPARE(layout.lecturePercent(), 30);
        // 988 × 0.3 = 296.4 rounds to 296 for the lecture.
        QCOMPARE(split(layout).answer, 988 - 296);

        layout.resizeHandle()->setFocus();
        QTest::keyClick(layout.resizeHandle(), Qt::Key_Right);
        // A key press moves the split by keyStep pixels, converted to a fraction of the 1000-pixel
        // body just as a drag is.
        QCOMPARE(layout.lectureFraction(), 0.3 + TrackResizeHandle::keyStep / 1000.0);
        QTest::keyClick(layout.resizeHandle(), Qt::Key_Down); // not along the row
        QCOMPARE(layout.lectureFraction(), 0.3 + TrackResizeHandle::keyStep / 1000.0);

        // At 500 pixels wide the tracks are stacked, so a drag would be measured against the
        // height, which is zero here.
        layout.body()->resize(500, 0);
        const double before = layout.lectureFraction();
        layout.dragLecture(100);
        QCOMPARE(layout.lectureFraction(), before);
    }

    // Every control of the student's page, both boards' among them, has a
    // name a screen reader announces.
    void everyControlHasAName()
    {
        LessonPages pages(3, u"agora"_s);
        QVERIFY(pages.start());
        StudentLessonView *view = pages.openStudent({1000, 700});
        QVERIFY(view);
        // Waits for the board's undo button. Without it the check below could pass before the
        // board's tools exist.
        QTRY_VERIFY_WITH_TIMEOUT(toolButtonWithTip(view->dualTrackLayout()->answerBoard(), u"撤销"_s), kWait);
        // Joining the names makes a failure list the offending controls.
        QCOMPARE(unnamedControls(view).join(u", "_s), QString());
    }

    // 600 pixels and more: side by side; 599: stacked, dragged up and down.
    void arrangementFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("row");
        // The two rows sit on either side of the limit, so 600 itself still counts as a row.
        QTest::newRow("600") << 600 << true;
        QTest::newRow("599") << 599 << false;
    }
    void arrangementFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, row);
        LessonPages pages(3);
        QVERIFY(pages.start());
        StudentLessonView *view = pages.openStudent({width, 800});
        QVERIFY(view);
        StudentDualTrackLayout &layout = *view->dualTrackLayout();
        QTRY_COMPARE(layout.body()->width(), width);
        QCOMPARE(layout.isRow(), row);
        QCOMPARE(layout.resizeHandle()->arrangement(), row ? Qt::Horizontal : Qt::Vertical);
        const QRect lecture = layout.lectureTrack()->geometry();
        const QRect answer = layout.answerTrack()->geometry();
        if (row) {
            // QRect::right() is left + width - 1, so 1 is added to reach the first pixel after the
            // lecture. The same holds for bottom() in the column.
            QCOMPARE(answer.left(), lecture.right() + 1 + TrackResizeHandle::thickness);
            QCOMPARE(answer.height(), lecture.height());
        } else {
            QCOMPARE(answer.top(), lecture.bottom() + 1 + TrackResizeHandle::thickness);
            QCOMPARE(answer.width(), width);
            const int space = layout.body()->height() - TrackResizeHandle::thickness;
            QCOMPARE(lecture.height(), qRound(space * 0.45));
            dragHandle(layout.resizeHandle(), {300, 0}); // across the column: ignored
            QCOMPARE(layout.lecturePercent(), 45);
            // Dragging by the whole free height from 45 % would pass the end, so the split stops
            // at its upper limit.
            dragHandle(layout.resizeHandle(), {0, space});
            QCOMPARE(layout.lecturePercent(), 70);
        }
    }

    // Full screen, then fold, then expand: back to two tracks, not full screen.
    void fullScreenFoldAndExpand()
    {
        LessonPages pages(3);
        QVERIFY(pages.start());
        StudentLessonView *view = pages.openStudent();
        QVERIFY(view);
        StudentDualTrackLayout &layout = *view->dualTrackLayout();
        QCOMPARE(layout.fullscreenButton()->text(), u"全屏讲解"_s);

        layout.fullscreenButton()->click();
        QVERIFY(layout.isLectureFullscreen());
        QCOMPARE(layout.fullscreenButton()->text(), u"返回双轨"_s);
        QVERIFY(!shows(&layout, layout.answerTrack()));
        QVERIFY(!shows(&layout, layout.resizeHandle()));
        // With the answer track and the handle hidden, the lecture fills the whole body.
        QCOMPARE(layout.lectureTrack()->geometry(), layout.body()->rect());

        layout.foldButton()->click();
        QVERIFY(layout.isLectureFolded());
        // Folding also ends full screen, which is why expanding later leads back to two tracks.
        QVERIFY(!layout.isLectureFullscreen());
        QVERIFY(!shows(&layout, layout.lectureTrack()));
        QVERIFY(shows(&layout, layout.expandButton()));
        QVERIFY(shows(&layout, layout.answerTrack()));
        QVERIFY(layout.answerTrack()->geometry().top() >= layout.expandButton()->geometry().bottom());

        layout.expandButton()->click();
        QVERIFY(!layout.isLectureFolded());
        QVERIFY(!layout.isLectureFullscreen());
        QVERIFY(shows(&layout, layout.lectureTrack()));
        QVERIFY(shows(&layout, layout.answerTrack()));
        QVERIFY(!shows(&layout, layout.expandButton()));
        // Neither full screen nor folding touches the stored split.
        QCOMPARE(layout.lecturePercent(), 45);
    }

    // Below protocol level 2: one lecture board, the displayed question at the
    // side of a wide window and under the board of a narrow one.
    void plusLayoutForOlderServers_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 600;
        QTest::newRow("narrow") << 599;
    }
    void plusLayoutForOlderServers()
    {
        QFETCH(int, width);
        LessonPages pages(1);
        QVERIFY(pages.start());
        StudentLessonView *view = pages.openStudent({width, 700});
        QVERIFY(view);
        // Below level 2 there is no dual-track layout, and this null is how callers tell the two
        // layouts apart.
        QVERIFY(!view->dualTrackLayout());
        ClassroomLandscapeLayout &layout = *view->plusLayout();
        QTRY_COMPARE(layout.width(), width);
        QCOMPARE(view->findChildren<ClassroomWhiteboardSurface *>().size(), 1);
        QVERIFY(!view->findChild<ScoreNoticeBanner *>());
        QVERIFY(layout.railButtons().isEmpty());
        // Taken from the layout's own limit, so the expectation follows the constant and not the
        // row's name.
        const bool wide = width >= ClassroomLandscapeLayout::wideMinimumWidth;
        QCOMPARE(layout.isWide(), wide);
        // Exactly one of the two panels shows, and the last check makes sure that it is the one
        // holding the question.
        QCOMPARE(shows(view, layout.sidePanel()), wide);
        QCOMPARE(shows(view, layout.bottomPanel()), !wide);
        QVERIFY(qobject_cast<QuestionDisplayPanel *>(wide ? layout.sidePanel() : layout.bottomPanel()));
    }

    // A score notice stays until "知道了"; a newer score replaces its text.
    void scoreNoticeStaysUntilDismissed()
    {
        LessonPages pages(3);
        QVERIFY(pages.start());
        // Declared after the pages, so the teacher's controller is destroyed before them.
        const std::unique_ptr<ClassroomSessionController> teacher = pages.rig().open(pages.teacherArgs());
        StudentLessonView *view = pages.openStudent();
        QVERIFY(view);
        ScoreNoticeBanner &banner = *view->dualTrackLayout()->scoreBanner();
        QVERIFY(!shows(view, &banner));
        // The score is addressed to this client id, and front() needs a student to have been
        // opened already.
        const QString studentId = pages.students.front()->args->clientId();
        const QString itemId = pages.anyQuestionId();

        // The awaited task covers only the teacher's submission. The notice reaches the student
        // separately and is polled for.
        awaitTask(teacher->scores().submitScore(u"好"_s, itemId, 90, studentId));
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, &banner), kWait);
        QVERIFY(banner.message().contains(u"90"_s));
        // Sent while the first notice still shows, so the same banner must change its text without
        // being dismissed.
        awaitTask(teacher->scores().submitScore(std::nullopt, itemId, 75, studentId));
        QTRY_VERIFY_WITH_TIMEOUT(banner.message().contains(u"75"_s), kWait);
        QVERIFY(shows(view, &banner));

        banner.dismissButton()->click();
        QTRY_VERIFY(!shows(view, &banner));
    }

    // A room that cannot be entered shows why, under the page's title, and leads home.
    void enteringFailsVisibly()
    {
        LessonPages pages(3);
        QVERIFY(pages.start());
        // The preference store cannot be created below a regular file.
        QTemporaryFile file;
        QVERIFY(file.open());
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", file.fileName().toUtf8() + "/config");
        // Restores the variable however the test ends, including a failed check that returns
        // early, so that later tests get the usual folder.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", configHome); });
        // No lesson view comes, yet the page stays in the students list, so its error display can
        // be examined.
        QVERIFY(!pages.openStudent());
        StudentClassroomPage &page = *pages.students.front()->page;
        QTRY_VERIFY_WITH_TIMEOUT(buttonWithText(&page, u"返回首页"_s), kWait);
        QVERIFY(!page.controller());
        // Without a controller there is no lesson to leave, so the page must not ask for
        // confirmation.
        QVERIFY(!page.asksBeforeLeaving());
        QCOMPARE(page.findChild<TopBar *>()->title(), u"学生课堂"_s);
        // Only the start of the message is compared, because the folder's path after it changes
        // with each temporary file.
        bool explained = false;
        for (const QLabel *label : page.findChildren<QLabel *>())
            explained = explained || label->text().startsWith(u"连接失败：无法进入课堂（无法创建偏好设置文件夹 "_s);
        QVERIFY(explained);
        buttonWithText(&page, u"返回首页"_s)->click();
        // The whole list is compared, so a second navigation would fail the test too.
        QCOMPARE(pages.students.front()->navigator.wentTo, QStringList{u"/"_s});
    }

    // "room_ended" sends every student home with "课堂已结束".
    void roomEndSendsEveryStudentHome()
    {
        LessonPages pages(3);
        QVERIFY(pages.start());
        const std::unique_ptr<ClassroomSessionController> teacher = pages.rig().open(pages.teacherArgs());
        // Two students are opened to show that the end reaches more than one page.
        QVERIFY(pages.openStudent());
        QVERIFY(pages.openStudent());
        awaitTask(teacher->endRoom());
        for (const auto &student : pages.students) {
            QTRY_COMPARE_WITH_TIMEOUT(student->navigator.wentTo, QStringList{u"/"_s}, kWait);
            // The test's navigator only records the route, so the page still exists here. The
            // notice is read without a wait and must be up by the time the navigation is recorded.
            const Notice *notice = Notice::current(student->page.get());
            QVERIFY(notice);
            QCOMPARE(notice->text(), u"课堂已结束"_s);
        }
    }
};

QTEST_MAIN(TestStudentClassroomPage)
#include "test_student_classroom_page.moc"
