/*
 * Ties a classroom page's connection to its slices. start() opens the socket, whose messages go
 * through onWsMessage() into the slices and whose states drive the banner, the retry and the
 * snapshot fallback. Whatever changes is reported to notify(), which collects the flags and has
 * deliverChanges() signal the affected slices once from the event loop. Every coroutine checks
 * isLive() after an await, because dispose() or destruction may come in between.
 */
#include "session/classroom/classroom_session_controller.h"

#include "core/detached_task.h"
#include "core/persistence/app_preferences.h"
#include "wire/json/json_read.h"
#include "wire/records/health_info.h"
#include "wire/records/room_records.h"

// The slices report their changes through the lambda, which captures this, so they must not call
// it after the controller is gone. A teacher's route has no member count and starts at 1.
ClassroomSessionController::ClassroomSessionController(ClassroomRouteArgs routeArgs,
                                                       const ApiClientFactory &apiClientFactory, Timing timing,
                                                       QObject *parent)
    : QObject(parent)
    , m_routeArgs(std::move(routeArgs))
    , m_timing(timing)
    , m_apiClient(apiClientFactory())
    , m_roomApi(*m_apiClient, m_routeArgs.clientId(), m_routeArgs.roomId())
    , m_slices(std::make_unique<ClassroomSlices>(
          ClassroomSliceContext{m_roomApi, m_routeArgs.role(), m_routeArgs.clientId(),
                                [this](ClassroomChanges changes) { notify(changes); }},
          m_routeArgs.memberCount().value_or(1), *m_apiClient, m_routeArgs.roomId()))
    , m_connectionRetry(m_timing.failedRetry)
{
    m_restoredBannerTimer.setSingleShot(true);
    m_restoredBannerTimer.setInterval(m_timing.restoredBannerDuration);
    connect(&m_restoredBannerTimer, &QTimer::timeout, this, [this] {
        expireRestoredBanner(m_connection);
        notify(ClassroomChange::connection);
    });
    connect(&m_connectionRetry, &ConnectionRetry::due, this, &ClassroomSessionController::reconnectNow);
}

ClassroomSessionController::~ClassroomSessionController()
{
    dispose();
}

QCoro::Task<std::unique_ptr<ClassroomSessionController>> ClassroomSessionController::create(
    ClassroomRouteArgs routeArgs, ApiClientFactory apiClientFactory, Timing timing)
{
    // The preferences are open before the controller and its slices are constructed.
    co_await AppPreferences::open();
    auto controller = std::make_unique<ClassroomSessionController>(std::move(routeArgs), apiClientFactory, timing);
    // Destroying the controller on failure releases the socket and ports its start made.
    co_await controller->start();
    co_return controller;
}

QCoro::Task<> ClassroomSessionController::start()
{
    // A second start would replace the client the boards and subscriptions are attached to.
    if (m_wsClient)
        throw std::logic_error("ClassroomSessionController::start called twice");
    m_wsClient = std::make_unique<RoomWsClient>(m_routeArgs.clientId(), m_routeArgs.role(), m_routeArgs.wsUrl(),
                                                m_timing.ws);
    // The boards' ports subscribe first, so they have taken a message when the controller handles it.
    boards().attach(*m_wsClient);
    // Both subscriptions exist before connect(), so the first state changes and messages are not
    // missed.
    m_messageSubscription = m_wsClient->messages().subscribe(
        [this](const WsEnvelope &envelope) { onWsMessage(envelope); });
    m_stateSubscription = m_wsClient->connectionState().subscribe(
        [this](WsConnectionState state) { onConnectionState(state); });

    const QPointer<ClassroomSessionController> self(this);
    co_await m_wsClient->connect();
    // Disposal during the start ends it quietly, without an exception.
    if (!isLive(self))
        co_return;
    co_await checkProtocolVersion();
    if (!isLive(self))
        co_return;
    m_started = true;
}

void ClassroomSessionController::dispose()
{
    // Callable repeatedly: the destructor calls it again after an explicit dispose().
    if (m_disposed)
        return;
    // Set first, so that whatever the teardown below triggers finds notify() and onWsMessage()
    // already closed.
    m_disposed = true;
    m_restoredBannerTimer.stop();
    m_connectionRetry.cancel();
    m_messageSubscription.reset();
    m_stateSubscription.reset();
    // Everything start() made, also when it stopped part-way.
    m_slices->dispose();
    if (m_wsClient)
        m_wsClient->dispose();
}

// Emits changed() at once on each call but queues at most one delivery. notify(members) followed
// by notify(scores) in the same turn gives two changed() signals and one partsChanged() with both
// flags.
void ClassroomSessionController::notify(ClassroomChanges changes)
{
    if (m_disposed)
        return;
    emit changed();
    m_pendingChanges |= changes;
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(this, &ClassroomSessionController::deliverChanges, Qt::QueuedConnection);
}

