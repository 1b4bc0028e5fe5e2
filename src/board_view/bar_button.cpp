/*
 * Draws each icon twice from the parent's palette, once at full strength and once faded, so that
 * the button shows by itself when it is disabled.
 */
#include "board_view/bar_button.h"

#include "ui/icons.h"
#include "ui/labels.h"

#include <QIcon>
#include <QPalette>
#include <QToolButton>

QToolButton *createBarButton(const QString &iconName, const QString &toolTip, QWidget *parent, const QString &text)
{
    constexpr int iconSize = 20;
    auto *button = new QToolButton(parent);
    const QPalette palette = parent->palette();
    // The colours are baked into the pixmaps here, so a palette the parent gets later does not
    // recolour the button.
    QColor dimmed = palette.color(QPalette::Active, QPalette::WindowText);
    dimmed.setAlphaF(0.38f);
    QIcon icon;
    icon.addPixmap(
        materialIcon(iconName, palette.color(QPalette::Active, QPalette::WindowText), iconSize).pixmap(iconSize),
        QIcon::Normal);
    icon.addPixmap(materialIcon(iconName, dimmed, iconSize).pixmap(iconSize), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(iconSize, iconSize));
    nameIconControl(button, toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // Without a text the button keeps the tool button's default style, the icon alone.
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}
