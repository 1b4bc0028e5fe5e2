/*
 * Builds the score notice as a DismissibleBanner with the theme's colours and a grade icon; it
 * starts without a message, which its owner sets later through setMessage.
 */
#include "features/classroom/score_notice_banner.h"

#include "ui/theme.h"

namespace {

DismissibleBanner::Look scoreLook()
{
    const AppColorScheme colors = createAppTheme().colors;
    return {colors.surfaceContainerLow, QStringLiteral("grade"), colors.primary, 20, 14, QMargins(16, 4, 8, 4)};
}

} // namespace

ScoreNoticeBanner::ScoreNoticeBanner(std::function<void()> onDismiss, QWidget *parent)
    : DismissibleBanner(scoreLook(), QString(), std::move(onDismiss), parent)
{
    setObjectName(QStringLiteral("scoreNoticeBanner"));
}
