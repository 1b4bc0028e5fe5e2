#pragma once

#include "ui/in_window_dialog.h"
#include <QString>

#include <QCoro/QCoroTask>

class MembersSlice;
class QLineEdit;

// Asks the teacher for a member's new display name: "修改昵称" with one
// outlined field labelled "昵称", prefilled with the current name and focused,
// and the buttons 取消 and 保存 (filled; Enter in the field saves too). Esc,
// the window's close button and a click outside the dialog cancel. The client
// sets no length limit; the server shortens names it finds too long.
class RenameMemberDialog : public CentredDialog
{
    Q_OBJECT

public:
    explicit RenameMemberDialog(const QString &currentName, QWidget *parent = nullptr);

    // The field's text without the white space around it.
    QString name() const;

private:
    QLineEdit *m_field;
};

// Opens the dialog over context's window. When the teacher saves a name that
// is not blank and context still exists, awaits updateMemberNickname with it;
// a refused rename shows the server's message as a notice. Completes after that.
QCoro::Task<> showRenameMemberDialog(QWidget *context, MembersSlice &members, QString currentName,
                                     QString memberClientId);