void ClassroomSessionController::deliverChanges()
{
    // Cleared before any signal goes out, along with the pending flags, so a listener that calls
    // notify() queues a new delivery instead of losing its change.
    m_deliveryQueued = false;
    const ClassroomChanges changes = std::exchange(m_pendingChanges, {});
    if (m_disposed || !changes)
        return;
    // A listener may close the page, and the controller with it.
    const QPointer<ClassroomSessionController> self(this);
    for (ClassroomSlice *slice : m_slices->all()) {
        if (changes & slice->shownParts())
            emit slice->changed();
        // Checked after each slice, since the slice list belongs to the controller and goes with
        // it.
        if (!isLive(self))
            return;
    }
    emit partsChanged(changes);
}

bool ClassroomSessionController::isLive(const QPointer<ClassroomSessionController> &self)
{
    // The null test covers a destroyed controller, the flag one that is disposed but still exists.
    return self && !self->m_disposed;
}

QCoro::Task<> ClassroomSessionController::checkProtocolVersion()
{
    const QPointer<ClassroomSessionController> self(this);
    const std::optional<HealthInfo> health = co_await m_apiClient->fetchHealth();
    // Without a health answer the slices keep the level they have.
    if (!isLive(self) || !health)
        co_return;
    notify(m_slices->apply(*health));
}

// --- Connection -------------------------------------------------------------

void ClassroomSessionController::onConnectionState(WsConnectionState state)
{
    // Remembered so that the banner's timer starts only on entering restored; a repeated state
    // does not prolong it. Going back to reconnecting stops the timer, which would otherwise
    // expire a banner no longer shown.
    const ConnectionBannerState before = m_connection.banner;
    apply(m_connection, state);
    const ConnectionBannerState banner = m_connection.banner;
    if (banner == ConnectionBannerState::reconnecting)
        m_restoredBannerTimer.stop();
    else if (banner == ConnectionBannerState::restored && before != banner)
        m_restoredBannerTimer.start();
    if (state == WsConnectionState::failed) {
        // The socket's own back-off is short; a lesson outlives a longer outage.
        m_connectionRetry.schedule();
        // Runs detached, as a signal handler cannot await. The room's state is fetched over REST
        // while the socket is down.
        startDetached(restoreFromSnapshot());
    } else {
        m_connectionRetry.cancel();
    }
    ClassroomChanges changes = ClassroomChange::connection;
    if (boards().setSocketOpen(state != WsConnectionState::disconnected))
        changes |= ClassroomChange::boards;
    notify(changes);
}

void ClassroomSessionController::reconnectNow()
{
    // Drops a scheduled attempt, so that a manual retry is not followed by the timer's own.
    m_connectionRetry.cancel();
    if (m_wsClient && !m_disposed)
        startDetached(m_wsClient->retry());
}

QCoro::Task<> ClassroomSessionController::restoreFromSnapshot()
{
    const QPointer<ClassroomSessionController> self(this);
    // Used only when the request fails; on success the slices' own report replaces it.
    ClassroomChanges changes = ClassroomChange::questions | ClassroomChange::members | ClassroomChange::boards;
    try {
        const RoomSnapshot snapshot = co_await m_roomApi.snapshot();
        if (!isLive(self))
            co_return;
        changes = m_slices->apply(snapshot);
    } catch (...) {
        // The room stays as it was; the listeners are told all the same.
    }
    if (isLive(self))
        notify(changes);
}

QCoro::Task<> ClassroomSessionController::endRoom()
{
    const QPointer<ClassroomSessionController> self(this);
    co_await m_roomApi.endRoom();
    if (!isLive(self) || !m_wsClient)
        co_return;
    // Disconnects before RoomEnded is applied, and only after the server has accepted the end of
    // the room.
    co_await m_wsClient->disconnect();
    if (!isLive(self))
        co_return;
    lesson().apply(RoomEnded{});
    notify(ClassroomChange::lesson);
}

// --- Room events -----------------------------------------------------------

void ClassroomSessionController::onWsMessage(const WsEnvelope &envelope)
{
    if (m_disposed)
        return;
    // Runs outside the try, so its changes are still announced when decoding the same envelope
    // fails.
    ClassroomChanges changes = m_slices->takeAnswerMessage(envelope);
    try {
        // Every event is decoded before it changes anything: a message of the
        // wrong form is dropped whole.
        if (const std::optional<ClassroomEvent> event = decodeClassroomEvent(envelope.type(), envelope.payloadObject(),
                                                                             m_routeArgs.role()))
            changes |= m_slices->apply(*event);
    } catch (const json::FormatError &) {
    }
    // Messages that changed nothing cause no signal.
    if (changes)
        notify(changes);
}
