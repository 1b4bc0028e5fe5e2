#include "ui/run_dialog.h"

#include "ui/modal_barrier.h"
#include "ui/when_destroyed.h"

#include <QCoro/QCoroFuture>
#include <QDialog>

#include <memory>

QCoro::Task<bool> runDialog(QDialog *dialog, std::function<void()> onAccepted)
{
    // Every way out finishes the dialog, and its destruction completes the wait.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    ModalBarrier::cover(dialog);
    auto accepted = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::accepted, dialog, [accepted, onAccepted = std::move(onAccepted)] {
        *accepted = true;
        if (onAccepted)
            onAccepted();
    });
    const QFuture<void> gone = whenDestroyed(dialog);
    // Not window-modal: the barrier takes the covered window's input instead.
    dialog->show();
    if (dialog->isWindow())
        dialog->activateWindow();
    co_await gone;
    co_return *accepted;
}
