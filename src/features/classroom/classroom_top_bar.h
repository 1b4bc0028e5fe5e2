#pragma once

#include "core/network/ws_connection_state.h"

#include <QList>
#include <QWidget>

#include <optional>

class ConnectionStatusChip;
class QHBoxLayout;
class RoomCodeLabel;

// The bar at the top of the classroom pages, 56 pixels tall: the room label
// taking the free width at the start, then the connection chip when a
// connection state is given, then the actions in order.
class ClassroomTopBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 56;

    ClassroomTopBar(RoomCodeLabel *roomLabel, const QList<QWidget *> &actions,
                    std::optional<WsConnectionState> connectionState, QWidget *parent = nullptr);

    // Without a state the chip is gone, leaving no gap.
    void setConnectionState(std::optional<WsConnectionState> connectionState);
    RoomCodeLabel *roomLabel() const { return m_roomLabel; }
    ConnectionStatusChip *connectionChip() const { return m_chip; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RoomCodeLabel *m_roomLabel;
    ConnectionStatusChip *m_chip;
};
