#include "features/classroom/score_notice_banner.h"

#include "app/theme.h"
#include "ui/labels.h"
#include "ui/themed_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int kIconSize = 20;
} // namespace

ScoreNoticeBanner::ScoreNoticeBanner(std::function<void()> onDismiss, QWidget *parent)
    : Pill(createAppTheme().colors.surfaceContainerLow, 0, parent)
    , m_text(plainLabel(QString(), 14, QFont::Normal, this))
    , m_dismiss(new ThemedButton(ButtonVariant::text, QStringLiteral("知道了"), QString(), this))
{
    setObjectName(QStringLiteral("scoreNoticeBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    row()->setContentsMargins(16, 4, 8, 4);
    row()->setSpacing(12);
    m_text->setWordWrap(true);
    connect(m_dismiss, &QPushButton::clicked, this, [onDismiss = std::move(onDismiss)] { onDismiss(); });
    row()->addWidget(iconLabel(QStringLiteral("grade"), createAppTheme().colors.primary, kIconSize, this));
    row()->addWidget(m_text, 1);
    row()->addWidget(m_dismiss);
}

void ScoreNoticeBanner::setText(const QString &text)
{
    m_text->setText(text);
}

QString ScoreNoticeBanner::text() const
{
    return m_text->text();
}
