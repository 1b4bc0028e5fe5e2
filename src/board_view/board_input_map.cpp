/*
 * Runs a view's events through one small state machine: a press picks the gesture, moves become
 * handler calls according to it, and the matching release ends it. Mouse and pen share the single
 * m_gesture, so whichever starts first shuts the other out until it is done. The wheel and Space
 * stand outside it: a wheel turn calls its handler at once, and Space only decides what a later
 * left press starts. Handlers are called unchecked, so all five must be set before events arrive.
 */
#include "board_view/board_input_map.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

// One wheel notch (120 units) zooms by this factor with Ctrl, or pans this far.
constexpr double kWheelZoomPerNotch = 1.15;
constexpr double kWheelPanPerNotch = 40.0; // view pixels
constexpr double kUnitsPerNotch = 120.0;

constexpr double kMousePressure = 1.0;

} // namespace

BoardInputMap::BoardInputMap(Handlers handlers)
    : m_handlers(std::move(handlers))
{
}

// Has to list the same mouse, tablet and wheel types that handle() takes, or the view would route
// an event differently from how the map reads it.
bool BoardInputMap::isPointerEvent(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool BoardInputMap::handle(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // the second press of a double click presses like the first
        mousePress(static_cast<const QMouseEvent &>(event));
        return true;
    case QEvent::MouseMove:
        mouseMove(static_cast<const QMouseEvent &>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseRelease(static_cast<const QMouseEvent &>(event));
        return true;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        tablet(static_cast<const QTabletEvent &>(event));
        return true;
    case QEvent::Wheel:
        wheel(static_cast<const QWheelEvent &>(event));
        return true;
    case QEvent::KeyPress:
        return keyPress(static_cast<const QKeyEvent &>(event));
    case QEvent::KeyRelease:
        return keyRelease(static_cast<const QKeyEvent &>(event));
    case QEvent::FocusOut:
        // Without this, a Space released in another widget would leave the next left press panning
        // instead of drawing. A drag already under way goes on.
        m_spaceHeld = false;
        return false;
    default:
        return false;
    }
}

void BoardInputMap::begin(Gesture gesture, Qt::MouseButton button, QPointF at)
{
    m_gesture = gesture;
    m_button = button;
    m_lastPanPosition = at;
}

void BoardInputMap::mousePress(const QMouseEvent &event)
{
    // The ignored press is still reported as handled, so it does not reach the view's parent.
    if (m_gesture != Gesture::none)
        return;
    // Space is looked at only at the press. Letting it go in mid-drag keeps the pan running until
    // the left button comes up.
    const Qt::MouseButton button = event.button();
    if (button == Qt::MiddleButton || button == Qt::RightButton || (button == Qt::LeftButton && m_spaceHeld)) {
        begin(Gesture::panning, button, event.position());
    } else if (button == Qt::LeftButton) {
        begin(Gesture::mouseDrawing, button, event.position());
        m_handlers.drawBegin(event.position(), kMousePressure);
    }
}

void BoardInputMap::mouseMove(const QMouseEvent &event)
{
    if (m_gesture == Gesture::panning) {
        // Each move pans by the step since the last one, not since the press: from (100, 100) to
        // (110, 95) gives (10, -5).
        m_handlers.pan(event.position() - std::exchange(m_lastPanPosition, event.position()));
    } else if (m_gesture == Gesture::mouseDrawing && (event.buttons() & m_button)) {
        m_handlers.drawMove(event.position(), kMousePressure);
    }
}

void BoardInputMap::mouseRelease(const QMouseEvent &event)
{
    // A pen gesture is left alone here, and so is the release of a second button pressed during a
    // drag. After cancel() the late release finds no gesture and sends no drawEnd.
    if ((m_gesture != Gesture::panning && m_gesture != Gesture::mouseDrawing) || event.button() != m_button)
        return;
    // The gesture is cleared before drawEnd runs, so a handler that calls back into the map finds
    // it idle.
    if (std::exchange(m_gesture, Gesture::none) == Gesture::mouseDrawing)
        m_handlers.drawEnd(event.position(), kMousePressure);
}

void BoardInputMap::tablet(const QTabletEvent &event)
{
    switch (event.type()) {
    case QEvent::TabletPress:
        if (m_gesture == Gesture::none) {
            begin(Gesture::penDrawing, Qt::NoButton, event.position());
            m_handlers.drawBegin(event.position(), event.pressure());
        }
        break;
    case QEvent::TabletMove:
        // A pen hovering over the surface can send moves too; they draw nothing because no press
        // began a stroke.
        if (m_gesture == Gesture::penDrawing)
            m_handlers.drawMove(event.position(), event.pressure());
        break;
    case QEvent::TabletRelease:
        if (m_gesture == Gesture::penDrawing) {
            m_gesture = Gesture::none;
            m_handlers.drawEnd(event.position(), event.pressure());
        }
        break;
    default:
        break;
    }
}

void BoardInputMap::wheel(const QWheelEvent &event)
{
    if (event.modifiers() & Qt::ControlModifier) {
        // Equal turns up and down cancel out: 240 units are two notches and zoom by 1.15² =
        // 1.3225, and -240 by its inverse. A purely sideways turn gives 0 and is swallowed without
        // a zoom.
        const double notches = event.angleDelta().y() / kUnitsPerNotch;
        if (notches != 0)
            m_handlers.zoom(event.position(), std::pow(kWheelZoomPerNotch, notches));
        return;
    }
    // Touchpads give pixels; wheels give notches.
    const QPointF delta = event.pixelDelta().isNull() ? QPointF(event.angleDelta()) / kUnitsPerNotch * kWheelPanPerNotch
                                                      : QPointF(event.pixelDelta());
    // A wheel delta of -60 units is half a notch and pans by -20 view pixels. Events without
    // movement are dropped.
    if (!delta.isNull())
        m_handlers.pan(delta);
}

bool BoardInputMap::keyPress(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Space)
        return false;
    m_spaceHeld = true;
    return true;
}

bool BoardInputMap::keyRelease(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Space)
        return false;
    // An auto-repeated Space comes as release and press pairs while it is held.
    if (!event.isAutoRepeat())
        m_spaceHeld = false;
    return true;
}
