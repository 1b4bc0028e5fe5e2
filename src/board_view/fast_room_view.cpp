/*
 * Shows a shared board room: it paints the current page, forwards drawing input to the room
 * controller and moves the camera. Input comes in through event(), and the input map and the touch
 * gesture both end in pointerBegin(), pointerMove() and pointerEnd(), with m_drawing marking the
 * one stroke that may be in progress. The controller's signals update the page cache or the laser
 * trails and request repaints, of a small area where the change is known and of the whole view
 * otherwise. Points are in view coordinates until scenePosition() converts them for the
 * controller.
 */
#include "board_view/fast_room_view.h"

#include "board_view/element_painter.h"
#include "ui/notice.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTouchEvent>

#include <cmath>

namespace {

// Trails repaint at about 60 frames a second while they fade.
constexpr std::chrono::milliseconds kFadeFrame(16);

// The trail of this member's own laser pointer (members' uids are never empty).
const QString kOwnPointer;

const QColor kBoardColor(Qt::white);
const QColor kPlaceholderFill(0xF1, 0xF3, 0xF4);
const QColor kPlaceholderBorder(0xDA, 0xDC, 0xE0);

// The follow button's inset from the view's top left corner.
constexpr int kControlInset = 12;

} // namespace

// Members are initialised in the order of their declaration, and the follow button keeps a
// reference to m_controller, so the controller has to be declared before it.
FastRoomView::FastRoomView(FastRoomOptions options, QString viewId, FastRoomCreationCallback onCreated, QString origin,
                           FastRoomController::Timing timing, QWidget *parent)
    : QWidget(parent)
    , m_viewId(std::move(viewId))
    , m_controller(std::move(options), std::move(origin), timing)
    , m_followButton(new FastFollowButton(m_controller, QStringLiteral("跟随老师"), this))
    , m_onCreated(std::move(onCreated))
    , m_input(inputHandlers())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Trail positions are stamped with this clock and aged against it when painted, so it has to
    // run before the first laser move.
    m_clock.start();
    m_fadeTimer.setInterval(kFadeFrame);
    connect(&m_fadeTimer, &QTimer::timeout, this, &FastRoomView::repaintTrails);

    // Taking the callback out of m_onCreated makes it run at most once, even if both the signal
    // and the queued call below get here.
    const auto created = [this] {
        if (auto onCreated = std::exchange(m_onCreated, {}))
            onCreated(m_controller);
    };
    connect(&m_controller, &FastRoomController::firstJoinAttemptEnded, this, created);
    // The first attempt may have ended before the connection was made, and its signal would then
    // be missed. The queued call runs from the event loop, so the callback does not see a view
    // still under construction.
    if (m_controller.hasFirstJoinAttemptEnded())
        QMetaObject::invokeMethod(this, created, Qt::QueuedConnection);

    // A dropped write is said where it happened; the room goes on.
    m_refusalSubscription = m_controller.refusals().subscribe(
        [this](const FastRoomError &refusal) { Notice::showIn(this, refusal.message); });

    connect(&m_controller, &FastRoomController::sceneChanged, this, &FastRoomView::onSceneChanged);
    connect(&m_controller, &FastRoomController::pagesChanged, this, [this] {
        // A page change discards the cached page, while a scene change is applied to it step by
        // step in onSceneChanged().
        m_page.invalidate();
        update();
    });
    connect(&m_controller, &FastRoomController::liveStrokeChanged, this, &FastRoomView::onLiveStrokeChanged);
    connect(&m_controller, &FastRoomController::laserChanged, this, &FastRoomView::onLaserChanged);
    connect(&m_controller, &FastRoomController::imageReady, this, qOverload<>(&QWidget::update));
    // A change of the write right in either direction drops the gesture in progress, so no stroke
    // goes on under a right it did not start with.
    connect(&m_controller, &FastRoomController::writableChanged, this, [this] { cancelGestures(); });
    connect(&m_controller.camera(), &FastRoomCamera::changed, this, qOverload<>(&QWidget::update));
}

