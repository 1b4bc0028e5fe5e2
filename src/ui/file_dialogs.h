#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

// The file dialogs. Each belongs to the window of the widget that asks (the
// asker), never to the asker itself: a board toolbar or a classroom page can be
// destroyed while its dialog is open (collaboration switched off, the board
// rebuilt, the room ended), and the dialog must not be deleted under the user.
// The dialog stands over the window behind a ModalBarrier, runs on the
// program's own event loop (no nested one) and is deleted however it ends.
//
// The answer is the path chosen. It is empty when the dialog was cancelled or
// its window closed, and when the asker had gone before the answer came: what
// it asked for no longer applies, so the choice is dropped. An asker that is
// already gone gets no dialog. Callers check their own guard after the await
// before touching anything, as after any other.

// One existing file; filter names the types offered, in QFileDialog's form
// ("PDF 文件 (*.pdf)").
QCoro::Task<QString> chooseFileToOpen(QPointer<QWidget> asker, QString title, QString filter);

// Where to save a file, starting with suggestedPath selected.
QCoro::Task<QString> chooseFileToSave(QPointer<QWidget> asker, QString title, QString suggestedPath, QString filter);
