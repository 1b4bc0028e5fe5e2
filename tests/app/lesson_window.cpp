/*
 * Drives the real application window by finding widgets by type, object name or visible text,
 * pressing them, and spinning the event loop until the result shows. Pages are looked up through
 * the router on each call, because a step such as joining a room or opening the scoreboard changes
 * the current page. The steps build on each other: consent and role come before a room, a
 * classroom page before boards, questions and scores. A step that finds its page missing or runs
 * out of time mostly reports false or an empty optional, so a caller can stop at the first one
 * that fails.
 */
#include "lesson_window.h"

#include "support/file_dialog_answer.h"
#include "support/widget_lookup.h"

#include "board_view/fast_room_view.h"
#include "fastboard/fast_room_controller.h"
#include "features/classroom/classroom_landscape_layout.h"
#include "features/classroom/classroom_left_rail_action.h"
#include "features/classroom/collaboration_toggle.h"
#include "features/classroom/connection_banner.h"
#include "features/classroom/score_notice_banner.h"
#include "features/classroom/student_classroom_page.h"
#include "features/classroom/student_dual_track_layout.h"
#include "features/classroom/student_lesson_view.h"
#include "features/classroom/teacher_classroom_page.h"
#include "features/classroom/teacher_lesson_view.h"
#include "features/classroom/teacher_patrol_side_panel.h"
#include "features/classroom/teacher_top_bar.h"
#include "features/questions/question_item_tile.h"
#include "features/questions/question_list_panel.h"
#include "features/scoring/score_dialog.h"
#include "features/scoring/scoreboard_page.h"
#include "features/whiteboard/agora_fastboard_host.h"
#include "features/whiteboard/agora_fastboard_toolbar.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "session/classroom/classroom_session_controller.h"
#include "ui/app_router.h"
#include "ui/chip.h"
#include "ui/message_dialog.h"
#include "ui/notice.h"
#include "ui/theme.h"
#include "ui/themed_button.h"
#include "ui/toggle_switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop until the condition holds, or gives false after LessonWindow::wait (30 s).
// The condition is called again and again, so it should only look. Pages and dialogs can come and
// go meanwhile, so a widget pointer taken before the call may not outlive it.
bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, LessonWindow::wait);
}

// The row of the open member list whose title is `name`.
QWidget *memberRow(const QWidget *window, const QString &name)
{
    // The first row with this title wins, so two members of the same name cannot be told apart
    // here.
    for (QWidget *row : window->findChildren<QWidget *>(u"memberRow"_s)) {
        const auto *title = row->findChild<QLabel *>(u"memberRowTitle"_s);
        if (title && title->text() == name)
            return row;
    }
    return nullptr;
}

} // namespace

LessonWindow::LessonWindow(const ApiClientFactory &apiClientFactory)
    : m_window(createAppTheme(), apiClientFactory)
{
    // Shown at once, since Qt reports a child widget as visible only when its window is, and many
    // waits below test isVisible().
    m_window.show();
}

QString LessonWindow::location() const
{
    return m_window.router()->currentLocation();
}

QWidget *LessonWindow::page() const
{
    return m_window.router()->currentPage();
}

QString LessonWindow::notice() const
{
    const Notice *shown = Notice::current(&m_window);
    return shown ? shown->text() : QString();
}

QFileDialog *LessonWindow::fileDialog() const
{
    return shownFileDialog(&m_window);
}

// Tries the teacher's page, then the student's; any other page, such as home, gives null.
ClassroomSessionController *LessonWindow::controller() const
{
    QWidget *page = m_window.router()->currentPage();
    if (auto *teacher = qobject_cast<TeacherClassroomPage *>(page))
        return teacher->controller();
    if (auto *student = qobject_cast<StudentClassroomPage *>(page))
        return student->controller();
    return nullptr;
}

TeacherLessonView *LessonWindow::teacherView() const
{
    auto *page = qobject_cast<TeacherClassroomPage *>(m_window.router()->currentPage());
    return page ? page->lessonView() : nullptr;
}

