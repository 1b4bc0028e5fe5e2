#pragma once

#include "features/classroom/classroom_page_settings.h"
#include "wire/records/agora_whiteboard_scope.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class ClassroomLandscapeLayout;
struct ClassroomLeftRailAction;
class ClassroomSessionController;
class ClassroomWhiteboardSurface;
class CollaborationHintBanner;
class ConnectionBanner;
class LessonViewUpdates;
class MemberSelection;
class Navigator;
class QHBoxLayout;
class QuestionListPanel;
class TeacherFocusTabs;
class TeacherPatrolSidePanel;
class TeacherTopBar;
struct TeacherTopBarState;

// The teacher's lesson once the room is entered: the classroom layout with
// the teacher's top bar, the connection and collaboration banners, the focus
// tabs, the patrol panel beside the main board (the lecture board, or the
// patrolled student's answer board), the question bank at the side or below,
// and the rail's "题库" and "成绩单".
//
// It composes every slice of the controller, handing each part the slice it
// shows, and keeps the member list's selection for a batch push, which the
// member list and the question banks share. It rebuilds in place at most once
// per frame, so a board that is still the same board keeps its room. When the
// room ends it leads home.
class TeacherLessonView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int patrolPanelWidth = 200;

    TeacherLessonView(ClassroomSessionController &controller, Navigator &navigator, ClassroomPageSettings settings,
                      QWidget *parent = nullptr);

    ClassroomLandscapeLayout *layoutFrame() const { return m_layout; }
    TeacherTopBar *topBar() const { return m_topBar; }
    ConnectionBanner *connectionBanner() const { return m_connectionBanner; }
    CollaborationHintBanner *collaborationHintBanner() const { return m_hintBanner; }
    TeacherFocusTabs *focusTabs() const { return m_focusTabs; }
    TeacherPatrolSidePanel *patrolPanel() const { return m_patrolPanel; }
    ClassroomWhiteboardSurface *mainBoard() const { return m_mainBoard; }
    QString mainBoardTitle() const;
    // The question bank in the side slot, null while it is closed.
    QuestionListPanel *sideQuestionBank() const;
    QuestionListPanel *bottomQuestionBank() const { return m_bottomQuestionBank; }
    // How many times the view has shown the controller's state.
    int rebuildCount() const { return m_rebuildCount; }
    // Whether a change waits for the next rebuild.
    bool rebuildPending() const;

    // The member list's pick of students for a batch push.
    MemberSelection &memberSelection() const { return *m_selection; }

    // The page's actions, as the top bar, the rail and the patrol panel run them.
    void setQuestionBankOpen(bool open);
    QCoro::Task<> changeCollaboration(bool enabled);
    QCoro::Task<> scoreFocusedStudent();
    QCoro::Task<> clearFocusedStudentBoard();
    QCoro::Task<> confirmEndRoom();
    void openScoreboard();

private:
    struct BoardChoice
    {
        AgoraWhiteboardScope scope;
        QString studentClientId;
        bool operator==(const BoardChoice &) const = default;
    };

    void rebuild();
    TeacherTopBarState topBarState() const;
    QList<ClassroomLeftRailAction> railActions();
    bool patrolling() const;
    BoardChoice boardChoice() const;
    void showMainBoard();
    QuestionListPanel *createQuestionBank(bool sideRail);
    QCoro::Task<> focus(std::optional<QString> studentClientId);
    void maybeShowProtocolDialog();
    void leaveWhenRoomEnded();

    ClassroomSessionController &m_controller;
    Navigator &m_navigator;
    const ClassroomPageSettings m_settings;
    MemberSelection *m_selection;
    bool m_collaborationBusy = false;
    bool m_questionBankOpen = false;
    bool m_leaving = false;
    int m_rebuildCount = 0;

    TeacherTopBar *m_topBar;
    ConnectionBanner *m_connectionBanner;
    CollaborationHintBanner *m_hintBanner;
    TeacherFocusTabs *m_focusTabs;
    TeacherPatrolSidePanel *m_patrolPanel;
    QHBoxLayout *m_boardRow;
    ClassroomWhiteboardSurface *m_mainBoard = nullptr;
    BoardChoice m_shownBoard;
    QuestionListPanel *m_bottomQuestionBank;
    ClassroomLandscapeLayout *m_layout;
    LessonViewUpdates *m_updates;
};
