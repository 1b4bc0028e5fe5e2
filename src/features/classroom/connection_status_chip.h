#pragma once

#include "core/network/ws_connection_state.h"
#include "ui/pill.h"

class QLabel;

// The room connection's state as a small tinted pill: a dot and a word, both in
// the state's colour (success when connected, warning while connecting or
// reconnecting, muted when not connected, the error colour when it failed).
class ConnectionStatusChip : public Pill
{
    Q_OBJECT

public:
    explicit ConnectionStatusChip(WsConnectionState state, QWidget *parent = nullptr);

    void setState(WsConnectionState state);
    WsConnectionState state() const { return m_state; }
    QString text() const;
    // The colour of the dot and the word.
    QColor color() const { return m_color; }

private:
    WsConnectionState m_state;
    QColor m_color;
    QWidget *m_dot;
    QLabel *m_label;
};
