/*
 * Paints committed elements from a cached image layer with the stroke in progress on top, and
 * turns mouse, pen and touch input into calls on the controller and the view transform. Pointer
 * events enter through event(), pass the input map or the touch gesture, are mapped from view to
 * board coordinates and reach the controller; its signals then come back here and schedule
 * repaints. Both collaborators are held weakly, so painting and input have to cope with either
 * being gone. While a stroke runs, m_liveArea gathers the pixels it has touched, so that its end
 * can repaint them all.
 */
#include "board_view/drawing_canvas_view.h"

#include "board_view/element_painter.h"
#include "canvas/drawing_controller.h"
#include "canvas/element_geometry.h"
#include "canvas/view_transform.h"

#include <QPainter>
#include <QTouchEvent>

DrawingCanvasView::DrawingCanvasView(DrawingController *controller, ViewTransform *viewTransform, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_viewTransform(viewTransform)
    , m_input(inputHandlers())
{
    // With this attribute Qt does not clear the widget first, so paintEvent() has to cover every
    // exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (m_controller) {
        connect(m_controller, &DrawingController::changed, this, &DrawingCanvasView::onCommittedChanged);
        connect(m_controller, &DrawingController::liveStrokeChanged, this, &DrawingCanvasView::onLiveStrokeChanged);
        // A QPointer is already null when destroyed is emitted, so the repaint that follows finds
        // no controller and shows only the background.
        connect(m_controller, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    }
    if (m_viewTransform) {
        connect(m_viewTransform, &ViewTransform::changed, this, qOverload<>(&QWidget::update));
        connect(m_viewTransform, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    }
}

void DrawingCanvasView::setInteractive(bool interactive)
{
    if (m_interactive == interactive)
        return;
    m_interactive = interactive;
    if (!interactive)
        cancelGestures();
    setCursor(interactive ? Qt::CrossCursor : Qt::ArrowCursor);
}

QSize DrawingCanvasView::sizeHint() const
{
    return {640, 400};
}

QTransform DrawingCanvasView::boardToView() const
{
    // Without a view transform the identity is used, so board and view coordinates coincide.
    return m_viewTransform ? m_viewTransform->transform(QSizeF(size())) : QTransform();
}

QPointF DrawingCanvasView::boardPosition(QPointF viewPosition) const
{
    return boardToView().inverted().map(viewPosition);
}

void DrawingCanvasView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, m_background);
    if (!m_controller)
        return;

    const QTransform transform = boardToView();
    // The layer is given everything its pixels depend on: the elements, the transform, the size
    // and the pixel ratio. It must be synced before image() is read below.
    m_layer.sync(m_controller->visibleElements(), transform, size(), devicePixelRatioF());
    const QImage &layer = m_layer.image();
    const qreal ratio = layer.devicePixelRatio();
    // The source rectangle counts the layer's device pixels, the target logical ones. At ratio 2
    // an exposed area at (10, 20) of 100 x 50 is read from (20, 40) with 200 x 100.
    const QRectF source(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio);
    painter.drawImage(QRectF(exposed), layer, source);

    if (const PaintContent *live = m_controller->liveElement()) {
        // The layer was copied in view coordinates; the live element is in board coordinates, so
        // the transform is set only now.
        painter.setTransform(transform);
        paintElementOnBackground(painter, *live, m_background);
    }
}

void DrawingCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void DrawingCanvasView::onCommittedChanged()
{
    update();
}

void DrawingCanvasView::onLiveStrokeChanged(QRectF boardArea)
{
    // A begin, end or cancel comes with no area: repaint all the stroke has
    // touched, plus wherever the element lies now.
    QRectF area = boardArea;
    if (area.isEmpty() && m_controller) {
        if (const PaintContent *live = m_controller->liveElement())
            area = elementBounds(*live);
    }
    QRect viewArea;
    // toAlignedRect() rounds outwards and one more pixel is added for antialiased edges: a span
    // from 10.2 to 20.7 becomes 10 to 21, then 9 to 22.
    if (!area.isEmpty())
        viewArea = boardToView().mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1);
    // The area is added before update(), so a repaint of the whole stroke includes the newest
    // piece, and it is cleared below only after that update has been requested.
    m_liveArea |= viewArea;
    update(boardArea.isEmpty() ? m_liveArea : viewArea);
    if (m_controller && !m_controller->isDrawing())
        m_liveArea = QRect();
}

