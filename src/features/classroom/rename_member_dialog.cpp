/*
 * Asks for a nickname in a small dialog and passes the result to the members slice. The dialog
 * only edits the text; showRenameMemberDialog runs it, copies the name out when it is saved and
 * then awaits the update. An API error is shown as a notice in the widget that opened the dialog.
 */
#include "features/classroom/rename_member_dialog.h"

#include "core/network/api_exception.h"
#include "session/classroom/classroom_members.h"
#include "ui/dialog_actions.h"
#include "ui/labels.h"
#include "ui/notice.h"
#include "ui/run_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int contentWidth = 280;
constexpr int dialogPadding = 24;
} // namespace

// The base class gets the outer width: 280 for the content plus 24 of padding on each side makes
// 328.
RenameMemberDialog::RenameMemberDialog(const QString &currentName, QWidget *parent)
    : CentredDialog(contentWidth + 2 * dialogPadding, parent)
    , m_field(new QLineEdit(currentName, this))
{
    const QString title = QStringLiteral("修改昵称");
    setWindowTitle(title);
    setObjectName(QStringLiteral("renameMemberDialog"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, 20);
    layout->setSpacing(0);
    auto *heading = plainLabel(title, 24, QFont::Normal, this);
    layout->addWidget(heading);
    layout->addSpacing(16);

    const QString fieldLabel = QStringLiteral("昵称");
    auto *caption = plainLabel(fieldLabel, 12, QFont::Normal, this);
    caption->setForegroundRole(QPalette::PlaceholderText);
    caption->setBuddy(m_field);
    layout->addWidget(caption);
    layout->addSpacing(4);
    m_field->setObjectName(QStringLiteral("renameField"));
    m_field->setAccessibleName(fieldLabel);
    layout->addWidget(m_field);
    layout->addSpacing(24);

    layout->addLayout(cancelSaveActions(this));

    m_field->setFocus(Qt::OtherFocusReason);
}

QString RenameMemberDialog::name() const
{
    // Trimming turns a name made only of spaces into an empty one, which the caller treats as
    // nothing to save.
    return m_field->text().trimmed();
}

QCoro::Task<> showRenameMemberDialog(QWidget *context, MembersSlice &members, QString currentName,
                                     QString memberClientId)
{
    // Both objects can be destroyed during either wait below, so they are held by guarded
    // pointers.
    const QPointer<QWidget> caller(context);
    const QPointer<MembersSlice> slice(&members);
    auto *dialog = new RenameMemberDialog(currentName, context);
    QString saved;
    // The name is copied into a local so that the dialog need not be touched after the wait. The
    // local lives in the coroutine's frame, which lets the callback hold a reference to it.
    co_await runDialog(dialog, [dialog, &saved] { saved = dialog->name(); });

    // An empty name stands both for a dialog closed without saving and for a blank entry.
    if (saved.isEmpty() || !caller || !slice)
        co_return;
    try {
        co_await slice->updateMemberNickname(saved, memberClientId);
    } catch (const ApiException &error) {
        // Tested again because the update is a second wait, during which the caller may have gone.
        if (caller)
            Notice::showIn(caller, error.message());
    }
}
