#include "ui/file_dialogs.h"

#include "ui/run_dialog.h"

#include <QFileDialog>

namespace {

QCoro::Task<QString> runFileDialog(QPointer<QWidget> asker, QFileDialog::AcceptMode mode, QString title, QString start,
                                   QString filter)
{
    if (!asker)
        co_return QString();
    auto *dialog = new QFileDialog(asker->window(), title, start, filter);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QString chosen;
    const bool accepted = co_await runDialog(dialog, [dialog, &chosen] { chosen = dialog->selectedFiles().value(0); });
    co_return accepted &&asker ? chosen : QString();
}

} // namespace

QCoro::Task<QString> chooseFileToOpen(QPointer<QWidget> asker, QString title, QString filter)
{
    return runFileDialog(std::move(asker), QFileDialog::AcceptOpen, std::move(title), QString(), std::move(filter));
}

QCoro::Task<QString> chooseFileToSave(QPointer<QWidget> asker, QString title, QString suggestedPath, QString filter)
{
    return runFileDialog(std::move(asker), QFileDialog::AcceptSave, std::move(title), std::move(suggestedPath),
                         std::move(filter));
}
