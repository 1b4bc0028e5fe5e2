#pragma once

#include "board_view/board_input_map.h"
#include "board_view/committed_layer.h"
#include "board_view/touch_gesture.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class DrawingController;
class QTabletEvent;
class QTouchEvent;
class ViewTransform;

// Shows a drawing canvas and turns pointer input into strokes.
//
// Committed elements are rendered once into a cached layer; a pointer move
// repaints only the area the live stroke changed, copying the cache there and
// drawing the live stroke on top. The board is shown through the given view
// transform (pan, zoom, quarter turns), which the owner may reset from outside.
//
// Input while interactive: the board input map's (the left mouse button or a
// tablet pen, with its pressure, draws with the controller's current tool; the
// middle or right button, or Space with the left button, drags the board; the
// wheel pans, with Ctrl it zooms about the pointer); one finger draws, two pan
// and pinch-zoom. When not interactive all pointer input is ignored.
class DrawingCanvasView : public QWidget
{
    Q_OBJECT

public:
    // Either may be destroyed before the view; it then shows an empty board.
    DrawingCanvasView(DrawingController *controller, ViewTransform *viewTransform, QWidget *parent = nullptr);

    bool isInteractive() const { return m_interactive; }
    // Turning it off drops a stroke in progress.
    void setInteractive(bool interactive);

    // The colour under everything; erasers reveal it.
    QColor background() const { return m_background; }

    // View position -> board position under the current view transform.
    QPointF boardPosition(QPointF viewPosition) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Pointer, key and focus events go to the board input map first.
    bool event(QEvent *event) override;

private:
    QTransform boardToView() const;
    // Whether pointer input acts now; the event is ignored when it does not.
    bool takesPointerInput(QEvent *event);
    BoardInputMap::Handlers inputHandlers();
    void handleTouch(QTouchEvent *event);
    void onLiveStrokeChanged(QRectF boardArea);
    void onCommittedChanged();
    void cancelGestures();

    QPointer<DrawingController> m_controller;
    QPointer<ViewTransform> m_viewTransform;
    CommittedLayer m_layer;
    QColor m_background = Qt::white;
    bool m_interactive = true;

    QRect m_liveArea; // view area the live stroke has touched so far
    BoardInputMap m_input;
    TouchGesture m_touch;
};
