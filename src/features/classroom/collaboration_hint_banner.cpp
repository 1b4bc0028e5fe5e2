/*
 * Gives the dismissible banner its warning look, using one colour at full strength for the icon
 * and at a tenth for the fill.
 */
#include "features/classroom/collaboration_hint_banner.h"

#include "ui/classroom_tokens.h"

namespace {

constexpr float kFillOpacity = 0.1f;

DismissibleBanner::Look hintLook(const QColor &warning)
{
    QColor fill = warning;
    fill.setAlphaF(kFillOpacity);
    return {fill, QStringLiteral("info"), warning, 18, 12, QMargins(16, 2, 8, 2)};
}

} // namespace

// The look is needed before the base is built, so the tokens come from the parent.
CollaborationHintBanner::CollaborationHintBanner(const QString &message, std::function<void()> onDismiss,
                                                 QWidget *parent)
    : DismissibleBanner(hintLook(classroomTokens(parent).warning()), message, std::move(onDismiss), parent)
{
    setObjectName(QStringLiteral("collaborationHintBanner"));
}
