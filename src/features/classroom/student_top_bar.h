#pragma once

#include <QWidget>

class ClassroomTopBar;
class QLabel;

// The student's classroom top bar: the room code captioned "房间" and how many
// members are online ("在线 N 人"); no connection chip.
class StudentTopBar : public QWidget
{
    Q_OBJECT

public:
    StudentTopBar(const QString &roomCode, int onlineCount, QWidget *parent = nullptr);

    void setOnlineCount(int onlineCount);
    ClassroomTopBar *bar() const { return m_bar; }
    QString onlineText() const;

private:
    QLabel *m_online;
    ClassroomTopBar *m_bar;
};
