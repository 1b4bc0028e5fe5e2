#pragma once

#include "canvas/drawing_config.h"

#include <QPointer>
#include <QWidget>

class DrawingController;
class QButtonGroup;
class QToolButton;

// The canvas's tool row: pen, brush, rectangle, circle, straight line and
// eraser. The checked button follows the controller's current tool.
class DrawingToolBar : public QWidget
{
    Q_OBJECT

public:
    explicit DrawingToolBar(DrawingController *controller, QWidget *parent = nullptr);

    QToolButton *toolButton(DrawingTool tool) const;

private:
    void refresh();

    QPointer<DrawingController> m_controller;
    QButtonGroup *m_group;
};
