#pragma once

#include "ui/in_window_dialog.h"
#include <QCoro/QCoroTask>
#include <QString>

class ThemedButton;

// A small dialog with a title, a message (plain text) and its buttons at the
// bottom right: an optional text button that rejects, then a filled button
// that accepts and is the default.
class MessageDialog : public CentredDialog
{
    Q_OBJECT

public:
    // An empty rejectText leaves out the rejecting button.
    MessageDialog(const QString &title, const QString &text, const QString &rejectText, const QString &acceptText,
                  QWidget *parent);

    ThemedButton *acceptButton() const { return m_accept; }

private:
    ThemedButton *m_accept;
};

// Asks a yes-or-no question over context's window: true only when the user
// pressed yesText; "no", Esc, closing the dialog, a click outside it and the
// dialog going away with context all count as no.
QCoro::Task<bool> showConfirmDialog(QWidget *context, QString title, QString text, QString noText, QString yesText);

// Tells something over context's window; completes when the dialog closes.
QCoro::Task<> showMessageDialog(QWidget *context, QString title, QString text, QString buttonText);
