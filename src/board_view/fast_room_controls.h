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

// Zoom out, the scale in percent (clicking it resets the view: 100 % with
// the board's origin at the centre), zoom in, and "适应内容", which shows
// everything on the current page. The member's own zoom keeps within 25 % to
// 1000 %; a fitted view may be further out.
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
    QToolButton *m_fit;
};

// Brings a member that moved its own view back to following the board's
// presenter; shown only while the member could follow and does not.
class FastFollowButton : public QFrame
{
    Q_OBJECT

public:
    // `label` names whom the board follows ("跟随老师").
    FastFollowButton(FastRoomController &controller, const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);

private:
    void refresh();

    FastRoomController &m_controller;
    QToolButton *m_button;
};
