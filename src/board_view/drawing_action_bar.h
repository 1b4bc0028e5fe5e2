#pragma once

#include <QPointer>
#include <QWidget>

class DrawingController;
class QLabel;
class QSlider;
class QToolButton;
class ViewTransform;

// The canvas's action row: stroke-width slider (1 to 50), undo, redo, rotate
// the board a quarter turn, clear. Buttons are enabled only when they would
// change something.
class DrawingActionBar : public QWidget
{
    Q_OBJECT

public:
    DrawingActionBar(DrawingController *controller, ViewTransform *viewTransform, QWidget *parent = nullptr);

    QSlider *widthSlider() const { return m_widthSlider; }
    QToolButton *undoButton() const { return m_undo; }
    QToolButton *redoButton() const { return m_redo; }
    QToolButton *rotateButton() const { return m_rotate; }
    QToolButton *clearButton() const { return m_clear; }

private:
    void refresh();

    QPointer<DrawingController> m_controller;
    QSlider *m_widthSlider;
    QLabel *m_widthValue;
    QToolButton *m_undo;
    QToolButton *m_redo;
    QToolButton *m_rotate;
    QToolButton *m_clear;
};
