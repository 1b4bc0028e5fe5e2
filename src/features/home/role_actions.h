#pragma once

#include <QWidget>

class Pill;
class QLabel;
class QLineEdit;
class ThemedButton;

// The teacher's part of the home card: what creating a room does, the create
// button, and the code of the room created from this page once there is one.
class TeacherActions : public QWidget
{
    Q_OBJECT

public:
    explicit TeacherActions(QWidget *parent = nullptr);

    void setBusy(bool busy);
    void showCreatedRoomCode(const QString &code);

signals:
    void createRequested();

private:
    ThemedButton *m_create;
    Pill *m_createdRoom;
    QLabel *m_createdRoomText;
};

// The student's part of the home card: the room code field and the join button.
class StudentActions : public QWidget
{
    Q_OBJECT

public:
    explicit StudentActions(QWidget *parent = nullptr);

    void setBusy(bool busy);
    QString roomCodeText() const;
    void setRoomCodeText(const QString &code);

signals:
    void joinRequested();

private:
    QLineEdit *m_code;
    ThemedButton *m_join;
};
