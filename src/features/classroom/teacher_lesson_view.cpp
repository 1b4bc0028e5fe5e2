/*
 * Runs the teacher's lesson: a top bar, banners and focus chips, the main board with its patrol
 * panel, and the question bank. Controller changes and the view's own flags meet in rebuild, which
 * LessonViewUpdates calls and which brings the existing widgets up to date. Actions that wait for
 * the server or a dialog are coroutines started detached; they can outlive the view, so they check
 * a QPointer to it before using it again. What they change comes back through the controller and
 * the next rebuild.
 */
#include "features/classroom/teacher_lesson_view.h"

#include "core/detached_task.h"
#include "core/network/api_exception.h"
#include "core/uncaught_error.h"
#include "features/classroom/classroom_landscape_layout.h"
#include "features/classroom/classroom_left_rail_action.h"
#include "features/classroom/collaboration_hint_banner.h"
#include "features/classroom/connection_banner.h"
#include "features/classroom/lesson_view_updates.h"
#include "features/classroom/member_list_sheet.h"
#include "features/classroom/teacher_focus_tabs.h"
#include "features/classroom/teacher_patrol_side_panel.h"
#include "features/classroom/teacher_top_bar.h"
#include "features/questions/member_selection.h"
#include "features/questions/question_list_panel.h"
#include "features/scoring/score_dialog.h"
#include "features/scoring/scoreboard_route.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "session/classroom/classroom_session_controller.h"
#include "ui/message_dialog.h"
#include "ui/navigator.h"
#include "ui/notice.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A fixed text: rebuild looks only at whether the controller has a hint, not at what the hint
// holds.
const QString kHintMessage = QStringLiteral("在线人数已超过 5 人，协作书写仍保持开启");

// What the view shows: a board's frames and the answer caches do not change it.
constexpr ClassroomChanges kShownParts = ClassroomChange::lesson | ClassroomChange::members | ClassroomChange::boards
    | ClassroomChange::connection;

QString boardTitle(AgoraWhiteboardScope scope)
{
    return scope == AgoraWhiteboardScope::studentAnswer ? QStringLiteral("学生答题 · 巡视")
                                                        : QStringLiteral("共享讲评");
}

} // namespace

