#include "session/classroom/classroom_session_controller.h"

#include "core/detached_task.h"
#include "core/persistence/app_preferences.h"
#include "session/classroom/room_joined_payload.h"
#include "session/whiteboard/agora_whiteboard_session.h"
#include "wire/json/json_read.h"
#include "wire/records/health_info.h"

ClassroomSessionController::ClassroomSessionController(ClassroomRouteArgs routeArgs,
                                                       const ApiClientFactory &apiClientFactory, Timing timing,
                                                       QObject *parent)
    : QObject(parent)
    , m_routeArgs(std::move(routeArgs))
    , m_timing(timing)
    , m_apiClient(apiClientFactory())
    , m_roomApi(*m_apiClient, m_routeArgs.clientId(), m_routeArgs.roomId())
    , m_connectionRetry(m_timing.failedRetry)
{
    m_state.role = m_routeArgs.role();
    m_state.members.memberCount = m_routeArgs.memberCount().value_or(1);
    m_restoredBannerTimer.setSingleShot(true);
    m_restoredBannerTimer.setInterval(m_timing.restoredBannerDuration);
    connect(&m_restoredBannerTimer, &QTimer::timeout, this, [this] {
        expireRestoredBanner(m_state.connection);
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
    co_await AppPreferences::open();
    auto controller = std::make_unique<ClassroomSessionController>(std::move(routeArgs), apiClientFactory, timing);
    // Destroying the controller on failure releases the socket and ports its start made.
    co_await controller->start();
    co_return controller;
}

QCoro::Task<> ClassroomSessionController::start()
{
    if (m_wsClient)
        throw std::logic_error("ClassroomSessionController::start called twice");
    const WhiteboardRole role = m_routeArgs.role();
    m_wsClient = std::make_unique<RoomWsClient>(clientId(), role, m_routeArgs.wsUrl(), m_timing.ws);
    // The boards' ports subscribe first, so they have taken a message when the controller handles it.
    m_strokeBoards = std::make_unique<StrokePageBoards>(role, clientId(), *m_wsClient,
                                                        [this](ClassroomChanges changes) { notify(changes); });
    m_messageSubscription = m_wsClient->messages().subscribe(
        [this](const WsEnvelope &envelope) { onWsMessage(envelope); });
    m_stateSubscription = m_wsClient->connectionState().subscribe(
        [this](WsConnectionState state) { onConnectionState(state); });

    const QPointer<ClassroomSessionController> self(this);
    co_await m_wsClient->connect();
    if (!isLive(self))
        co_return;
    co_await checkProtocolVersion();
    if (!isLive(self))
        co_return;
    m_started = true;
}

void ClassroomSessionController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_restoredBannerTimer.stop();
    m_connectionRetry.cancel();
    m_messageSubscription.reset();
    m_stateSubscription.reset();
    // Everything start() made, also when it stopped part-way.
    if (m_strokeBoards)
        m_strokeBoards->dispose();
    if (m_agoraSession)
        m_agoraSession->dispose();
    if (m_wsClient)
        m_wsClient->dispose();
}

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
    m_deliveryQueued = false;
    const ClassroomChanges changes = std::exchange(m_pendingChanges, {});
    if (!m_disposed && changes)
        emit partsChanged(changes);
}

bool ClassroomSessionController::isLive(const QPointer<ClassroomSessionController> &self)
{
    return self && !self->m_disposed;
}

// --- Protocol level -------------------------------------------------------

QCoro::Task<> ClassroomSessionController::checkProtocolVersion()
{
    const QPointer<ClassroomSessionController> self(this);
    const std::optional<HealthInfo> health = co_await m_apiClient->fetchHealth();
    if (!isLive(self) || !health)
        co_return;
    apply(m_state.lesson, *health);
    ensureAgoraSession();
    notify(ClassroomChange::lesson);
}

void ClassroomSessionController::ensureAgoraSession()
{
    if (!useAgoraWhiteboard())
        return;
    if (!m_agoraSession)
        m_agoraSession = std::make_unique<AgoraWhiteboardSession>(*m_apiClient, clientId(), m_routeArgs.roomId());
    m_agoraSession->applySummary(m_state.lesson.agoraWhiteboards);
}

// --- Connection -------------------------------------------------------------

void ClassroomSessionController::onConnectionState(WsConnectionState state)
{
    const ConnectionBannerState before = m_state.connection.banner;
    apply(m_state.connection, state);
    const ConnectionBannerState banner = m_state.connection.banner;
    if (banner == ConnectionBannerState::reconnecting)
        m_restoredBannerTimer.stop();
    else if (banner == ConnectionBannerState::restored && before != banner)
        m_restoredBannerTimer.start();
    if (state == WsConnectionState::failed) {
        // The socket's own back-off is short; a lesson outlives a longer outage.
        m_connectionRetry.schedule();
        startDetached(restoreFromSnapshot());
    } else {
        m_connectionRetry.cancel();
    }
    notify(ClassroomChange::connection);
}

void ClassroomSessionController::reconnectNow()
{
    m_connectionRetry.cancel();
    if (m_wsClient && !m_disposed)
        startDetached(m_wsClient->retry());
}

QCoro::Task<> ClassroomSessionController::restoreFromSnapshot()
{
    const QPointer<ClassroomSessionController> self(this);
    try {
        const RoomSnapshot snapshot = co_await m_roomApi.snapshot();
        if (!isLive(self))
            co_return;
        apply(m_state, snapshot);
        m_strokeBoards->setCollaborationEnabled(m_state.lesson.collaborationEnabled);
        m_strokeBoards->applySnapshotFallback(snapshot);
    } catch (...) {
        // The room stays as it was; the listeners are told all the same.
    }
    if (isLive(self))
        notify(ClassroomChange::lesson | ClassroomChange::members);
}

