#pragma once

#include <QFrame>

class FastRoomController;
class QLabel;
class QToolButton;

// Ready-made controls for a room view, each given the room's controller
// (which must outlive it): small rounded light panels meant to float over the
// white board.

// Add page, previous, next, and "n / m" (current page counted from 1). The
// buttons are enabled while this member may change pages.
class FastPageIndicator : public QFrame
{
    Q_OBJECT

public:
    explicit FastPageIndicator(FastRoomController &controller, QWidget *parent = nullptr);

private:
    void refresh();

    FastRoomController &m_controller;
    QToolButton *m_add;
    QToolButton *m_previous;
    QToolButton *m_next;
    QLabel *m_label;
};

// Undo and redo of this member's own operations, enabled as the controller allows.
class FastUndoRedoView : public QFrame
{
    Q_OBJECT

public:
    explicit FastUndoRedoView(FastRoomController &controller, QWidget *parent = nullptr);

private:
    void refresh();

    FastRoomController &m_controller;
    QToolButton *m_undo;
    QToolButton *m_redo;
};

// Zoom out, the scale in percent (clicking it goes back to 100 %), zoom in;
// the camera keeps the scale within 25 % to 1000 %.
class FastZoomView : public QFrame
{
    Q_OBJECT

public:
    explicit FastZoomView(FastRoomController &controller, QWidget *parent = nullptr);

private:
    void refresh();

    FastRoomController &m_controller;
    QToolButton *m_zoomOut;
    QToolButton *m_percent;
    QToolButton *m_zoomIn;
};