FastRoomView::~FastRoomView()
{
    // The controller outlives the members it would notify while it shuts down.
    m_controller.disconnect(this);
    // The camera and the follow object send signals of their own, which disconnecting the
    // controller does not cover.
    m_controller.camera().disconnect(this);
    // The button is a child widget, deleted by the QWidget destructor after this class's members
    // are gone. Without this, a late signal could make it read a controller already being
    // destroyed.
    m_controller.follow().disconnect(m_followButton);
}

QSize FastRoomView::sizeHint() const
{
    return {960, 600};
}

QTransform FastRoomView::sceneToView() const
{
    return m_controller.camera().transform(QSizeF(size()));
}

QPointF FastRoomView::viewPosition(QPointF scenePoint) const
{
    return sceneToView().map(scenePoint);
}

QPointF FastRoomView::scenePosition(QPointF viewPoint) const
{
    // The inverse is computed from the camera at each call, so a conversion after a pan or zoom
    // already uses the moved view.
    return sceneToView().inverted().map(viewPoint);
}

// --- painting ---

void FastRoomView::paintEvent(QPaintEvent *event)
{
    const QRect exposed = event->rect();
    const QTransform transform = sceneToView();
    const int page = m_controller.pageIndex();
    // Has to come before images() and strokes() are read, so that both belong to the page and
    // scene painted now.
    m_page.refresh(m_controller.scene(), page);

    QPainter painter(this);
    // The layers go from bottom to top: board colour, images, committed strokes, live strokes,
    // laser trails.
    painter.fillRect(exposed, kBoardColor);
    painter.setTransform(transform);
    paintImages(painter, exposed);
    painter.resetTransform();

    // The strokes are rendered apart from the images and laid over them, so the images show
    // through wherever the layer is transparent. The painter's transform is reset first because
    // the layer is already in view coordinates.
    m_layer.sync(m_page.strokes(), transform, size(), devicePixelRatioF());
    const QImage &layer = m_layer.image();
    // Converts logical pixels to the layer's own: at ratio 1.5 an exposed area at (10, 20) of 100
    // x 40 is read from (15, 30) with 150 x 60.
    const qreal ratio = layer.devicePixelRatio();
    painter.drawImage(QRectF(exposed), layer,
                      QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio));

    painter.setTransform(transform);
    paintLiveStrokes(painter);
    painter.resetTransform();

    const qint64 now = m_clock.elapsed();
    m_trails.paint(painter, transform, page, now);
    // Remembered for repaintTrails(), which has to repaint where the trails were last drawn even
    // after they have moved on. The reach is added after mapping, so it is in view pixels and does
    // not grow with the zoom.
    m_trailArea = transform.mapRect(m_trails.area(page))
                      .toAlignedRect()
                      .adjusted(-LaserTrails::kReach, -LaserTrails::kReach, LaserTrails::kReach, LaserTrails::kReach);
}

void FastRoomView::paintImages(QPainter &painter, const QRect &exposed)
{
    // Expects the painter to carry the scene transform already; its inverse turns the exposed
    // pixels into the scene area used to skip images outside it.
    const QRectF visible = painter.transform().inverted().mapRect(QRectF(exposed));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const BoardElementPtr &element : m_page.images()) {
        const auto &shape = std::get<ImageShape>(element->shape);
        if (!shape.rect.intersects(visible))
            continue;
        const QImage image = m_controller.image(shape.imageId);
        // No picture is available for this id, so a box holds its place; imageReady later repaints
        // the view. The pen of width 0 is cosmetic and stays one pixel wide at any zoom.
        if (image.isNull()) {
            painter.setPen(QPen(kPlaceholderBorder, 0));
            painter.setBrush(kPlaceholderFill);
            painter.drawRect(shape.rect);
        } else {
            painter.drawImage(shape.rect, image);
        }
    }
}

