/*
 * Runs a member's board room by joining the socket, the session and the pointer tools. Incoming
 * frames and local operations both go through the session and end in publish(), which sends the
 * resulting frames, requests images and emits the signals that views repaint by. Strokes in
 * progress, laser positions and followed views travel beside the scene; a pencil or eraser gesture
 * becomes operations when it is finished. Timers pace the live frames, and the phase is derived
 * from the socket's state, the session's synced flag and whether the room was closed for good.
 */
#include "fastboard/fast_room_controller.h"

#include "core/detached_task.h"
#include "core/network/api_client.h"
#include "fastboard/board_geometry.h"
#include "wire/board/board_errors.h"
#include "wire/board/board_frame_writer.h"

#include <QFile>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// The board socket: under its classroom room's path when the options name one.
QString wsPathOf(const FastRoomOptions &options)
{
    if (options.classroomRoomId.isEmpty())
        return QStringLiteral("/api/v0/whiteboard/ws");
    return QStringLiteral("/api/v0/rooms/") + options.classroomRoomId + QStringLiteral("/whiteboard/ws");
}

// Codes after which the service has closed the room for this connection. A
// room moving between server processes closes the connection only: the
// engine rejoins with its usual back-off.
bool closesForGood(const QString &code)
{
    // A code that is not recognised gives no value and so does not close the room; handleError()
    // then records it as a refusal.
    const std::optional<BoardError> error = boardErrorFromCode(code);
    return error && boardErrorCloseCode(*error) != 0 && *error != BoardError::roomMoving;
}

} // namespace

FastRoomController::FastRoomController(FastRoomOptions options, QString origin, QObject *parent)
    : FastRoomController(std::move(options), std::move(origin), Timing{}, parent)
{
}

