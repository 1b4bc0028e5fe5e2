#include "features/classroom/rename_member_dialog.h"

#include "core/network/api_exception.h"
#include "session/classroom/classroom_session_controller.h"
#include "ui/dialog_actions.h"
#include "ui/labels.h"
#include "ui/modal_barrier.h"
#include "ui/notice.h"
#include "ui/when_destroyed.h"

#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int contentWidth = 280;
constexpr int dialogPadding = 24;
} // namespace

RenameMemberDialog::RenameMemberDialog(const QString &currentName, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_field(new QLineEdit(currentName, this))
{
    const QString title = QStringLiteral("修改昵称");
    setWindowTitle(title);
    setObjectName(QStringLiteral("renameMemberDialog"));
    setFixedWidth(contentWidth + 2 * dialogPadding);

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
    return m_field->text().trimmed();
}

QCoro::Task<> showRenameMemberDialog(QWidget *context, ClassroomSessionController &controller, QString currentName,
                                     QString memberClientId)
{
    const QPointer<QWidget> caller(context);
    const QPointer<ClassroomSessionController> session(&controller);
    auto *dialog = new RenameMemberDialog(currentName, context);
    // Every way out (the buttons, Esc, closing, the barrier) finishes the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    ModalBarrier::cover(dialog);
    auto saved = std::make_shared<QString>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, saved] { *saved = dialog->name(); });
    // The dialog ends by closing or by going away with context; either way
    // its destruction completes the wait.
    const QFuture<void> gone = whenDestroyed(dialog);
    dialog->show();
    dialog->activateWindow();
    co_await gone;

    if (saved->isEmpty() || !caller || !session)
        co_return;
    try {
        co_await session->updateMemberNickname(*saved, memberClientId);
    } catch (const ApiException &error) {
        if (caller)
            Notice::showIn(caller, error.message());
    }
}
