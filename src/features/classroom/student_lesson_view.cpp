/*
 * Keeps a student's lesson in step with the controller. LessonViewUpdates calls rebuild for
 * changes in the parts listed below and leaveWhenRoomEnded at the end of the room. rebuild writes
 * fresh state into the widgets on screen; only when the controller's dual-track support no longer
 * fits the layout shown does it go through buildContent, which replaces everything, boards
 * included.
 */
#include "features/classroom/student_lesson_view.h"

#include "features/classroom/classroom_landscape_layout.h"
#include "features/classroom/connection_banner.h"
#include "features/classroom/lesson_view_updates.h"
#include "features/classroom/student_dual_track_layout.h"
#include "features/classroom/student_top_bar.h"
#include "features/questions/question_display_panel.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "session/classroom/classroom_session_controller.h"
#include "ui/navigator.h"
#include "ui/notice.h"

#include <QVBoxLayout>

namespace {

// What the view shows: a board's frames and the answer board's pages do not change it.
constexpr ClassroomChanges kShownParts = ClassroomChange::lesson | ClassroomChange::questions | ClassroomChange::members
    | ClassroomChange::scores | ClassroomChange::boards | ClassroomChange::connection;

} // namespace

StudentLessonView::StudentLessonView(ClassroomSessionController &controller, Navigator &navigator,
                                     ClassroomPageSettings settings, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_navigator(navigator)
    , m_settings(std::move(settings))
    , m_updates(new LessonViewUpdates(
          controller, kShownParts, [this] { rebuild(); }, [this] { leaveWhenRoomEnded(); }, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content comes first because rebuild writes to it. That first rebuild is counted, so
    // rebuildCount is 1 after construction.
    buildContent();
    rebuild();
}

void StudentLessonView::buildContent()
{
    // Null on the first call, which delete accepts. Deleting the old layout also takes it out of
    // the view's own layout; the pointers into it are cleared or replaced below, so none is left
    // dangling.
    delete m_content;
    m_dualTrack = nullptr;
    m_plus = nullptr;
    m_plusBoard = nullptr;
    m_topBar = new StudentTopBar(m_controller.routeArgs().roomCode(), int(m_controller.members().memberCount()));
    m_banner = new ConnectionBanner(m_controller.bannerState());
    // Connected here because each call makes a new banner; the old connection goes with the old
    // one.
    connect(m_banner, &ConnectionBanner::reconnectRequested, this, [this] { m_controller.reconnectNow(); });
    if (m_controller.lesson().supportsDualTrack()) {
        m_dualTrack = new StudentDualTrackLayout(m_controller, m_topBar, m_banner, m_settings.board);
        m_content = m_dualTrack;
    } else {
        m_plusBoard = new ClassroomWhiteboardSurface(m_controller.boards().whiteboardViewModel(),
                                                     AgoraWhiteboardScope::shared, QString(),
                                                     QStringLiteral("教师讲解"), m_settings.board);
        // Two panels over the same questions, since one widget cannot sit in both the side place
        // and the bottom place. rebuild passes them nothing; they work from the questions slice
        // given here.
        m_plus = new ClassroomLandscapeLayout(m_topBar, m_banner, m_plusBoard,
                                              new QuestionDisplayPanel(m_controller.questions()),
                                              new QuestionDisplayPanel(m_controller.questions()), false, {});
        m_content = m_plus;
    }
    layout()->addWidget(m_content);
}

bool StudentLessonView::rebuildPending() const
{
    return m_updates->isPending();
}

void StudentLessonView::rebuild()
{
    ++m_rebuildCount;
    // True when exactly one side holds: dual track is supported but not shown, or shown but no
    // longer supported. Checked first, so that the lines below write to the new top bar and
    // banner.
    if ((m_controller.lesson().supportsDualTrack()) != (m_dualTrack != nullptr))
        buildContent();
    m_topBar->setOnlineCount(int(m_controller.members().memberCount()));
    m_banner->setState(m_controller.bannerState(), m_controller.timeToReconnect());
    if (m_dualTrack)
        m_dualTrack->showState();
    else
        m_plusBoard->setViewModel(m_controller.boards().whiteboardViewModel());
}

void StudentLessonView::leaveWhenRoomEnded()
{
    // The notice belongs to the window, so it stays over the home page.
    Notice::showIn(this, QStringLiteral("课堂已结束"));
    m_navigator.go(QStringLiteral("/"));
}
