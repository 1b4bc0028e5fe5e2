/*
 * Lines up the room label, the connection chip and the given actions in a bar of fixed height, and
 * paints the surface and border behind them. The chip exists from the start, even without a state.
 * setConnectionState alone decides whether it shows, both at construction and later.
 */
#include "features/classroom/classroom_top_bar.h"

#include "features/classroom/connection_status_chip.h"
#include "features/classroom/room_code_label.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr float kBorderOpacity = 0.6f;

} // namespace

ClassroomTopBar::ClassroomTopBar(RoomCodeLabel *roomLabel, const QList<QWidget *> &actions,
                                 std::optional<WsConnectionState> connectionState, QWidget *parent)
    : QWidget(parent)
    , m_roomLabel(roomLabel)
    , m_chip(new ConnectionStatusChip(connectionState.value_or(WsConnectionState::disconnected), this))
{
    setObjectName(QStringLiteral("classroomTopBar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The bottom margin keeps the content clear of the border line.
    row->setContentsMargins(16, 0, 12, 1);
    row->setSpacing(8);
    row->addWidget(roomLabel, 1);
    row->addWidget(m_chip);
    for (QWidget *action : actions)
        row->addWidget(action);
    // Hides the chip again when there is no state; the disconnected value it was built with is
    // then never seen.
    setConnectionState(connectionState);
}

void ClassroomTopBar::setConnectionState(std::optional<WsConnectionState> connectionState)
{
    // Without a state the chip keeps its last one while hidden.
    if (connectionState)
        m_chip->setState(*connectionState);
    m_chip->setVisible(connectionState.has_value());
}

void ClassroomTopBar::paintEvent(QPaintEvent *)
{
    const AppColorScheme colors = createAppTheme().colors;
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    QColor border = colors.outlineVariant;
    border.setAlphaF(kBorderOpacity);
    // Drawn after the surface so the translucent line blends with it; in a bar 56 tall it fills
    // pixel row 55, which the layout's bottom margin leaves free.
    painter.fillRect(QRect(0, height() - 1, width(), 1), border);
}
