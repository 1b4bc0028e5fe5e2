#pragma once

#include "session/classroom/classroom_connection.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <optional>

class Pill;
class QLabel;
class ThemedButton;

// The strip under the classroom top bar that tells about an interrupted room
// connection ("连接中断，正在重连…"), a connection that gave up ("连接失败" with
// the time to the next attempt and "重新连接") and its return ("连接已恢复").
// Hidden, it takes no space. Its height moves to the new state's over 200 ms;
// while it closes, the last message stays visible and is cut off by the
// shrinking strip.
class ConnectionBanner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int animationMs = 200;

    explicit ConnectionBanner(ConnectionBannerState state, QWidget *parent = nullptr);

    // `timeToReconnect`: for `failed`, when the next attempt starts by itself.
    void setState(ConnectionBannerState state, std::optional<std::chrono::milliseconds> timeToReconnect = std::nullopt);
    ConnectionBannerState state() const { return m_state; }
    // The message shown (the last one while closing), empty before any.
    QString text() const;

signals:
    // "重新连接" was pressed.
    void reconnectRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMessage(ConnectionBannerState state);
    void showFailedText();

    ConnectionBannerState m_state;
    Pill *m_strip;
    QLabel *m_icon;
    QLabel *m_text;
    ThemedButton *m_reconnect;
    QVariantAnimation m_height;
    // While failed: the next attempt, counted down once a second.
    std::optional<QDeadlineTimer> m_nextAttempt;
    QTimer m_countdown;
};