void FastRoomView::paintLiveStrokes(QPainter &painter)
{
    // Live strokes of other pages are kept by the controller but not drawn. This member's own
    // stroke comes last and so lies above the remote ones.
    const int page = m_controller.pageIndex();
    for (const LiveStroke &live : m_controller.remoteLive().strokes()) {
        if (live.page == page && !live.stroke.points.empty())
            paintElement(painter, *strokeContent(live.stroke));
    }
    if (const BoardElement *own = m_controller.ownLiveStroke(); own && own->page == page)
        paintElement(painter, *strokeContent(std::get<StrokeShape>(own->shape)));
}

void FastRoomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The follow button is not in a layout, so it is placed by hand, at its preferred size, on
    // each resize.
    m_followButton->setGeometry(QRect(QPoint(kControlInset, kControlInset), m_followButton->sizeHint()));
    // The camera needs the new size before the repaint asks it for the transform.
    m_controller.camera().setViewSize(QSizeF(size()));
    update();
}

void FastRoomView::updateSceneArea(const QRectF &sceneArea, double reach)
{
    // The margin is in view pixels and rounded up, so a reach of 2.3 adds 3 pixels on each side
    // whatever the scale.
    const int margin = int(std::ceil(reach));
    update(sceneToView().mapRect(sceneArea).toAlignedRect().adjusted(-margin, -margin, margin, margin));
}

void FastRoomView::onSceneChanged(const SceneChange &change)
{
    m_page.apply(change);
    update();
}

void FastRoomView::onLiveStrokeChanged(const QString &el)
{
    const BoardElement *own = m_controller.ownLiveStroke();
    if (own && own->id == el) {
        // Only the end of the curve moved: its last three points hold the new piece.
        const auto &stroke = std::get<StrokeShape>(own->shape);
        // A stroke of ten points repaints around points 7 to 9; one with fewer than three points
        // uses all it has, which keeps last() within the span.
        const std::size_t count = std::min<std::size_t>(stroke.points.size(), 3);
        updateSceneArea(strokePointsArea(std::span(stroke.points).last(count), stroke.width));
        return;
    }
    const auto found = m_controller.remoteLive().strokes().constFind(el);
    if (found != m_controller.remoteLive().strokes().constEnd()) {
        // For a remote stroke the signal names only the element, not which points are new, so the
        // area of the whole stroke is repainted.
        updateSceneArea(strokePointsArea(found->stroke.points, found->stroke.width));
        return;
    }
    // A stroke in progress ended or was dropped: wherever it was goes.
    update();
}

void FastRoomView::onLaserChanged(const QString &uid)
{
    // A uid missing from the list means that pointer has gone; its trail is told to leave rather
    // than being moved.
    const auto found = m_controller.remoteLive().lasers().constFind(uid);
    if (found != m_controller.remoteLive().lasers().constEnd())
        m_trails.move(uid, found->page, found->position, m_clock.elapsed());
    else
        m_trails.leave(uid);
    repaintTrails();
}

void FastRoomView::repaintTrails()
{
    const qint64 now = m_clock.elapsed();
    // Expired trails go first, so the fading test sees only what is left and the timer can stop
    // once nothing fades.
    m_trails.prune(now);
    if (m_trails.isFading(now)) {
        // Starting a running timer would begin its interval again, and a quick run of laser moves
        // could keep putting off the next frame.
        if (!m_fadeTimer.isActive())
            m_fadeTimer.start();
    } else {
        m_fadeTimer.stop();
    }
    // Where the trails were, and where they are now.
    update(m_trailArea);
    updateSceneArea(m_trails.area(m_controller.pageIndex()), LaserTrails::kReach);
}

// --- input ---

BoardInputMap::Handlers FastRoomView::inputHandlers()
{
    return {
        .drawBegin = [this](QPointF at, double) { pointerBegin(at); },
        .drawMove = [this](QPointF at, double) { pointerMove(at); },
        .drawEnd = [this](QPointF at, double) { pointerEnd(at); },
        .pan = [this](QPointF delta) { m_controller.camera().panBy(delta); },
        .zoom = [this](QPointF anchor, double factor) { m_controller.camera().zoomAt(scenePosition(anchor), factor); }};
}

