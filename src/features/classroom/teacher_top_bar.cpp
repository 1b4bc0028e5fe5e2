/*
 * Assembles the teacher's bar from a state and a set of callbacks, then keeps it current through
 * setState. The constructor makes the controls, hands them to a ClassroomTopBar and finishes with
 * setState, the one place that applies their visibility. Presses go out through the callbacks, and
 * the owner shows any result by passing in another state.
 */
#include "features/classroom/teacher_top_bar.h"

#include "features/classroom/classroom_top_bar.h"
#include "features/classroom/collaboration_toggle.h"
#include "features/classroom/room_code_label.h"
#include "ui/labels.h"
#include "ui/progress_spinner.h"
#include "ui/themed_button.h"

#include <QVBoxLayout>

namespace {

constexpr int kProgressSize = 20;

// A button of the bar that Enter and Return press as well as Space and a click.
ThemedButton *barButton(ButtonVariant variant, const QString &text, const QString &iconName,
                        const std::function<void()> &onPressed)
{
    auto *button = new ThemedButton(variant, text, iconName);
    button->setAutoDefault(true);
    // The callback is copied into the connection, and an empty one makes the press do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [onPressed] {
        if (onPressed)
            onPressed();
    });
    return button;
}

} // namespace

// Members are initialised in the order the header declares them, so m_bar must stay declared after
// the controls its initialiser passes on. Only onCollaborationChanged is moved out of callbacks,
// which leaves onEndPressed intact for the initialiser after it.
TeacherTopBar::TeacherTopBar(const TeacherTopBarState &state, TeacherTopBarCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_members(barButton(ButtonVariant::text, QString::number(state.memberCount), QStringLiteral("people"),
                          callbacks.onMembersPressed))
    , m_scoreboard(
          barButton(ButtonVariant::text, QString(), QStringLiteral("assignment"), callbacks.onScoreboardPressed))
    , m_collaborationProgress(new ProgressSpinner(kProgressSize))
    , m_collaboration(new CollaborationToggle(state.collaborationEnabled, std::move(callbacks.onCollaborationChanged)))
    , m_end(barButton(ButtonVariant::tonal, QStringLiteral("结束"), QString(), callbacks.onEndPressed))
    , m_bar(new ClassroomTopBar(new RoomCodeLabel(state.roomCode, QStringLiteral("房间码")),
                                {m_members, m_scoreboard, m_collaborationProgress, m_collaboration, m_end},
                                state.connectionState, this))
{
    m_members->setObjectName(QStringLiteral("membersButton"));
    m_members->setAccessibleName(QStringLiteral("成员"));
    m_scoreboard->setObjectName(QStringLiteral("scoreboardButton"));
    nameIconControl(m_scoreboard, QStringLiteral("本课成绩单"));
    m_end->setObjectName(QStringLiteral("endRoomButton"));
    // Compact: 40 pixels tall in place of the tonal button's 48.
    m_end->setStyleSheet(QStringLiteral("padding: 8px 16px; min-height: 24px;"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Needed even though the initialisers used the same state: they do not set the visibility of
    // the scoreboard button, the ring or the switch.
    setState(state);
}

void TeacherTopBar::setState(const TeacherTopBarState &state)
{
    m_state = state;
    m_bar->roomLabel()->setCode(state.roomCode);
    m_bar->setConnectionState(state.connectionState);
    m_members->setText(QString::number(state.memberCount));
    m_scoreboard->setVisible(state.showScoreboard);
    m_collaboration->setValue(state.collaborationEnabled);
    m_collaborationProgress->setVisible(state.collaborationBusy);
    m_collaboration->setVisible(!state.collaborationBusy);
}
