/*
 * Lays out an icon, a wrapping message and a button in a row, with colours, sizes and margins
 * taken from the given look. A click just runs the callback: the strip does not hide itself, so
 * its owner has to remove it.
 */
#include "features/classroom/dismissible_banner.h"

#include "ui/labels.h"
#include "ui/themed_button.h"

#include <QHBoxLayout>
#include <QLabel>

DismissibleBanner::DismissibleBanner(const Look &look, const QString &message, std::function<void()> onDismiss,
                                     QWidget *parent)
    : Pill(look.fill, 0, parent)
    , m_message(plainLabel(message, look.textSize, QFont::Normal, this))
    , m_dismiss(new ThemedButton(ButtonVariant::text, QStringLiteral("知道了"), QString(), this))
{
    // Maximum keeps the strip from growing taller than its content when the layout has height to
    // spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    row()->setContentsMargins(look.margins);
    m_message->setWordWrap(true);
    m_dismiss->setAutoDefault(true);
    connect(m_dismiss, &QPushButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });
    row()->addWidget(iconLabel(look.iconName, look.iconColor, look.iconSize, this));
    row()->addWidget(m_message, 1);
    row()->addWidget(m_dismiss);
}

void DismissibleBanner::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString DismissibleBanner::message() const
{
    return m_message->text();
}
