#pragma once

#include "session/classroom/room_member_list.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class MemberListRow;
class MemberSelection;
class MembersSlice;
class QLabel;
class ThemedButton;

// The content of the member list sheet: a header with the title, the batch
// push switch (only when batch push is supported) and a close button; a
// divider; one row per member; and, while students are selected for a batch
// push, a button that closes the sheet so the push is made from the question
// bank.
//
// The rows and the batch support are those given at construction; what the
// rows offer (selecting, focusing, renaming) follows the members' protocol
// level, and the selection they show follows the selection, updated in place
// so keyboard focus and scrolling stay where they are.
class MemberListBody : public QWidget
{
    Q_OBJECT

public:
    MemberListBody(MembersSlice &members, MemberSelection &selection, QList<RoomMemberInfo> memberRows,
                   bool supportsBatchQuestion, QWidget *parent = nullptr);

signals:
    // The close button, the push button, or a focus made from a row.
    void closeRequested();

private:
    // Shows the multi-select mode, the selection and the protocol level.
    void showState();
    void onTapped(const MemberListRow &row);
    void onMenu(MemberListRow &row, const QString &entry);
    // Focuses the student, then asks to close once the server has it.
    QCoro::Task<> focus(QString studentClientId);
    // Opens the rename dialog; the row's menu button has the focus afterwards.
    QCoro::Task<> rename(MemberListRow *row);

    MembersSlice &m_members;
    MemberSelection &m_selection;
    QLabel *m_title;
    ThemedButton *m_batchButton = nullptr; // absent without batch support
    ThemedButton *m_pushButton;
    QList<MemberListRow *> m_rows;
};

// Opens the member list with these rows in a sheet rising from the bottom of
// context's window; completes when the sheet closes. It closes with its close
// button, Esc, a press outside it, and when context, the members or the
// selection go away.
QCoro::Task<> showMemberListDrawer(QWidget *context, MembersSlice &members, MemberSelection &selection,
                                   QList<RoomMemberInfo> memberRows, bool supportsBatchQuestion);