// Widgets are made before the code that uses them: the patrol panel before the board that goes to
// its right, and m_layout before rebuild, which asks it for its side panel. m_selection is one
// object shared by the member drawer and the question banks, so a selection does not depend on a
// bank that comes and goes.
TeacherLessonView::TeacherLessonView(ClassroomSessionController &controller, Navigator &navigator,
                                     ClassroomPageSettings settings, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_navigator(navigator)
    , m_settings(std::move(settings))
    , m_selection(new MemberSelection(this))
    , m_updates(new LessonViewUpdates(
          controller, kShownParts, [this] { rebuild(); }, [this] { leaveWhenRoomEnded(); }, this))
{
    // The callbacks run later, on a click, so they read the controller's state of that moment and
    // not the one the bar was built with.
    m_topBar = new TeacherTopBar(topBarState(),
                                 {
                                     [this] {
                                         startDetached(
                                             showMemberListDrawer(this, m_controller.members(), *m_selection,
                                                                  m_controller.members().memberList(),
                                                                  m_controller.questions().supportsBatchQuestion()));
                                     },
                                     [this](bool enabled) { startDetached(changeCollaboration(enabled)); },
                                     [this] { startDetached(confirmEndRoom()); },
                                     [this] { openScoreboard(); },
                                 });

    auto *banners = new QWidget;
    auto *bannerColumn = new QVBoxLayout(banners);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    m_connectionBanner = new ConnectionBanner(m_controller.bannerState(), banners);
    connect(m_connectionBanner, &ConnectionBanner::reconnectRequested, this, [this] { m_controller.reconnectNow(); });
    bannerColumn->addWidget(m_connectionBanner);
    m_hintBanner = new CollaborationHintBanner(
        kHintMessage, [this] { m_controller.boards().dismissCollaborationHint(); }, banners);
    bannerColumn->addWidget(m_hintBanner);
    // The chips follow the member slice themselves, so rebuild does not touch them. A focus
    // without a student stands for the shared board.
    m_focusTabs = new TeacherFocusTabs(
        m_controller.members(), [this] { startDetached(focus(std::nullopt)); },
        [this](const QString &studentClientId) { startDetached(focus(studentClientId)); }, banners);
    bannerColumn->addWidget(m_focusTabs);

    auto *board = new QWidget;
    m_boardRow = new QHBoxLayout(board);
    m_boardRow->setContentsMargins(0, 0, 0, 0);
    m_boardRow->setSpacing(0);
    m_patrolPanel = new TeacherPatrolSidePanel(
        m_controller.members(), [this] { setQuestionBankOpen(true); }, [this] { startDetached(scoreFocusedStudent()); },
        [this] { startDetached(clearFocusedStudentBoard()); }, board);
    m_patrolPanel->setFixedWidth(patrolPanelWidth);
    m_boardRow->addWidget(m_patrolPanel);
    showMainBoard();

    // This bank stays as long as the view; the one at the side is made and removed by rebuild.
    m_bottomQuestionBank = createQuestionBank(false);
    m_layout = new ClassroomLandscapeLayout(m_topBar, banners, board, nullptr, m_bottomQuestionBank, false,
                                            railActions(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layout);

    rebuild();
    maybeShowProtocolDialog();
}

QString TeacherLessonView::mainBoardTitle() const
{
    return boardTitle(m_shownBoard.scope);
}

QuestionListPanel *TeacherLessonView::sideQuestionBank() const
{
    // Null both when there is no side panel and when the panel is of another type, so callers can
    // use it as the test for an open bank.
    return qobject_cast<QuestionListPanel *>(m_layout->sidePanel());
}

bool TeacherLessonView::rebuildPending() const
{
    return m_updates->isPending();
}

// Can be run at any time and any number of times: each part is set from the current state, and the
// side bank is made or removed only when what is shown differs from m_questionBankOpen.
void TeacherLessonView::rebuild()
{
    ++m_rebuildCount;
    m_topBar->setState(topBarState());
    m_connectionBanner->setState(m_controller.bannerState(), m_controller.timeToReconnect());
    m_hintBanner->setVisible(m_controller.boards().collaborationHint().has_value());
    m_patrolPanel->setVisible(patrolling());
    showMainBoard();

    m_layout->setSidePanelOpen(m_questionBankOpen);
    if (m_questionBankOpen && !sideQuestionBank())
        m_layout->setSidePanel(createQuestionBank(true));
    else if (!m_questionBankOpen && sideQuestionBank())
        m_layout->setSidePanel(nullptr);
    // Asked again because the lines above may just have made or removed the bank. One that stays
    // open must also follow the start and end of a patrol.
    if (QuestionListPanel *bank = sideQuestionBank())
        bank->setAssignToFocusedStudent(patrolling());
    // The actions carry the open state as a fixed value, so they have to be made again after it
    // changes.
    m_layout->setRailActions(railActions());
}

// Also supplies the bar's first state in the constructor. The busy flag is the view's own; the
// rest comes from the controller.
TeacherTopBarState TeacherLessonView::topBarState() const
{
    TeacherTopBarState state;
    state.roomCode = m_controller.routeArgs().roomCode();
    state.memberCount = int(m_controller.members().memberCount());
    state.connectionState = m_controller.connectionState();
    state.collaborationEnabled = m_controller.boards().collaborationEnabled();
    state.collaborationBusy = m_collaborationBusy;
    state.showScoreboard = m_controller.scores().supportsScoreboard();
    return state;
}

QList<ClassroomLeftRailAction> TeacherLessonView::railActions()
{
    // The flag at the end is the state when the list is made, while the lambda reads
    // m_questionBankOpen at the click and so switches from the state of that moment.
    QList<ClassroomLeftRailAction> actions{
        {QStringLiteral("题库"), QStringLiteral("library_books"), [this] { setQuestionBankOpen(!m_questionBankOpen); },
         m_questionBankOpen},
    };
    if (m_controller.scores().supportsScoreboard())
        actions.append({QStringLiteral("成绩单"), QStringLiteral("assignment"), [this] { openScoreboard(); }, false});
    return actions;
}

bool TeacherLessonView::patrolling() const
{
    return m_controller.members().patrolling();
}

TeacherLessonView::BoardChoice TeacherLessonView::boardChoice() const
{
    const MembersSlice &members = m_controller.members();
    const std::optional<QString> &focused = members.focusedStudentClientId();
    // Both conditions are needed: a student view without a focused id has no board to name and
    // falls back to the shared one.
    if (members.patrolView() == TeacherPatrolView::student && focused)
        return {AgoraWhiteboardScope::studentAnswer, *focused};
    return {AgoraWhiteboardScope::shared, QString()};
}

// Keeps the board while it is the same; another student's answer board is
// handed to the same area, and a change between the lecture board and the
// patrol view builds the other area.
void TeacherLessonView::showMainBoard()
{
    // From the shared board to student A the area is deleted and built anew, with the other title;
    // from A to B only setBoard runs, as the title depends on the scope alone; with A still
    // focused just the view model is renewed.
    const BoardChoice choice = boardChoice();
    if (m_mainBoard && choice.scope != m_shownBoard.scope) {
        delete m_mainBoard;
        m_mainBoard = nullptr;
    }
    if (!m_mainBoard) {
        m_mainBoard = new ClassroomWhiteboardSurface(m_controller.boards().whiteboardViewModel(), choice.scope,
                                                     choice.studentClientId, boardTitle(choice.scope),
                                                     m_settings.board);
        // Added at the end of the row, so a rebuilt board again stands to the right of the patrol
        // panel and takes the remaining width.
        m_boardRow->addWidget(m_mainBoard, 1);
    } else {
        if (choice != m_shownBoard)
            m_mainBoard->setBoard(choice.scope, choice.studentClientId);
        m_mainBoard->setViewModel(m_controller.boards().whiteboardViewModel());
    }
    // Stored last, because the comparisons above need the previous choice; mainBoardTitle reads it
    // too.
    m_shownBoard = choice;
}

QuestionListPanel *TeacherLessonView::createQuestionBank(bool sideRail)
{
    QuestionListPanelOptions options;
    options.sideRail = sideRail;
    // Only the side bank can be collapsed, and only it is told about the patrol, here at the start
    // and later by rebuild.
    if (sideRail) {
        options.onCollapse = [this] { setQuestionBankOpen(false); };
        options.assignToFocusedStudent = patrolling();
    }
    // The factory must return a client, as it is dereferenced for the panel. Until the panel
    // exists the unique_ptr owns it, so it is freed if the panel's constructor throws.
    std::unique_ptr<ApiClient> apiClient = m_settings.apiClientFactory();
    auto *panel = new QuestionListPanel(m_controller.questions(), m_controller.members(), *m_selection, *apiClient,
                                        std::move(options));
    // Each panel has its own client, released after everything of the panel that uses it.
    apiClient.release()->setParent(panel);
    return panel;
}

void TeacherLessonView::setQuestionBankOpen(bool open)
{
    // The flag is not part of the controller, so no change signal follows from it and the rebuild
    // has to be requested. The side bank that calls this from its collapse button is left to that
    // rebuild to remove.
    m_questionBankOpen = open;
    m_updates->request();
}

// The id is taken by value because the coroutine can still be waiting after the chip's callback
// has returned. Nothing of the view is used after the wait, so no QPointer is needed here.
QCoro::Task<> TeacherLessonView::focus(std::optional<QString> studentClientId)
{
    // A failed focus leaves the board as it was; it is not reported.
    try {
        co_await m_controller.members().focusStudent(std::move(studentClientId));
    } catch (const ApiException &) {
    }
}

QCoro::Task<> TeacherLessonView::changeCollaboration(bool enabled)
{
    // One change at a time: a second switch is ignored while the first waits for its answer.
    if (m_collaborationBusy)
        co_return;
    // Becomes null if the view is destroyed during the wait; from then on no member may be
    // touched.
    const QPointer<TeacherLessonView> self(this);
    m_collaborationBusy = true;
    // Brings the busy flag to the top bar, since topBarState is read only in a rebuild.
    m_updates->request();
    try {
        co_await m_controller.boards().setCollaboration(enabled);
    } catch (const ApiException &error) {
        if (self)
            Notice::showIn(this, error.message());
    } catch (...) {
        // Caught here and not passed on, so that the busy flag is cleared below after this kind of
        // failure too; otherwise the guard at the top would refuse all later changes.
        reportUncaughtError(std::current_exception());
    }
    if (!self)
        co_return;
    // The switch moves only when the server's answer or its event changes the boards.
    m_collaborationBusy = false;
    m_updates->request();
}

QCoro::Task<> TeacherLessonView::scoreFocusedStudent()
{
    const MembersSlice &members = m_controller.members();
    // Student and question are copied before the dialog opens. The focus may move while it is
    // open, and the score must still go to the student and the question it was given for.
    const std::optional<QString> student = members.focusedStudentClientId();
    const std::optional<QuestionSnapshot> question = members.focusedStudentQuestion();
    if (!student || !question)
        co_return;
    // An unknown id gives an empty name, which gets the same general word as a member whose name
    // is empty.
    QString name = members.memberDisplayNames().value(*student);
    if (name.isEmpty())
        name = QStringLiteral("学生");

    const QPointer<TeacherLessonView> self(this);
    const std::optional<ScoreDialogResult> result = co_await showScoreDialog(this, *question, name);
    // No result means the dialog was left without a score. The view is checked first, as
    // m_controller below is reached through it.
    if (!self || !result)
        co_return;
    try {
        co_await m_controller.scores().submitScore(result->comment, question->itemId, result->score, *student);
        if (self)
            Notice::showIn(this, QStringLiteral("评分已保存"));
    } catch (const ApiException &error) {
        if (self)
            Notice::showIn(this, error.message());
    }
}

QCoro::Task<> TeacherLessonView::clearFocusedStudentBoard()
{
    // Copied before the question is asked, so the board that is cleared is that of the student
    // focused at the click, even if the focus moves while the dialog is open.
    const std::optional<QString> student = m_controller.members().focusedStudentClientId();
    if (!student)
        co_return;
    const QPointer<TeacherLessonView> self(this);
    const bool clear = co_await showConfirmDialog(this, QStringLiteral("清空答题板"),
                                                  QStringLiteral("确定清空该学生的全部答题板笔迹吗？"),
                                                  QStringLiteral("取消"), QStringLiteral("清空"));
    if (!self || !clear)
        co_return;
    try {
        co_await m_controller.boards().clearStudentWhiteboard(*student);
    } catch (const ApiException &error) {
        if (self)
            Notice::showIn(this, error.message());
    }
}

QCoro::Task<> TeacherLessonView::confirmEndRoom()
{
    const QPointer<TeacherLessonView> self(this);
    const bool end = co_await showConfirmDialog(this, QStringLiteral("结束房间"),
                                                QStringLiteral("确定结束本次课堂吗？学生将返回首页。"),
                                                QStringLiteral("取消"), QStringLiteral("结束"));
    // Nothing is sent unless the teacher confirms and the view is still there.
    if (!self || !end)
        co_return;
    try {
        // The end of the room can also reach the view through LessonViewUpdates while this waits;
        // whichever comes first leaves, and m_leaving stops the second.
        co_await m_controller.endRoom();
    } catch (...) {
        // A failed end leaves the teacher in the room, without a notice.
        reportUncaughtError(std::current_exception());
        co_return;
    }
    if (self)
        leaveWhenRoomEnded();
}

void TeacherLessonView::openScoreboard()
{
    // Hands over a plain pointer to this room's controller, which must therefore live as long as
    // the scoreboard uses it.
    m_navigator.push(scoreboardLocation(m_controller.routeArgs().roomId()), ScoreboardRouteArgs{&m_controller});
}

// Called from the constructor, so the dialog is put off by a zero timer until control is back in
// the event loop. With the view as the timer's context, nothing is shown if the view is gone by
// then.
void TeacherLessonView::maybeShowProtocolDialog()
{
    // Looked at once, right after the room was entered.
    if (!m_controller.lesson().serverOutdated())
        return;
    // Shown once the first frame of the lesson has been drawn.
    QTimer::singleShot(0, this, [this] {
        startDetached(showMessageDialog(
            this, QStringLiteral("服务端版本较低"),
            QStringLiteral(
                "当前服务端尚未升级到 v0.0.2，双轨白板、分人推题与打分功能暂不可用。共享讲评功能可继续使用。"),
            QStringLiteral("知道了")));
    });
}

// Reached from the room's end and from the teacher's own confirmEndRoom; the flag is never reset,
// so this view navigates home at most once.
void TeacherLessonView::leaveWhenRoomEnded()
{
    if (m_leaving)
        return;
    m_leaving = true;
    m_navigator.go(QStringLiteral("/"));
}
