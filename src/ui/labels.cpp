/*
 * Small helpers that build labels and set fonts and accessible names; the sized label is the plain
 * one with its font changed afterwards.
 */
#include "ui/labels.h"

#include "ui/icons.h"

#include <QLabel>

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel's default, AutoText, would render text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *plainLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    setFontSize(label, pixelSize, weight);
    return label;
}

QLabel *iconLabel(const QString &iconName, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(materialIcon(iconName, color, size).pixmap(size));
    return label;
}

void setFontSize(QWidget *widget, int pixelSize, QFont::Weight weight)
{
    // Starts from a copy of the widget's current font, so family, italics and other attributes
    // stay as they are.
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
}

void nameIconControl(QWidget *control, const QString &name)
{
    control->setToolTip(name);
    control->setAccessibleName(name);
}
