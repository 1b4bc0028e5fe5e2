#pragma once

#include <QPointF>
#include <Qt>

#include <functional>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QTabletEvent;
class QWheelEvent;

// The one input map of every drawing surface (the stroke canvas and the
// interactive board): turns mouse, pen, wheel and key events, in view
// coordinates, into draw, pan and zoom intents, so that both boards answer the
// same hands the same way. Touch goes through TouchGesture.
//
// The left button or a pen draws; the middle or the right button, or the left
// button while Space is held, drags the board; the wheel pans (a touchpad by
// the pixels it reports), with Ctrl it zooms about the pointer. One gesture at
// a time: a press while one is in progress is ignored, and only the release
// of the button that began it ends it.
class BoardInputMap
{
public:
    struct Handlers
    {
        // A stroke begins, goes on or ends at a view point, with the pen's
        // pressure (1 for a mouse).
        std::function<void(QPointF at, double pressure)> drawBegin;
        std::function<void(QPointF at, double pressure)> drawMove;
        std::function<void(QPointF at, double pressure)> drawEnd;
        // The board moves with the pointer by this many view pixels.
        std::function<void(QPointF viewDelta)> pan;
        // The board zooms by `factor`, keeping the point under `viewAnchor` in place.
        std::function<void(QPointF viewAnchor, double factor)> zoom;
    };

    explicit BoardInputMap(Handlers handlers);

    // A mouse button, pen or wheel event: one the view hands to handle() when
    // it takes pointer input, and passes on to its parent when it does not.
    static bool isPointerEvent(const QEvent &event);
    // Reads a view's event: pointer events, Space, and the loss of focus (a
    // key released meanwhile never reaches the view). True when the event is
    // the map's alone (a pointer event or Space): the view goes no further
    // with it. False for every other event, the loss of focus included.
    bool handle(const QEvent &event);
    // Forgets the gesture in progress without a further intent, as when the
    // view drops the stroke itself.
    void cancel() { m_gesture = Gesture::none; }

private:
    enum class Gesture { none, mouseDrawing, penDrawing, panning };

    void mousePress(const QMouseEvent &event);
    void mouseMove(const QMouseEvent &event);
    void mouseRelease(const QMouseEvent &event);
    void tablet(const QTabletEvent &event);
    void wheel(const QWheelEvent &event);
    bool keyPress(const QKeyEvent &event);
    bool keyRelease(const QKeyEvent &event);

    void begin(Gesture gesture, Qt::MouseButton button, QPointF at);

    Handlers m_handlers;
    Gesture m_gesture = Gesture::none;
    Qt::MouseButton m_button = Qt::NoButton; // the one that began a mouse gesture
    QPointF m_lastPanPosition;
    bool m_spaceHeld = false;
};
