#pragma once

#include "features/classroom/classroom_page_settings.h"

#include <QWidget>

class ClassroomLandscapeLayout;
class ClassroomSessionController;
class ClassroomWhiteboardSurface;
class ConnectionBanner;
class LessonViewUpdates;
class Navigator;
class StudentDualTrackLayout;
class StudentTopBar;

// The student's lesson once the room is entered. At protocol level 2 and
// above it is the dual-track layout; below, the classroom layout with the
// lecture board ("教师讲解") and the displayed question beside it in wide
// windows and under it in narrow ones.
//
// It shows the controller's state, rebuilding in place at most once per
// frame, so the boards keep their rooms. When the room ends it tells the
// student "课堂已结束" and leads home.
class StudentLessonView : public QWidget
{
    Q_OBJECT

public:
    StudentLessonView(ClassroomSessionController &controller, Navigator &navigator, ClassroomPageSettings settings,
                      QWidget *parent = nullptr);

    StudentTopBar *topBar() const { return m_topBar; }
    ConnectionBanner *connectionBanner() const { return m_banner; }
    // The layout of the current protocol level; the other one is null.
    StudentDualTrackLayout *dualTrackLayout() const { return m_dualTrack; }
    ClassroomLandscapeLayout *plusLayout() const { return m_plus; }
    int rebuildCount() const { return m_rebuildCount; }
    // Whether a change waits for the next rebuild.
    bool rebuildPending() const;

private:
    void rebuild();
    // Builds the layout of the controller's protocol level, with a new top bar and banner.
    void buildContent();
    void leaveWhenRoomEnded();

    ClassroomSessionController &m_controller;
    Navigator &m_navigator;
    const ClassroomPageSettings m_settings;
    int m_rebuildCount = 0;

    QWidget *m_content = nullptr;
    StudentTopBar *m_topBar = nullptr;
    ConnectionBanner *m_banner = nullptr;
    StudentDualTrackLayout *m_dualTrack = nullptr;
    ClassroomLandscapeLayout *m_plus = nullptr;
    ClassroomWhiteboardSurface *m_plusBoard = nullptr;
    LessonViewUpdates *m_updates;
};
