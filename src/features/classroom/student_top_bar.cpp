/*
 * Puts a room code label and an online count into a ClassroomTopBar that fills the widget. The
 * count's label is made here and handed to the bar inside a group with the icon; m_online stays as
 * the way to change its text later.
 */
#include "features/classroom/student_top_bar.h"

#include "features/classroom/classroom_top_bar.h"
#include "features/classroom/room_code_label.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 18;

// The people icon before the online count.
QWidget *onlineGroup(QLabel *count)
{
    auto *group = new QWidget;
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The icon takes the placeholder colour of the count's palette, read once while the group is
    // built.
    row->addWidget(
        iconLabel(QStringLiteral("people"), count->palette().color(QPalette::PlaceholderText), kIconSize, group));
    row->addWidget(count);
    return group;
}

} // namespace

// m_online must stay declared before m_bar, since the bar's initialiser already uses the label. It
// starts without a parent and gets one when onlineGroup() adds it to its row.
StudentTopBar::StudentTopBar(const QString &roomCode, int onlineCount, QWidget *parent)
    : QWidget(parent)
    , m_online(plainLabel(QString(), 14, QFont::Normal, nullptr))
    , m_bar(new ClassroomTopBar(new RoomCodeLabel(roomCode, QStringLiteral("房间")), {onlineGroup(m_online)},
                                std::nullopt, this))
{
    m_online->setObjectName(QStringLiteral("onlineCount"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    // A fixed vertical policy holds the bar at its hinted height and leaves spare height to what
    // lies below.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setOnlineCount(onlineCount);
}

void StudentTopBar::setOnlineCount(int onlineCount)
{
    m_online->setText(QStringLiteral("在线 %1 人").arg(onlineCount));
}

QString StudentTopBar::onlineText() const
{
    return m_online->text();
}