void ClassroomSessionController::setFocus(std::optional<QString> studentClientId)
{
    apply(m_state.lesson, FocusChanged{std::move(studentClientId)});
}

// --- Owned objects -----------------------------------------------------------

NetworkWhiteboardSyncPort *ClassroomSessionController::syncPort() const
{
    return m_strokeBoards ? &m_strokeBoards->syncPort() : nullptr;
}

WhiteboardSession *ClassroomSessionController::whiteboardSession() const
{
    return m_strokeBoards ? &m_strokeBoards->whiteboardSession() : nullptr;
}

StudentAnswerWhiteboardSyncPort *ClassroomSessionController::answerSyncPort() const
{
    StudentAnswerBoard *board = m_strokeBoards ? m_strokeBoards->studentAnswerBoard() : nullptr;
    return board ? &board->port() : nullptr;
}

StudentAnswerWhiteboardSession *ClassroomSessionController::answerSession() const
{
    StudentAnswerBoard *board = m_strokeBoards ? m_strokeBoards->studentAnswerBoard() : nullptr;
    return board ? &board->session() : nullptr;
}

const TeacherStudentAnswerCache *ClassroomSessionController::answerCache() const
{
    const TeacherAnswerBoards *boards = teacherAnswerBoards();
    return boards ? &boards->cache() : nullptr;
}

TeacherAnswerBoards *ClassroomSessionController::teacherAnswerBoards() const
{
    return m_strokeBoards ? m_strokeBoards->teacherAnswerBoards() : nullptr;
}

// --- Derived values --------------------------------------------------------

bool ClassroomSessionController::useAgoraWhiteboard() const
{
    return m_state.lesson.useAgoraWhiteboard();
}

bool ClassroomSessionController::supportsBatchQuestion() const
{
    return m_state.lesson.supportsBatchQuestion();
}

bool ClassroomSessionController::pendingAgoraBootstrap() const
{
    if (connectionState() == WsConnectionState::disconnected || useAgoraWhiteboard())
        return false;
    return !serverOutdated();
}

QString ClassroomSessionController::whiteboardUnavailableMessage() const
{
    if (!serverOutdated() && pendingAgoraBootstrap())
        return QStringLiteral("正在等待房间白板配置…");
    return QStringLiteral("请升级服务端至 v0.0.3 以使用声网互动白板");
}

ClassroomWhiteboardControllerViewModel ClassroomSessionController::whiteboardViewModel() const
{
    return {useAgoraWhiteboard(), pendingAgoraBootstrap(), m_agoraSession.get(), whiteboardUnavailableMessage()};
}

std::optional<QuestionSnapshot> ClassroomSessionController::focusedStudentQuestion() const
{
    const std::optional<QString> &focused = focusedStudentClientId();
    if (!focused)
        return std::nullopt;
    const auto it = studentQuestions().constFind(*focused);
    if (it == studentQuestions().cend())
        return std::nullopt;
    return *it;
}

QList<RoomMemberInfo> ClassroomSessionController::memberList() const
{
    QStringList studentIds = studentQuestions().keys();
    if (m_strokeBoards)
        studentIds += m_strokeBoards->knownStudentIds();
    QSet<QString> scored;
    for (const StudentScore &score : scores())
        scored.insert(score.studentClientId);
    return buildMemberList(studentIds, memberDisplayNames(), isTeacher(), memberCount(), scored, clientId(),
                           m_routeArgs.role());
}

QList<RoomMemberInfo> ClassroomSessionController::studentMembers() const
{
    QList<RoomMemberInfo> students;
    for (const RoomMemberInfo &member : memberList()) {
        if (!member.isTeacher && member.clientId)
            students.append(member);
    }
    return students;
}

// --- Lesson events ---------------------------------------------------------

void ClassroomSessionController::onWsMessage(const WsEnvelope &envelope)
{
    if (m_disposed)
        return;
    ClassroomChanges changes = m_strokeBoards->take(envelope, m_state.members);
    try {
        changes |= applyLessonEvent(envelope);
    } catch (const json::FormatError &) {
        // Every event is decoded before it changes anything: a message of the
        // wrong form is dropped whole.
    }
    if (changes)
        notify(changes);
}

ClassroomChanges ClassroomSessionController::applyLessonEvent(const WsEnvelope &envelope)
{
    const std::optional<ClassroomEvent> event = decodeClassroomEvent(envelope.type(), envelope.payloadObject(),
                                                                     m_routeArgs.role());
    if (!event)
        return {};
    const ClassroomChanges changes = apply(m_state, *event);
    if (const auto *joined = std::get_if<RoomJoinedPayload>(&*event)) {
        applyJoinedToBoards(*joined);
    } else if (std::holds_alternative<CollaborationChanged>(*event)) {
        m_strokeBoards->setCollaborationEnabled(m_state.lesson.collaborationEnabled);
        if (useAgoraWhiteboard() && m_agoraSession)
            startDetached(m_agoraSession->refreshToken(AgoraWhiteboardScope::shared));
    }
    return changes;
}

void ClassroomSessionController::applyJoinedToBoards(const RoomJoinedPayload &joined)
{
    ensureAgoraSession();
    const bool strokePages = !useAgoraWhiteboard();
    m_strokeBoards->applyJoined(joined, strokePages);
    if (teacherAnswerBoards() && focusedStudentClientId() && strokePages)
        startDetached(loadStudentWhiteboardPage(*focusedStudentClientId()));
}
