#pragma once

#include <QWidget>

// Stands in the middle of an empty panel: a Material icon above a short
// message, centred and as small as its content.
class PanelPlaceholder : public QWidget
{
    Q_OBJECT

public:
    PanelPlaceholder(const QString &iconName, const QString &message, QWidget *parent = nullptr);
};
