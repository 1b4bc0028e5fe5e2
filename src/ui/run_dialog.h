#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QDialog;

// Shows a dialog over the window it belongs to, above a ModalBarrier (an
// InWindowDialog inside the window, any other as a window of its own), and
// waits until it is gone, however it ended: its buttons, Esc, closing it, a
// click on the barrier, or what it was opened from going away. `onAccepted`
// runs while the dialog still exists, to read what it holds. True when the
// dialog was accepted. The dialog must have a parent; it deletes itself.
QCoro::Task<bool> runDialog(QDialog *dialog, std::function<void()> onAccepted = {});
