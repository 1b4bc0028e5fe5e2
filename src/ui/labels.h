#pragma once

#include <QFont>
#include <QString>

class QColor;
class QLabel;
class QWidget;

// A label that shows its text literally (text from the server or other users
// may look like markup), optionally at a pixel size and weight.
QLabel *plainLabel(const QString &text, QWidget *parent);
QLabel *plainLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent);

// A label showing one Material icon of `size` logical pixels.
QLabel *iconLabel(const QString &iconName, const QColor &color, int size, QWidget *parent);

// Names a control that shows an icon alone: the tooltip, and the name a
// screen reader announces (which Qt does not take from the tooltip).
void nameIconControl(QWidget *control, const QString &name);

// Sets the widget's font size and weight, keeping its family.
void setFontSize(QWidget *widget, int pixelSize, QFont::Weight weight = QFont::Normal);