void DrawingCanvasView::cancelGestures()
{
    // The controller, the input map and the touch gesture each keep their own state of a gesture,
    // so they are dropped together.
    if (m_controller)
        m_controller->cancelStroke();
    m_input.cancel();
    m_touch.reset();
}

BoardInputMap::Handlers DrawingCanvasView::inputHandlers()
{
    return {
        .drawBegin = [this](QPointF at, double pressure) { m_controller->beginStroke(boardPosition(at), pressure); },
        .drawMove =
            [this](QPointF at, double pressure) {
                // The stroke may have been cancelled while the button was still down; such moves
                // are then ignored rather than extending nothing.
                if (m_controller->isDrawing())
                    m_controller->extendStroke(boardPosition(at), pressure);
            },
        .drawEnd =
            [this](QPointF at, double pressure) {
                // The release point is added before the stroke ends, so the stroke reaches where
                // the pointer was lifted.
                m_controller->extendStroke(boardPosition(at), pressure);
                m_controller->endStroke();
            },
        .pan =
            [this](QPointF delta) {
                if (m_viewTransform)
                    m_viewTransform->panBy(delta);
            },
        .zoom =
            [this](QPointF anchor, double factor) {
                if (m_viewTransform)
                    m_viewTransform->zoomAt(anchor, factor, QSizeF(size()));
            }};
}

bool DrawingCanvasView::takesPointerInput(QEvent *event)
{
    // Accepted, so Qt neither passes it to the parent nor makes mouse events of a pen.
    event->setAccepted(m_interactive && m_controller);
    return event->isAccepted();
}

bool DrawingCanvasView::event(QEvent *event)
{
    if (BoardInputMap::isPointerEvent(*event)) {
        if (takesPointerInput(event))
            m_input.handle(*event);
        // Also reached when the event was refused: the accepted flag, not this return value alone,
        // lets Qt offer it to the parent.
        return true;
    }
    if (m_input.handle(*event))
        return true;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        if (!m_interactive || !m_controller) {
            event->ignore();
            return false;
        }
        handleTouch(static_cast<QTouchEvent *>(event));
        return true;
    case QEvent::TouchCancel:
        cancelGestures();
        return true;
    default:
        return QWidget::event(event);
    }
}

void DrawingCanvasView::handleTouch(QTouchEvent *event)
{
    event->accept();
    m_touch.handle(event->points(),
                   {.dropStroke = [this] { m_controller->cancelStroke(); },
                    .pinch =
                        [this](QPointF pan, QPointF centre, double zoom) {
                            if (!m_viewTransform)
                                return;
                            // Pan comes first, so the zoom about the fingers' centre works on the
                            // view as already moved.
                            m_viewTransform->panBy(pan);
                            if (zoom != 1.0)
                                m_viewTransform->zoomAt(centre, zoom, QSizeF(size()));
                        },
                    .draw =
                        [this](QPointF at) {
                            // The gesture reports positions without saying which is the first; the
                            // controller's state decides between starting and extending.
                            if (m_controller->isDrawing())
                                m_controller->extendStroke(boardPosition(at));
                            else
                                m_controller->beginStroke(boardPosition(at));
                        },
                    .lift =
                        [this](QPointF at) {
                            // A lift can follow a stroke that was dropped, and then there is
                            // nothing to end.
                            if (!m_controller->isDrawing())
                                return;
                            m_controller->extendStroke(boardPosition(at));
                            m_controller->endStroke();
                        }});
}