// Mouse, pen and touch share m_drawing, so a begin from a second device is ignored until the first
// stroke ends or is cancelled.
void FastRoomView::pointerBegin(QPointF viewPoint)
{
    // A stroke another device is drawing goes on as it is.
    if (std::exchange(m_drawing, true))
        return;
    m_controller.pointerBegin(scenePosition(viewPoint));
    trackOwnLaser(viewPoint);
}

void FastRoomView::pointerMove(QPointF viewPoint)
{
    // Moves without a begin are dropped, including those that still arrive after cancelGestures()
    // has cleared the flag.
    if (!m_drawing)
        return;
    m_controller.pointerMove(scenePosition(viewPoint));
    trackOwnLaser(viewPoint);
}

void FastRoomView::pointerEnd(QPointF viewPoint)
{
    if (!std::exchange(m_drawing, false))
        return;
    // The release point is sent as a last move, since pointerEnd() of the controller takes no
    // position.
    m_controller.pointerMove(scenePosition(viewPoint));
    m_controller.pointerEnd();
    m_trails.leave(kOwnPointer);
    repaintTrails();
}

void FastRoomView::trackOwnLaser(QPointF viewPoint)
{
    // The member's own laser is tracked here from its input, under the reserved key kOwnPointer,
    // and only while the laser tool is chosen and drawing is allowed.
    if (m_controller.appliance() != QLatin1String("laserPointer") || !m_controller.canDraw())
        return;
    m_trails.move(kOwnPointer, m_controller.pageIndex(), scenePosition(viewPoint), m_clock.elapsed());
    repaintTrails();
}

void FastRoomView::cancelGestures()
{
    // Clearing the flag first makes a later move or end of the same gesture do nothing. The
    // controller is told only if a stroke was running.
    if (std::exchange(m_drawing, false)) {
        m_controller.cancelPointer();
        m_trails.leave(kOwnPointer);
        repaintTrails();
    }
    // Reset even when nothing was being drawn, because a pan or a pinch may be in progress.
    m_input.cancel();
    m_touch.reset();
}

void FastRoomView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out so that the exact comparisons below do not fail over it. Being
    // exact, they also tell Ctrl+Z from Ctrl+Shift+Z.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        m_controller.undo();
    } else if ((event->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
               || (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier)) {
        m_controller.redo();
    } else {
        QWidget::keyPressEvent(event);
    }
}

bool FastRoomView::event(QEvent *event)
{
    // Every pointer event is accepted: a read-only member still pans and
    // zooms, and a pen accepted makes no mouse events as well.
    if (BoardInputMap::isPointerEvent(*event))
        event->accept();
    // The input map sees key events before keyPressEvent() does; the shortcuts there get only what
    // it leaves unhandled.
    if (m_input.handle(*event))
        return true;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        handleTouch(static_cast<QTouchEvent *>(event));
        return true;
    case QEvent::TouchCancel:
        cancelGestures();
        return true;
    default:
        return QWidget::event(event);
    }
}

void FastRoomView::handleTouch(QTouchEvent *event)
{
    event->accept();
    m_touch.handle(event->points(),
                   {.dropStroke = [this] { cancelGestures(); },
                    .pinch =
                        [this](QPointF pan, QPointF centre, double zoom) {
                            FastRoomCamera &camera = m_controller.camera();
                            // The pan is applied before the centre is converted, so the zoom keeps
                            // fixed the scene point that lies under the fingers after the move.
                            camera.panBy(pan);
                            if (zoom != 1.0)
                                camera.zoomAt(scenePosition(centre), zoom);
                        },
                    .draw =
                        [this](QPointF at) {
                            // The first position of a touch begins the stroke and later ones
                            // extend it, as m_drawing tells.
                            if (m_drawing)
                                pointerMove(at);
                            else
                                pointerBegin(at);
                        },
                    .lift = [this](QPointF at) { pointerEnd(at); }});
}
