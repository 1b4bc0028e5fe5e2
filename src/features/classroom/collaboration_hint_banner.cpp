#include "features/classroom/collaboration_hint_banner.h"

#include "app/classroom_tokens.h"
#include "ui/labels.h"
#include "ui/themed_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kIconSize = 18;
constexpr float kFillOpacity = 0.1f;

QColor fillFor(const QColor &warning)
{
    QColor fill = warning;
    fill.setAlphaF(kFillOpacity);
    return fill;
}

} // namespace

CollaborationHintBanner::CollaborationHintBanner(const QString &message, std::function<void()> onDismiss,
                                                 QWidget *parent)
    : Pill(fillFor(classroomTokens(parent).warning()), 0, parent)
    , m_message(plainLabel(message, 12, QFont::Normal, this))
    , m_dismiss(new ThemedButton(ButtonVariant::text, QStringLiteral("知道了"), QString(), this))
{
    setObjectName(QStringLiteral("collaborationHintBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    row()->setContentsMargins(16, 2, 8, 2);
    m_message->setWordWrap(true);
    m_dismiss->setAutoDefault(true);
    connect(m_dismiss, &QPushButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });
    row()->addWidget(iconLabel(QStringLiteral("info"), classroomTokens(parent).warning(), kIconSize, this));
    row()->addWidget(m_message, 1);
    row()->addWidget(m_dismiss);
}

void CollaborationHintBanner::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString CollaborationHintBanner::message() const
{
    return m_message->text();
}
