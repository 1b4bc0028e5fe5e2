#pragma once

#include <QString>

class QToolButton;
class QWidget;

// A flat tool button of the canvas bars: a Material icon, a tooltip and, when
// given, a text beside the icon.
QToolButton *createBarButton(const QString &iconName, const QString &toolTip, QWidget *parent,
                             const QString &text = {});
