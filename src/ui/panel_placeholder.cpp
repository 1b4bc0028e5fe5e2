/*
 * Stacks an icon and a wrapped message in a column, taking both colours from the widget's palette
 * at construction.
 */
#include "ui/panel_placeholder.h"

#include "ui/icons.h"

#include <QLabel>
#include <QVBoxLayout>

PanelPlaceholder::PanelPlaceholder(const QString &iconName, const QString &message, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    QColor iconColor = palette().color(QPalette::Highlight);
    // Softens the highlight colour to three quarters opacity; the tint becomes part of the pixmap.
    iconColor.setAlphaF(0.75f);
    auto *icon = new QLabel(this);
    icon->setPixmap(materialIcon(iconName, iconColor, 28).pixmap(28));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto *text = new QLabel(message, this);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QFont font = text->font();
    font.setPixelSize(14);
    text->setFont(font);
    QPalette textPalette = text->palette();
    textPalette.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    text->setPalette(textPalette);
    layout->addWidget(text);

    // Maximum makes the size hint the upper limit, so a layout leaves spare room around the
    // placeholder instead of stretching it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}
