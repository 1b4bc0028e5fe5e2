#pragma once

#include "session/classroom/classroom_connection.h"

#include <QVariantAnimation>
#include <QWidget>

class Pill;
class QLabel;

// The strip under the classroom top bar that tells about an interrupted room
// connection ("连接中断，正在重连…") and its return ("连接已恢复"). Hidden, it takes
// no space. Its height moves to the new state's over 200 ms; while it closes,
// the last message stays visible and is cut off by the shrinking strip.
class ConnectionBanner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int animationMs = 200;

    explicit ConnectionBanner(ConnectionBannerState state, QWidget *parent = nullptr);

    void setState(ConnectionBannerState state);
    ConnectionBannerState state() const { return m_state; }
    // The message shown (the last one while closing), empty before any.
    QString text() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMessage(ConnectionBannerState state);

    ConnectionBannerState m_state;
    Pill *m_strip;
    QLabel *m_icon;
    QLabel *m_text;
    QVariantAnimation m_height;
};
