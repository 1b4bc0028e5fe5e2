/*
 * Builds a column of icon, title and message in the constructor, held in the middle by equal
 * stretches above and below, and paints the rounded background behind it from the colour stored
 * there.
 */
#include "features/whiteboard/whiteboard_upgrade_placeholder.h"

#include "ui/labels.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 48;
constexpr int kTitlePixelSize = 16; // medium title style
constexpr int kMessagePixelSize = 14; // body style
constexpr int kIconGap = 12;
constexpr int kTitleGap = 8;
constexpr double kCornerRadius = 12.0;

// Wrapping lets a long text grow downwards instead of forcing the widget wider.
QLabel *centredLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = plainLabel(text, pixelSize, weight, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

WhiteboardUpgradePlaceholder::WhiteboardUpgradePlaceholder(const QString &title, const QString &message,
                                                           QWidget *parent)
    : QWidget(parent)
{
    // The colours are read once, here; a later theme change does not reach an existing
    // placeholder.
    const AppColorScheme colors = createAppTheme().colors;
    m_background = colors.surfaceContainerLow;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // With no spacing of its own, the layout leaves just the explicit gaps between the items.
    layout->setSpacing(0);
    layout->addStretch(1);
    QLabel *icon = iconLabel(QStringLiteral("upgrade"), colors.onSurfaceVariant, kIconSize, this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(kIconGap);
    layout->addWidget(centredLabel(title, kTitlePixelSize, QFont::Medium, this));
    layout->addSpacing(kTitleGap);
    QLabel *text = centredLabel(message, kMessagePixelSize, QFont::Normal, this);
    // The name tells the message label from the title when child widgets are looked up.
    text->setObjectName(QStringLiteral("placeholderMessage"));
    layout->addWidget(text);
    layout->addStretch(1);
}

void WhiteboardUpgradePlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would outline the rounded shape.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}
