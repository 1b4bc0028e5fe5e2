/*
 * Builds a button row whose buttons belong to the dialog, while the returned layout has no parent
 * until the caller adds it to one.
 */
#include "ui/dialog_actions.h"

#include "ui/themed_button.h"

#include <QDialog>
#include <QHBoxLayout>

QHBoxLayout *cancelSaveActions(QDialog *dialog)
{
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new ThemedButton(ButtonVariant::text, QStringLiteral("取消"), QString(), dialog);
    // Otherwise Enter would press this button while it has focus, instead of the default one.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    actions->addWidget(cancel);
    auto *save = new ThemedButton(ButtonVariant::filled, QStringLiteral("保存"), QString(), dialog);
    save->setDefault(true);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    actions->addWidget(save);
    return actions;
}
