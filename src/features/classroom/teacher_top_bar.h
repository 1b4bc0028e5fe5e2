#pragma once

#include "core/network/ws_connection_state.h"

#include <QWidget>

#include <functional>

class ClassroomTopBar;
class CollaborationToggle;
class ProgressSpinner;
class ThemedButton;

// What the teacher's top bar shows.
struct TeacherTopBarState
{
    QString roomCode;
    int memberCount = 0;
    WsConnectionState connectionState = WsConnectionState::disconnected;
    bool collaborationEnabled = false;
    // A collaboration change waits for the server: a progress ring stands in
    // for the switch, so it cannot be used twice.
    bool collaborationBusy = false;
    bool showScoreboard = false;
};

// What the teacher's top bar runs.
struct TeacherTopBarCallbacks
{
    std::function<void()> onMembersPressed;
    std::function<void(bool)> onCollaborationChanged;
    std::function<void()> onEndPressed;
    std::function<void()> onScoreboardPressed;
};

// The teacher's classroom top bar: the room code captioned "房间码", the
// connection chip, then the member count (opens the member list), the
// scoreboard button when shown, the collaboration switch (or its progress ring
// while busy) and "结束".
class TeacherTopBar : public QWidget
{
    Q_OBJECT

public:
    TeacherTopBar(const TeacherTopBarState &state, TeacherTopBarCallbacks callbacks, QWidget *parent = nullptr);

    // Shows another state in place, keeping the keyboard focus where it is.
    void setState(const TeacherTopBarState &state);
    const TeacherTopBarState &state() const { return m_state; }

    ClassroomTopBar *bar() const { return m_bar; }
    ThemedButton *membersButton() const { return m_members; }
    ThemedButton *scoreboardButton() const { return m_scoreboard; }
    CollaborationToggle *collaborationToggle() const { return m_collaboration; }
    ProgressSpinner *collaborationProgress() const { return m_collaborationProgress; }
    ThemedButton *endButton() const { return m_end; }

private:
    TeacherTopBarState m_state;
    ThemedButton *m_members;
    ThemedButton *m_scoreboard;
    ProgressSpinner *m_collaborationProgress;
    CollaborationToggle *m_collaboration;
    ThemedButton *m_end;
    ClassroomTopBar *m_bar;
};