StudentDualTrackLayout *LessonWindow::studentLayout() const
{
    auto *page = qobject_cast<StudentClassroomPage *>(m_window.router()->currentPage());
    // Null on another page and also while the student page has no lesson view, so a non-null
    // result tells joinRoom that the lesson is really there.
    return page && page->lessonView() ? page->lessonView()->dualTrackLayout() : nullptr;
}

AgoraFastboardHost *LessonWindow::lectureBoard() const
{
    // The teacher's view decides first; only without one is the student's layout asked, so the
    // same call serves both roles.
    if (TeacherLessonView *view = teacherView())
        return view->mainBoard()->host();
    return studentLayout() ? studentLayout()->lectureBoard()->host() : nullptr;
}

AgoraFastboardHost *LessonWindow::answerBoard() const
{
    return studentLayout() ? studentLayout()->answerBoard()->host() : nullptr;
}

QString LessonWindow::connectionBannerText() const
{
    for (const ConnectionBanner *banner : m_window.findChildren<ConnectionBanner *>()) {
        // Both checks are needed: a banner can be visible as a widget while its state says hidden,
        // or belong to a page that is not showing.
        if (banner->isVisible() && banner->state() != ConnectionBannerState::hidden)
            return banner->text();
    }
    return QString();
}

bool LessonWindow::pressReconnect()
{
    QPushButton *button = nullptr;
    // The condition stores the button on each poll, so after a successful wait it is the one just
    // seen visible, even if the banner was rebuilt in between.
    if (!waitFor([&] {
            button = m_window.findChild<QPushButton *>(u"reconnectButton"_s);
            return button && button->isVisible();
        }))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

ScoreboardPage *LessonWindow::scoreboard() const
{
    return qobject_cast<ScoreboardPage *>(m_window.router()->currentPage());
}

// --- Home --------------------------------------------------------------------

bool LessonWindow::acceptConsent()
{
    // The button stands for the whole consent dialog: the step waits for it to appear, presses it,
    // and succeeds once no such button is found.
    if (!waitFor([this] { return buttonWithText(&m_window, u"同意并继续"_s) != nullptr; }))
        return false;
    buttonWithText(&m_window, u"同意并继续"_s)->click();
    return waitFor([this] { return buttonWithText(&m_window, u"同意并继续"_s) == nullptr; });
}

// The home page reads its preferences once it is shown; a press before that
// is answered "正在初始化，请稍后再试" and is made again. Reading them also
// fills in the room code last used, so `fill` types the fields anew right
// before each press.
bool LessonWindow::pressUntil(QPushButton *button, const std::function<bool()> &entered)
{
    const QString starting = u"正在初始化，请稍后再试"_s;
    // At most 50 presses. Each wait ends on entering the room or on the "still starting" notice;
    // any other notice lets the wait run out and the step fails without another press.
    for (int attempt = 0; attempt < 50; ++attempt) {
        button->click();
        if (!waitFor([&] { return entered() || notice() == starting; }))
            return false;
        // Asked again because the wait may have ended on the notice instead. The button is pressed
        // again only when this is false, that is, while the home page has not been left.
        if (entered())
            return true;
        // Removed so that the next wait cannot end on the old notice; deleting null does nothing.
        delete Notice::current(&m_window);
        QTest::qWait(20);
    }
    return false;
}

void LessonWindow::chooseRole(const QString &role)
{
    // Called first by createRoom and joinRoom. A role text that matches no button changes nothing.
    for (QToolButton *button : m_window.router()->currentPage()->findChildren<QToolButton *>()) {
        if (button->text() == role)
            button->click();
    }
}

std::optional<QString> LessonWindow::createRoom()
{
    chooseRole(u"教师"_s);
    // The teacher's lesson view appearing is the proof that the room was entered; only then can
    // the top bar be asked for the room code.
    if (!pressUntil(buttonWithText(m_window.router()->currentPage(), u"创建房间"_s),
                    [this] { return teacherView() != nullptr; }))
        return std::nullopt;
    return teacherView()->topBar()->state().roomCode;
}

bool LessonWindow::joinRoom(const QString &code)
{
    chooseRole(u"学生"_s);
    QWidget *home = m_window.router()->currentPage();
    // The code must be in the field before the first press, as the press is what submits it.
    home->findChild<QLineEdit *>(u"roomCodeField"_s)->setText(code);
    return pressUntil(buttonWithText(home, u"加入房间"_s), [this] { return studentLayout() != nullptr; });
}

// --- Boards ------------------------------------------------------------------

bool LessonWindow::drawOnLectureBoard()
{
    return draw(lectureBoard());
}

bool LessonWindow::drawOnAnswerBoard()
{
    return draw(answerBoard());
}

bool LessonWindow::draw(AgoraFastboardHost *host)
{
    // The controller is fetched anew on each poll, since the host may not have one yet. Input sent
    // before the board is connected and writable would leave no stroke to wait for, and a board
    // that stays read-only for the whole wait gives false.
    if (!host || !waitFor([host] {
            return host->roomController() && host->roomController()->phase() == u"connected"_s
                && host->roomController()->isWritable();
        }))
        return false;
    QWidget *view = host->roomView();
    // Starts a quarter of the way across at mid height, which leaves room for the whole zig-zag.
    QPoint at(view->width() / 4, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    // Four steps up and four down, three times over. On a view 600 wide each step moves 10 to the
    // right, so the stroke runs from x = 150 to 390; its height goes 48 above the start and comes
    // back to it.
    for (int step = 0; step < 24; ++step) {
        at += QPoint(view->width() / 60, (step % 8 < 4) ? -12 : 12);
        // A drag in Qt is a move event whose changed button is none and whose held buttons include
        // the left one. sendEvent delivers it before returning, so the event can live on the
        // stack.
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, at);
    // True means that the input was delivered, not that the stroke has reached a scene;
    // awaitElements is the step that waits for that.
    return true;
}

bool LessonWindow::awaitElements(const QString &board, int count)
{
    return waitFor([&] {
        // Any name other than "answer" means the lecture board. The host is looked up on every
        // poll, so the wait may begin before the board exists.
        AgoraFastboardHost *host = board == u"answer"_s ? answerBoard() : lectureBoard();
        // The size is cast to a signed type to compare cleanly with the int count. Elements that
        // were there before count too, so a caller waiting for a new stroke passes the old number
        // plus one.
        return host && host->roomController() && qsizetype(host->roomController()->scene().elements(0).size()) >= count;
    });
}

QWidget *LessonWindow::awaitLectureBoardToolbar()
{
    // Used as the condition and again for the result, so the pointer returned is looked up after
    // the wait. It asks for the same connected and writable state as draw, and then for the
    // toolbar itself.
    const auto toolbar = [this]() -> QWidget * {
        AgoraFastboardHost *host = lectureBoard();
        FastRoomController *room = host ? host->roomController() : nullptr;
        return room && room->phase() == u"connected"_s && room->isWritable()
            ? host->findChild<AgoraFastboardToolbar *>()
            : nullptr;
    };
    return waitFor([&] { return toolbar() != nullptr; }) ? toolbar() : nullptr;
}

// --- Teacher -----------------------------------------------------------------

bool LessonWindow::clickFocusTab(const QString &name)
{
    TeacherLessonView *view = teacherView();
    // Safe to build with a null view, because the check below tests the view before the lambda is
    // ever called.
    const auto tab = [view, name]() -> Chip * {
        for (Chip *chip : view->findChildren<Chip *>(u"focusTab"_s)) {
            if (chip->text() == name)
                return chip;
        }
        return nullptr;
    };
    if (!view || !waitFor([&] { return tab() != nullptr; }))
        return false;
    tab()->click();
    // Every tab other than "共享" is taken as a student's. For "共享" the wait is for the patrol panel
    // to be hidden, for a student's name to be shown.
    const bool patrol = name != u"共享"_s;
    return waitFor([view, patrol] { return view->patrolPanel()->isVisible() == patrol; });
}

bool LessonWindow::switchCollaboration(bool enabled)
{
    TeacherLessonView *view = teacherView();
    if (!view)
        return false;
    // The switch only toggles, so it is pressed only when the state differs; a press in the wanted
    // state would turn it the other way.
    if (view->topBar()->state().collaborationEnabled != enabled)
        view->topBar()->collaborationToggle()->toggleSwitch()->click();
    // The wanted state alone is not enough: the step also waits until the change is no longer
    // busy, so the next step does not start in the middle of it.
    return waitFor([view, enabled] {
        return view->topBar()->state().collaborationEnabled == enabled && !view->topBar()->state().collaborationBusy;
    });
}

bool LessonWindow::pushFirstQuestion()
{
    TeacherLessonView *view = teacherView();
    if (!view)
        return false;
    // Pressed only when the bank is not open yet, as the rail's first button is what brings it up.
    if (!view->sideQuestionBank())
        QTest::mouseClick(view->layoutFrame()->railButtons().front(), Qt::LeftButton);
    if (!waitFor([view] { return view->sideQuestionBank() != nullptr; }))
        return false;
    QuestionListPanel *bank = view->sideQuestionBank();
    // A bank that already lists questions is used as it is; the search is pressed only for an
    // empty one.
    if (bank->tiles().isEmpty()) {
        bank->findChild<QPushButton *>(u"questionSearchButton"_s)->click();
        if (!waitFor([bank] { return !bank->tiles().isEmpty(); }))
            return false;
    }
    // The wait below takes any notice as the outcome, so one left over from an earlier step has to
    // go before the tap.
    delete Notice::current(&m_window);
    // Copied before the tap for comparison afterwards. With no question shown it is empty, and an
    // empty optional differs from any question.
    const std::optional<QuestionSnapshot> shownBefore = controller()->questions().currentQuestion();
    QTest::mouseClick(bank->tiles().front(), Qt::LeftButton);
    // A push to students ends with a notice; one to the room shows the question there.
    return waitFor([&] { return !notice().isEmpty() || controller()->questions().currentQuestion() != shownBefore; });
}

bool LessonWindow::scoreFocusedStudent(int score)
{
    TeacherLessonView *view = teacherView();
    // The button is looked up once, in the patrol panel; without a teacher's view or button the
    // step fails at once, while a hidden button is waited for.
    QPushButton *button = view ? buttonWithText(view->patrolPanel(), u"打分"_s) : nullptr;
    if (!button || !waitFor([button] { return button->isVisible(); }))
        return false;
    button->click();
    if (!waitFor([view] { return view->window()->findChild<ScoreDialog *>() != nullptr; }))
        return false;
    auto *dialog = view->window()->findChild<ScoreDialog *>();
    // QSlider keeps the value within its own range, so a score outside it is clamped before the
    // dialog is accepted.
    dialog->findChild<QSlider *>()->setValue(score);
    dialog->accept();
    // Success is the saved notice, not the closing of the dialog.
    return waitFor([this] { return notice() == u"评分已保存"_s; });
}

bool LessonWindow::selectStudents(const QStringList &names)
{
    TeacherLessonView *view = teacherView();
    if (!view)
        return false;
    view->topBar()->membersButton()->click();
    if (!waitFor([this] { return m_window.findChild<QWidget *>(u"memberListBody"_s) != nullptr; }))
        return false;
    // Switches the open list to batch selection, which the ticks below depend on.
    buttonWithText(&m_window, u"批量推题"_s)->click();
    for (const QString &name : names) {
        // A name without a row ends the step with the list still open. The names must be distinct:
        // a repeated one would click the same box twice and clear it.
        QWidget *row = memberRow(&m_window, name);
        if (!row)
            return false;
        row->findChild<QCheckBox *>(u"memberRowCheck"_s)->click();
    }
    // The button carries the number selected, for example "已选 2 人，请从题库推题" for two names, so
    // finding it confirms that every tick was counted.
    const QString push = u"已选 %1 人，请从题库推题"_s.arg(names.size());
    if (!waitFor([&] { return buttonWithText(&m_window, push) != nullptr; }))
        return false;
    buttonWithText(&m_window, push)->click();
    // Pressing that button closes the list, which leaves the question bank free for
    // pushFirstQuestion.
    return waitFor([this] { return m_window.findChild<QWidget *>(u"memberListBody"_s) == nullptr; });
}

bool LessonWindow::renameStudent(const QString &name, const QString &newName)
{
    TeacherLessonView *view = teacherView();
    if (!view)
        return false;
    view->topBar()->membersButton()->click();
    if (!waitFor([&] { return memberRow(&m_window, name) != nullptr; }))
        return false;
    const QList<QAction *> entries =
        memberRow(&m_window, name)->findChild<QToolButton *>(u"memberRowMenu"_s)->menu()->actions();
    // Chosen by position: an entry added below this one would be triggered in its place.
    entries.last()->trigger(); // "改昵称"
    if (!waitFor([this] { return m_window.findChild<QDialog *>(u"renameMemberDialog"_s) != nullptr; }))
        return false;
    auto *dialog = m_window.findChild<QDialog *>(u"renameMemberDialog"_s);
    dialog->findChild<QLineEdit *>(u"renameField"_s)->setText(newName);
    dialog->accept();
    // The open list keeps the rows it opened with; the room has the new name.
    if (!waitFor([&] { return controller()->members().memberDisplayNames().values().contains(newName); }))
        return false;
    // The list stays open after the rename and is closed by Escape, so that the next step can open
    // it afresh.
    QTest::keyClick(m_window.findChild<QWidget *>(u"memberListBody"_s), Qt::Key_Escape);
    return waitFor([this] { return m_window.findChild<QWidget *>(u"memberListBody"_s) == nullptr; });
}

bool LessonWindow::openScoreboard()
{
    TeacherLessonView *view = teacherView();
    if (!view)
        return false;
    view->topBar()->scoreboardButton()->click();
    // Not waited for: the scoreboard has to be the current page by the time the click returns.
    return scoreboard() != nullptr;
}

bool LessonWindow::startScoresExport()
{
    ScoreboardPage *page = scoreboard();
    if (!page)
        return false;
    page->findChild<QToolButton *>(u"exportScoresButton"_s)->click();
    // Leaves the save dialog open on success; exportScores goes on to answer it.
    return waitFor([this] { return fileDialog() != nullptr; });
}

std::optional<QByteArray> LessonWindow::exportScores(const QString &path)
{
    if (!startScoresExport())
        return std::nullopt;
    answerFileDialog(fileDialog(), path);
    QFile file(path);
    // The file can exist before anything is written to it, so its size is checked as well. The
    // path should be a new one, since an older file with content would end the wait at once.
    if (!waitFor([&] { return file.exists() && file.size() > 0; }) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool LessonWindow::closeScoreboard()
{
    ScoreboardPage *page = scoreboard();
    if (!page)
        return false;
    toolButtonWithTip(page, u"返回"_s)->click();
    // The step is done when the teacher's lesson view is the current page again, so teacher steps
    // can follow directly.
    return waitFor([this] { return teacherView() != nullptr; });
}

bool LessonWindow::endRoom()
{
    TeacherLessonView *view = teacherView();
    if (!view)
        return false;
    view->topBar()->endButton()->click();
    // Ending the room asks for confirmation first; only visible dialogs count, so a hidden one is
    // not accepted by mistake.
    if (!waitFor([view] { return !visibleChildren<MessageDialog>(view->window()).isEmpty(); }))
        return false;
    visibleChildren<MessageDialog>(view->window()).front()->acceptButton()->click();
    return awaitHome();
}

// --- Student -----------------------------------------------------------------

bool LessonWindow::awaitAssignedQuestion()
{
    // The layout is looked up on each poll, so this may be called before the student's lesson view
    // exists.
    return waitFor([this] { return studentLayout() && studentLayout()->assignedQuestion(); });
}

std::optional<QString> LessonWindow::awaitScoreNotice()
{
    if (!waitFor([this] { return studentLayout() && studentLayout()->scoreBanner()->isVisible(); }))
        return std::nullopt;
    // Read right after the banner was seen visible, before more events can run and change it.
    return studentLayout()->scoreBanner()->message();
}

bool LessonWindow::awaitHome()
{
    return waitFor([this] { return location() == u"/"_s; });
}