FastRoomController::FastRoomController(FastRoomOptions options, QString origin, Timing timing, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_timing(timing)
    , m_session(BoardHistory(m_options.uid))
    , m_api(std::make_unique<ApiClient>(origin + QStringLiteral("/api/v0")))
    , m_images(*m_api, m_options.roomUuid, m_options.uid, m_options.roomToken)
    , m_follow(m_camera, m_timing.viewInterval, [this](const board_frame::View &view) { send(frameJson(view)); })
    , m_socket(QUrl(AppConfig::wsUrlFromPath(origin, wsPathOf(m_options))), m_timing.socket,
               quint64(board_limits::kFrameCapBytes))
    , m_rejoin(m_timing.rejoin)
{
    m_clock.start();
    m_liveTimer.setInterval(m_timing.liveChunkInterval);
    connect(&m_liveTimer, &QTimer::timeout, this, &FastRoomController::sendLiveChunk);
    m_laserTimer.setSingleShot(true);
    connect(&m_laserTimer, &QTimer::timeout, this, &FastRoomController::sendPendingLaser);
    // Checking five times per timeout means a silent stroke outstays it by about a fifth at most:
    // 5000 ms gives a check every 1000 ms. The floor of 1 ms keeps a timeout below 5 ms from
    // becoming a zero interval, with which the timer would fire on every pass of the event loop.
    m_liveExpiry.setInterval(std::max(m_timing.liveStrokeTimeout / 5, std::chrono::milliseconds(1)));
    connect(&m_liveExpiry, &QTimer::timeout, this, &FastRoomController::expireLiveStrokes);

    connect(&m_images, &BoardImageStore::imageReady, this, &FastRoomController::imageReady);
    connect(this, &FastRoomController::pagesChanged, &m_follow, [this] { m_follow.setPage(pageIndex()); });

    connect(&m_socket, &ReconnectingWebSocket::opened, this, &FastRoomController::onOpened);
    connect(&m_socket, &ReconnectingWebSocket::textMessageReceived, this, &FastRoomController::onFrame);
    connect(&m_socket, &ReconnectingWebSocket::heartbeatDue, this, [this] { send(frameJson(board_frame::Ping{})); });
    connect(&m_rejoin, &ConnectionRetry::due, this, [this] { startDetached(m_socket.retry()); });
    m_stateSubscription = m_socket.connectionState().subscribe(
        [this](WsConnectionState state) { onConnectionState(state); });
    // Started last, so that states and frames reported from here on find their handlers in place.
    startDetached(m_socket.connect());
}

FastRoomController::~FastRoomController()
{
    // Done in the destructor's body, while the members that the socket's handlers use still exist.
    m_socket.dispose();
}

// --- connection ---

void FastRoomController::onOpened()
{
    // The join bypasses send(), which drops everything until the session is synced, and the
    // session can only become synced after this join.
    m_socket.sendText(QString::fromUtf8(m_session.opened(m_options.roomUuid, m_options.roomToken)));
    updatePhase();
}

void FastRoomController::onFrame(const QString &text)
{
    ServiceFrame frame;
    try {
        frame = m_frames.readServiceFrame(text.toUtf8());
    } catch (const json::FormatError &) {
        return; // not a frame of this protocol: dropped
    }
    // Remembered before the frame is applied, because a join answer or a read-only refusal can
    // change the write right.
    const bool wasWritable = isWritable();
    if (const auto *joined = std::get_if<board_frame::Joined>(&frame)) {
        // The new join answer states the write right afresh, so a refusal from before it no longer
        // counts.
        m_readOnlyRefused = false;
        m_follow.joined(joined->presenter);
    }
    // Handled before the session takes the frame: when publish() announces that the refused
    // operation is gone, the refusal is already recorded and the read-only mark set.
    if (const auto *error = std::get_if<board_frame::Error>(&frame))
        handleError(*error);
    publish(m_session.receive(frame));
    // Comes after publish(), so that a finished stroke is in the scene before its stroke in
    // progress is removed; the other way round it would be missing between the two signals.
    handleRelayed(frame);
    if (isWritable() != wasWritable) {
        // Losing the right drops the gesture under way, so a later pointerEnd() has nothing to
        // submit.
        if (!isWritable())
            cancelPointer();
        emit writableChanged(isWritable());
        emit historyChanged();
    }
    if (std::holds_alternative<board_frame::Synced>(frame)) {
        m_follow.synced();
        // The session became synced without any change of the socket's state, so the phase has to
        // be worked out again here.
        updatePhase();
    }
}

void FastRoomController::handleError(const board_frame::Error &error)
{
    // The write right was taken away; a rejoin with a new token restores it.
    if (boardErrorFromCode(error.code) == BoardError::readOnly)
        m_readOnlyRefused = true;
    if (closesForGood(error.code)) {
        m_errors.add(FastRoomError{error.code, error.message});
        closeForGood();
    } else {
        m_refusals.add(FastRoomError{error.code, error.message});
    }
}

void FastRoomController::handleRelayed(const ServiceFrame &frame)
{
    if (const auto *op = std::get_if<board_frame::Accepted>(&frame)) {
        // The finished stroke replaces its stroke in progress.
        if (std::holds_alternative<AddOp>(op->op) && m_live.removeStroke(op->id))
            emit liveStrokeChanged(op->id);
    } else if (const auto *live = std::get_if<board_frame::Relayed<board_frame::Live>>(&frame)) {
        m_live.addChunk(*live, m_clock.elapsed());
        // The timer runs only when there is something to watch; expireLiveStrokes() stops it at
        // the first check that finds no stroke left.
        if (!m_liveExpiry.isActive())
            m_liveExpiry.start();
        emit liveStrokeChanged(live->frame.el);
    } else if (const auto *end = std::get_if<board_frame::Relayed<board_frame::LiveEnd>>(&frame)) {
        if (m_live.removeStroke(end->frame.el))
            emit liveStrokeChanged(end->frame.el);
    } else if (const auto *laser = std::get_if<board_frame::Relayed<board_frame::Laser>>(&frame)) {
        if (m_live.setLaser(*laser))
            emit laserChanged(laser->by);
    } else if (const auto *view = std::get_if<board_frame::Relayed<board_frame::View>>(&frame)) {
        m_follow.receive(view->frame);
    }
}

void FastRoomController::onConnectionState(WsConnectionState state)
{
    if (state == WsConnectionState::failed && !m_closedForGood) {
        // A lesson outlasts the socket's short back-off: keep rejoining.
        m_rejoin.schedule();
        m_errors.add(FastRoomError{kConnectionLost, QStringLiteral("网络连接中断，正在自动重试")});
    }
    if (!m_socket.isOpen()) {
        m_session.closed();
        // Others' pointers are not followed while away.
        const QStringList lasers = m_live.lasers().keys();
        // The ids were copied first, so that each laserChanged() is emitted when the pointers are
        // already gone.
        m_live.clearLasers();
        for (const QString &uid : lasers)
            emit laserChanged(uid);
    }
    updatePhase();
}

void FastRoomController::updatePhase()
{
    // Takes precedence over the socket, whose state may still pass through others while it shuts
    // down.
    if (m_closedForGood) {
        setPhase(QStringLiteral("disconnected"));
        return;
    }
    switch (m_socket.currentState()) {
    case WsConnectionState::connected:
        // An open socket is not yet a joined room. The phase becomes "connected" only with the
        // synced frame, and until then hasSyncedOnce() tells a first join from a rejoin.
        if (m_session.isSynced() && m_socket.isOpen())
            setPhase(QStringLiteral("connected"));
        else
            setPhase(m_session.hasSyncedOnce() ? QStringLiteral("reconnecting") : QStringLiteral("connecting"));
        return;
    case WsConnectionState::connecting:
        setPhase(m_session.hasSyncedOnce() ? QStringLiteral("reconnecting") : QStringLiteral("connecting"));
        return;
    case WsConnectionState::reconnecting:
        setPhase(QStringLiteral("reconnecting"));
        return;
    case WsConnectionState::disconnected:
    case WsConnectionState::failed:
        setPhase(QStringLiteral("disconnected"));
        return;
    }
}

void FastRoomController::setPhase(QString phase)
{
    if (phase == m_phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged(m_phase);
    // Leaving "connecting" for anything ends the first attempt, joined or not.
    if (!std::exchange(m_firstJoinAttemptEnded, true))
        emit firstJoinAttemptEnded();
}

void FastRoomController::closeForGood()
{
    // Set before the socket is told to disconnect, so that a failed state reported on the way
    // neither schedules a rejoin nor adds a connection error.
    m_closedForGood = true;
    m_rejoin.cancel();
    m_session.closed();
    updatePhase();
    startDetached(m_socket.disconnect());
}

void FastRoomController::reconnect()
{
    const QPointer<FastRoomController> self(this);
    m_closedForGood = false;
    m_rejoin.cancel();
    // The controller may be destroyed while the disconnect is awaited, hence the guard and the
    // check before connecting. It is a parameter and not a capture because a coroutine keeps its
    // parameters in its own frame, while captures would die with the lambda object when
    // reconnect() returns.
    auto rejoin = [](QPointer<FastRoomController> controller) -> QCoro::Task<> {
        co_await controller->m_socket.disconnect();
        if (controller)
            co_await controller->m_socket.connect();
    };
    startDetached(rejoin(self));
}

// --- sending ---

void FastRoomController::send(const QByteArray &frame)
{
    // Frames are dropped silently otherwise. Operations survive that, as they stay pending in the
    // session and go out again after the next sync; live chunks, laser positions and views are
    // simply lost.
    if (m_session.isSynced() && m_socket.isOpen())
        m_socket.sendText(QString::fromUtf8(frame));
}

void FastRoomController::submit(const BoardOp &op, QString id)
{
    // Callers pass an id when the element already carries it, as finished strokes and images do,
    // because an element and the operation adding it share one id.
    if (id.isEmpty())
        id = m_session.nextId();
    publish(m_session.submit(id, op));
}

void FastRoomController::publish(SessionOutcome outcome)
{
    for (const QByteArray &frame : outcome.frames)
        send(frame);
    if (outcome.change.pagesChanged)
        emit pagesChanged();
    if (outcome.change.replaced) {
        // The images of all pages are asked for, not just those of the current one, so that they
        // are requested before anybody turns to them.
        for (int page = 0; page < pageCount(); ++page)
            m_images.want(scene().elements(page));
    } else {
        m_images.want(outcome.change.shown);
    }
    // A replaced scene is announced even when both lists are empty.
    if (!outcome.change.shown.empty() || !outcome.change.hidden.empty() || outcome.change.replaced)
        emit sceneChanged(outcome.change);
    if (outcome.historyChanged)
        emit historyChanged();
}

// --- tools ---

void FastRoomController::setAppliance(const QString &name)
{
    static const std::pair<QLatin1String, Appliance> kNames[] = {
        {QLatin1String("pencil"), Appliance::pencil},
        {QLatin1String("eraser"), Appliance::eraser},
        {QLatin1String("laserPointer"), Appliance::laserPointer}};
    for (const auto &[text, appliance] : kNames) {
        // An unknown name, or that of the current tool, leaves the gesture alone. Otherwise it is
        // cancelled before the switch, because pointerMove() and pointerEnd() act by the current
        // tool: a pencil stroke ended as an eraser gesture would stay unfinished in m_drawing.
        if (name == text && appliance != m_appliance) {
            cancelPointer();
            m_appliance = appliance;
        }
    }
}

QString FastRoomController::appliance() const
{
    switch (m_appliance) {
    case Appliance::pencil:
        return QStringLiteral("pencil");
    case Appliance::eraser:
        return QStringLiteral("eraser");
    case Appliance::laserPointer:
        return QStringLiteral("laserPointer");
    }
    Q_UNREACHABLE();
    return {};
}

void FastRoomController::setStrokeWidth(double width)
{
    m_strokeWidth = std::clamp(width, board_limits::kMinStrokeWidth, board_limits::kMaxStrokeWidth);
}

void FastRoomController::setStrokeColor(QRgb color)
{
    // The alpha byte is replaced by full opacity: 0x00FF0000 and 0x80FF0000 both become
    // 0xFFFF0000.
    m_strokeColor = 0xFF000000U | (color & 0xFFFFFFU);
}

// --- pointer input ---

void FastRoomController::pointerBegin(QPointF scenePoint)
{
    // A press that arrives without the previous release drops the old gesture, so two never
    // overlap.
    cancelPointer();
    if (!canDraw())
        return;
    m_pointerDown = true;
    switch (m_appliance) {
    case Appliance::pencil:
        // The id is taken at the press, so that the live chunks and the final operation name the
        // same element. This is how receivers know which stroke in progress the finished one
        // replaces.
        m_drawing = BoardElement{m_session.nextId(), m_options.uid, pageIndex(),
                                 StrokeShape{{scenePoint}, m_strokeWidth, BoardColour(m_strokeColor)}};
        m_liveSent = 0;
        m_liveTimer.start();
        emit liveStrokeChanged(m_drawing->id);
        return;
    case Appliance::eraser:
        m_erased.clear();
        m_eraserAt = scenePoint;
        eraseAlong(scenePoint);
        return;
    case Appliance::laserPointer:
        moveLaser(scenePoint);
        return;
    }
}

void FastRoomController::pointerMove(QPointF scenePoint)
{
    if (!m_pointerDown)
        return;
    switch (m_appliance) {
    case Appliance::pencil: {
        auto &points = std::get<StrokeShape>(m_drawing->shape).points;
        // back() is valid because pointerBegin() starts the stroke with one point. Repeated
        // positions are left out.
        if (points.back() == scenePoint)
            return;
        if (points.size() == std::size_t(board_limits::kMaxStrokePoints)) {
            // A full stroke is finished; drawing goes on in a new one from its end.
            const QPointF last = points.back();
            // The last point was copied because finishStroke() empties m_drawing, to which
            // `points` refers. If drawing is no longer allowed, pointerBegin() leaves the pointer
            // up and the nested pointerMove() returns at once.
            finishStroke();
            pointerBegin(last);
            pointerMove(scenePoint);
            return;
        }
        points.push_back(scenePoint);
        emit liveStrokeChanged(m_drawing->id);
        return;
    }
    case Appliance::eraser:
        eraseAlong(scenePoint);
        return;
    case Appliance::laserPointer:
        moveLaser(scenePoint);
        return;
    }
}

void FastRoomController::pointerEnd()
{
    if (!m_pointerDown)
        return;
    switch (m_appliance) {
    case Appliance::pencil:
        finishStroke();
        break;
    case Appliance::eraser:
        finishErase();
        break;
    case Appliance::laserPointer:
        // A position still waiting is discarded, or the timer would show the pointer again after
        // the frame that takes it away.
        m_laserTimer.stop();
        m_laserPending.reset();
        // The empty laser frame hides the pointer for others and is needed only when a position
        // was sent in this gesture.
        if (std::exchange(m_laserShown, false))
            send(frameJson(board_frame::Laser{}));
        break;
    }
    m_pointerDown = false;
}

void FastRoomController::cancelPointer()
{
    if (!m_pointerDown)
        return;
    // Ends the gesture without submitting anything: the stroke is discarded and the elements
    // marked for erasing stay.
    m_pointerDown = false;
    m_liveTimer.stop();
    if (m_drawing) {
        const QString id = std::exchange(m_drawing, std::nullopt)->id;
        // Others can hold this stroke only if a chunk of it was sent, so without one there is
        // nothing to end.
        if (canWrite() && m_liveSent > 0)
            send(frameJson(board_frame::LiveEnd{id}));
        emit liveStrokeChanged(id);
    }
    m_erased.clear();
    m_laserTimer.stop();
    m_laserPending.reset();
    if (std::exchange(m_laserShown, false) && canWrite())
        send(frameJson(board_frame::Laser{}));
}

void FastRoomController::sendLiveChunk()
{
    if (!m_drawing)
        return;
    const auto &stroke = std::get<StrokeShape>(m_drawing->shape);
    // Points drawn while not synced keep counting as unsent and leave with the first chunk after
    // the sync.
    if (qsizetype(stroke.points.size()) <= m_liveSent || !m_session.isSynced())
        return;
    // The points added since the previous chunk.
    send(frameJson(board_frame::Live{m_drawing->id,
                                     m_drawing->page,
                                     stroke.width,
                                     stroke.colour,
                                     m_liveSent,
                                     {stroke.points.begin() + m_liveSent, stroke.points.end()}}));
    // With 12 points of which 8 were sent, the chunk carries the offset 8 and 4 points, and the
    // count becomes 12.
    m_liveSent = qsizetype(stroke.points.size());
}

void FastRoomController::finishStroke()
{
    m_liveTimer.stop();
    m_pointerDown = false;
    // m_drawing is emptied before submit() emits its signals, so the stroke is at no moment both
    // finished and in progress.
    BoardElement element = std::move(*std::exchange(m_drawing, std::nullopt));
    const QString id = element.id;
    submit(AddOp{std::make_shared<const BoardElement>(std::move(element))}, id);
    emit liveStrokeChanged(id);
}

void FastRoomController::eraseAlong(QPointF to)
{
    const QPointF track[] = {m_eraserAt, to};
    // At the press both ends are equal and the sweep is made from the single point. Later calls
    // cover the whole segment, so that a fast move does not skip what lies between two pointer
    // positions.
    const QPainterPath sweep = eraserSweep(m_eraserAt == to ? std::span(track, 1) : std::span(track), kEraserRadius);
    m_eraserAt = to;
    for (const BoardElementPtr &element : scene().elements(pageIndex())) {
        // Elements are only marked here, each once; they stay in the scene until finishErase()
        // submits the operation.
        if (!m_erased.contains(element->id) && eraserTouches(*element, sweep))
            m_erased.append(element->id);
    }
}

void FastRoomController::finishErase()
{
    const int page = pageIndex();
    QStringList erased;
    for (const QString &id : std::exchange(m_erased, {})) {
        // An element that left the scene during the gesture, for instance because somebody else
        // erased it, is not named again. When none remain, the loop below submits nothing.
        if (scene().element(id))
            erased.append(id);
    }
    // One operation names at most kMaxErasedElements elements.
    for (qsizetype start = 0; start < erased.size(); start += board_limits::kMaxErasedElements)
        submit(EraseOp{page, erased.mid(start, board_limits::kMaxErasedElements)});
}

void FastRoomController::moveLaser(QPointF position)
{
    m_laserPending = position;
    // The first position goes out at once. Within the interval only the newest is kept, and the
    // single-shot timer sends it when the rest has passed: with an interval of 50 ms and 20 ms
    // gone, it waits 30 ms.
    const auto gap = std::chrono::milliseconds(m_laserClock.isValid() ? m_laserClock.elapsed() : 0);
    if (!m_laserClock.isValid() || gap >= m_timing.laserInterval)
        sendPendingLaser();
    else if (!m_laserTimer.isActive())
        m_laserTimer.start(m_timing.laserInterval - gap);
}

void FastRoomController::sendPendingLaser()
{
    if (!m_laserPending || !canDraw())
        return;
    // Taking the position out while sending means each one is sent once, and a timer firing later
    // finds nothing to do.
    send(frameJson(board_frame::Laser{pageIndex(), std::exchange(m_laserPending, std::nullopt)}));
    m_laserShown = true;
    m_laserClock.start();
}

void FastRoomController::expireLiveStrokes()
{
    for (const QString &el : m_live.expire(m_clock.elapsed(), m_timing.liveStrokeTimeout.count()))
        emit liveStrokeChanged(el);
    if (m_live.strokes().isEmpty())
        m_liveExpiry.stop();
}

void FastRoomController::fitContent()
{
    QRectF content;
    for (const BoardElementPtr &element : scene().elements(pageIndex()))
        content |= boardElementBounds(*element);
    // Without content there is no area to fit, and fitArea() would ignore an empty one, so the
    // view goes back to the origin at scale 1.
    if (content.isEmpty()) {
        m_camera.resetView();
        return;
    }
    // A little room around it, so that nothing touches the view's edge.
    const double margin = 0.04 * std::max(content.width(), content.height());
    // Content of 1000 by 500 gets a margin of 40 on each side, so an area of 1080 by 580 is
    // fitted.
    m_camera.fitArea(content.marginsAdded(QMarginsF(margin, margin, margin, margin)));
}

// --- history, pages, locks ---

void FastRoomController::undo()
{
    if (!canWrite())
        return;
    publish(m_session.undo());
}

void FastRoomController::redo()
{
    if (!canWrite())
        return;
    publish(m_session.redo());
}

void FastRoomController::addPage()
{
    // A page operation without a number asks for a new page; the two methods below give the index
    // to turn to.
    if (canWrite() && pageCount() < board_limits::kMaxPages)
        submit(PageOp{});
}

void FastRoomController::previousPage()
{
    // The current page belongs to the room and not to this member's view, so turning it is an
    // operation like any other.
    if (canWrite() && pageIndex() > 0)
        submit(PageOp{pageIndex() - 1});
}

void FastRoomController::nextPage()
{
    // Indices start at zero: with 3 pages, index 2 is the last, since 2 + 1 is not below 3.
    if (canWrite() && pageIndex() + 1 < pageCount())
        submit(PageOp{pageIndex() + 1});
}

void FastRoomController::setDeviceInputsLocked(bool locked)
{
    if (locked)
        cancelPointer();
    m_deviceInputsLocked = locked;
}

void FastRoomController::setOperationsLocked(bool locked)
{
    // Done while the lock is still unchanged, so that cancelPointer() decides by the state before
    // it whether to send the frames that take a live stroke or laser away from others.
    if (locked)
        cancelPointer();
    m_operationsLocked = locked;
    emit historyChanged();
}

// --- images ---

QCoro::Task<std::optional<FastRoomError>> FastRoomController::insertImage(QUrl url, double width, double height)
{
    const auto failure = [](const char *code, QString message) {
        return FastRoomError{QString::fromLatin1(code), std::move(message)};
    };
    const FastRoomError notWritable = failure("NOT_WRITABLE", QStringLiteral("当前白板只读，无法插入图片"));
    if (!canWrite())
        co_return notWritable;
    if (!url.isLocalFile())
        co_return failure("IMAGE_NOT_LOCAL", QStringLiteral("只能插入本机的图片文件"));
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        co_return failure("IMAGE_UNREADABLE", QStringLiteral("无法读取图片文件"));
    // Checked on the open file, so that an oversized image is not read into memory.
    if (file.size() > board_limits::kMaxImageUploadBytes)
        co_return failure("IMAGE_TOO_LARGE", QStringLiteral("图片过大，无法插入"));
    QByteArray image = file.readAll();
    file.close();

    // The controller may be destroyed while the upload is awaited. After that only the coroutine's
    // own locals may be used, such as `failure` and `notWritable`, until `self` has been checked.
    const QPointer<FastRoomController> self(this);
    std::optional<WhiteboardImageUpload> upload;
    try {
        upload = co_await m_api->uploadWhiteboardImage(m_options.roomUuid, m_options.uid, m_options.roomToken,
                                                       std::move(image));
    } catch (const ApiException &error) {
        // The handlers run before that check and therefore touch no member. The service's own code
        // is passed on when it gave one.
        co_return FastRoomError{error.code().value_or(QStringLiteral("IMAGE_UPLOAD_FAILED")), error.message()};
    } catch (const json::FormatError &) {
        co_return failure("IMAGE_UPLOAD_FAILED", QStringLiteral("图片上传失败"));
    }
    // The room may have closed, or lost its write right, during the upload.
    if (!self)
        co_return failure("ROOM_CLOSED", QStringLiteral("白板已关闭"));
    if (!canWrite())
        co_return notWritable;
    // One missing side discards both: a width of 300 with a height of 0 takes the uploaded image's
    // own size.
    if (width <= 0 || height <= 0) {
        width = upload->width;
        height = upload->height;
    }
    width = std::min(width, board_limits::kMaxImageSide);
    height = std::min(height, board_limits::kMaxImageSide);
    const QString id = m_session.nextId();
    // The image is centred on the scene origin: 400 by 200 spans -200 to 200 across and -100 to
    // 100 down.
    const QRectF rect(-width / 2, -height / 2, width, height);
    submit(AddOp{std::make_shared<const BoardElement>(
               BoardElement{id, m_options.uid, pageIndex(), ImageShape{upload->image, rect}})},
           id);
    co_return std::nullopt;
}
