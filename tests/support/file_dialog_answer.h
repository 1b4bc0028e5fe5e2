#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// Drives the program's file dialogs the way their user would. For widget
// tests only (header-only: the support library links no widgets).

// The file dialog shown over `window`, or nullptr.
inline QFileDialog *shownFileDialog(const QWidget *window)
{
    const auto dialogs = window->findChildren<QFileDialog *>();
    for (QFileDialog *dialog : dialogs) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Types `path` into the dialog's file name field and confirms, or cancels
// when `path` is empty. (selectFile leaves a focused name field as it is.)
inline void answerFileDialog(QFileDialog *dialog, const QString &path)
{
    if (path.isEmpty()) {
        dialog->reject();
        return;
    }
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    // As its own "打开" or "保存" button does (QFileDialog keeps accept() protected).
    static_cast<QDialog *>(dialog)->accept();
}
