/*
 * Runs the open and save dialogs as coroutines that yield a path, or an empty string when there is
 * none. Both entry points pass through one helper, which builds the dialog on the asker's window,
 * puts a proxy over its file model to reword the columns, and awaits the dialog's end. The asker
 * is checked before the dialog is built and again after the await, because it may be destroyed in
 * between.
 */
#include "ui/file_dialogs.h"

#include "ui/run_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// The file list's size, type and date in the program's locale. Qt's own file
// dialog formats them by the system's locale, which is the user's environment
// (often English) rather than the program's Chinese, and names types in English.
class ChineseFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // The name column, every role but the displayed text (icons, alignment) and a source that
        // is not a file system model pass through unchanged.
        if (role != Qt::DisplayRole || !files || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        // A default-constructed QLocale is the application's default locale, not necessarily the
        // system's.
        const QLocale chinese;
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : chinese.formattedDataSize(info.size());
        case 2:
            if (info.isDir())
                return QStringLiteral("文件夹");
            // suffix() is the part after the last dot: "notes.pdf" shows as "PDF 文件" and
            // "a.tar.gz" as "GZ 文件".
            return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
        case 3:
            return chinese.toString(info.lastModified(), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// The parameters are taken by value so that they live in the coroutine's frame across the await;
// references could dangle by then.
QCoro::Task<QString> runFileDialog(QPointer<QWidget> asker, QFileDialog::AcceptMode mode, QString title, QString start,
                                   QString filter)
{
    if (!asker)
        co_return QString();
    auto *dialog = new QFileDialog(asker->window(), title, start, filter);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setProxyModel(new ChineseFileColumns(dialog));
    QString chosen;
    // The choice is read in the callback, while the dialog still exists; after the await the
    // pointer must not be used. value(0) gives an empty string if nothing is selected.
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
