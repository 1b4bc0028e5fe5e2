/*
 * Builds a title, message and button dialog and offers it as two awaitable calls. The buttons end
 * the dialog through accept() and reject(), and the awaited run turns that into a bool, which the
 * question returns and the plain message ignores. Sizing and painting come from the centred base
 * class.
 */
#include "ui/message_dialog.h"

#include "ui/labels.h"
#include "ui/run_dialog.h"
#include "ui/themed_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Width of the text column; with 24 of padding on each side the dialog asks for 300 + 48 = 348.
constexpr int contentWidth = 300;
constexpr int dialogPadding = 24;
} // namespace

MessageDialog::MessageDialog(const QString &title, const QString &text, const QString &rejectText,
                             const QString &acceptText, QWidget *parent)
    : CentredDialog(contentWidth + 2 * dialogPadding, parent)
    , m_accept(new ThemedButton(ButtonVariant::filled, acceptText, QString(), this))
{
    setWindowTitle(title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, 20);
    layout->setSpacing(0);
    layout->addWidget(plainLabel(title, 24, QFont::Normal, this));
    layout->addSpacing(16);
    QLabel *message = plainLabel(text, 14, QFont::Normal, this);
    // Wrapping makes the height depend on the width, which the base class resolves through
    // heightForWidth().
    message->setWordWrap(true);
    layout->addWidget(message);
    layout->addSpacing(24);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    if (!rejectText.isEmpty()) {
        auto *reject = new ThemedButton(ButtonVariant::text, rejectText, QString(), this);
        // An auto-default button would take over Enter while it has the focus; without that, Enter
        // still presses the accepting button.
        reject->setAutoDefault(false);
        connect(reject, &QPushButton::clicked, this, &QDialog::reject);
        actions->addWidget(reject);
    }
    m_accept->setDefault(true);
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(m_accept);
    layout->addLayout(actions);
    // The dialog is not shown yet, so this only records the choice; the base class's showEvent()
    // finds it through focusWidget() and gives it the real focus.
    m_accept->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> showConfirmDialog(QWidget *context, QString title, QString text, QString noText, QString yesText)
{
    co_return co_await runDialog(new MessageDialog(title, text, noText, yesText, context));
}

QCoro::Task<> showMessageDialog(QWidget *context, QString title, QString text, QString buttonText)
{
    co_await runDialog(new MessageDialog(title, text, QString(), buttonText, context));
}
