#include "session/classroom/classroom_session_controller.h"

#include "core/detached_task.h"
#include "wire/records/health_info.h"
#include "wire/json/json_read.h"
#include "core/persistence/app_preferences.h"
#include "core/whiteboard/network_whiteboard_sync_port.h"
#include "core/whiteboard/student_answer_whiteboard_sync_port.h"
#include "session/classroom/room_joined_payload.h"
#include "session/whiteboard/agora_whiteboard_session.h"
#include "session/whiteboard/student_answer_whiteboard_session.h"
#include "session/whiteboard/whiteboard_session.h"

namespace {

const QString kAgoraWhiteboard = QStringLiteral("agora_whiteboard");
const QString kLatexSnapshot = QStringLiteral("latex_snapshot");
const QString kBatchQuestion = QStringLiteral("batch_question");
constexpr qint64 kCollaborationHintThreshold = 5;

} // namespace

ClassroomSessionController::ClassroomSessionController(ClassroomRouteArgs routeArgs,
                                                       const ApiClientFactory &apiClientFactory, Timing timing,
                                                       QObject *parent)
    : QObject(parent)
    , m_routeArgs(std::move(routeArgs))
    , m_timing(timing)
    , m_apiClient(apiClientFactory())
    , m_memberCount(m_routeArgs.memberCount().value_or(1))
{
    m_restoredBannerTimer.setSingleShot(true);
    m_restoredBannerTimer.setInterval(m_timing.restoredBannerDuration);
    connect(&m_restoredBannerTimer, &QTimer::timeout, this, [this] {
        m_bannerState = ConnectionBannerState::hidden;
        notify();
    });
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
    const auto notifyListeners = [this](qint64) { notify(); };

    m_wsClient = std::make_unique<RoomWsClient>(clientId(), role, m_routeArgs.wsUrl(), m_timing.ws);
    m_syncPort = std::make_unique<NetworkWhiteboardSyncPort>(role, *m_wsClient);
    m_whiteboardSession = std::make_unique<WhiteboardSession>(role, m_syncPort.get(), clientId(), notifyListeners);
    if (role != WhiteboardRole::teacher) {
        m_answerSyncPort = std::make_unique<StudentAnswerWhiteboardSyncPort>(clientId(), *m_wsClient);
        m_answerSession = std::make_unique<StudentAnswerWhiteboardSession>(notifyListeners, *m_answerSyncPort);
        m_answerSyncPort->start();
    }
    // The ports subscribe first, so they have taken a message when the controller handles it.
    m_syncPort->start();
    m_messageSubscription = m_wsClient->messages().subscribe([this](const WsEnvelope &envelope) {
        onWsMessage(envelope);
    });
    m_stateSubscription = m_wsClient->connectionState().subscribe([this](WsConnectionState state) {
        onConnectionState(state);
    });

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
    m_messageSubscription.reset();
    m_stateSubscription.reset();
    // Everything start() made, also when it stopped part-way.
    if (m_answerSyncPort)
        m_answerSyncPort->dispose();
    if (m_answerSession)
        m_answerSession->dispose();
    if (m_syncPort)
        m_syncPort->dispose();
    if (m_whiteboardSession)
        m_whiteboardSession->dispose();
    if (m_agoraSession)
        m_agoraSession->dispose();
    if (m_wsClient)
        m_wsClient->dispose();
}

void ClassroomSessionController::notify()
{
    if (!m_disposed)
        emit changed();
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
    if (health->protocolVersion >= 3)
        applyHealthCapabilities(*health);
    else
        m_serverOutdated = true;
    notify();
}

void ClassroomSessionController::applyHealthCapabilities(const HealthInfo &health)
{
    if (health.protocolVersion >= 3)
        m_protocolVersion = health.protocolVersion;
    if (health.usesAgoraWhiteboard())
        m_capabilities.unite({kAgoraWhiteboard, kLatexSnapshot, kBatchQuestion});
    ensureAgoraSession();
}

void ClassroomSessionController::ensureAgoraSession()
{
    if (!useAgoraWhiteboard())
        return;
    if (!m_agoraSession)
        m_agoraSession = std::make_unique<AgoraWhiteboardSession>(*m_apiClient, clientId(), m_routeArgs.roomId());
    m_agoraSession->applySummary(m_agoraWhiteboards);
}

// --- Connection -------------------------------------------------------------

void ClassroomSessionController::onConnectionState(WsConnectionState state)
{
    m_connectionState = state;
    switch (state) {
    case WsConnectionState::reconnecting:
        m_restoredBannerTimer.stop();
        m_bannerState = ConnectionBannerState::reconnecting;
        break;
    case WsConnectionState::connected:
        if (m_bannerState == ConnectionBannerState::reconnecting) {
            m_bannerState = ConnectionBannerState::restored;
            m_restoredBannerTimer.start();
        }
        break;
    case WsConnectionState::failed:
        startDetached(restoreFromSnapshot());
        break;
    case WsConnectionState::disconnected:
    case WsConnectionState::connecting:
        break;
    }
    notify();
}

QCoro::Task<> ClassroomSessionController::restoreFromSnapshot()
{
    const QPointer<ClassroomSessionController> self(this);
    try {
        const RoomSnapshot snapshot = co_await m_apiClient->getRoomSnapshot(m_routeArgs.roomId());
        if (!isLive(self))
            co_return;
        applySnapshot(snapshot);
    } catch (...) {
        // The room stays as it was; the listeners are told all the same.
    }
    if (isLive(self))
        notify();
}

void ClassroomSessionController::applySnapshot(const RoomSnapshot &snapshot)
{
    m_memberCount = snapshot.memberCount;
    m_currentQuestion = snapshot.currentQuestion;
    applyCollaboration(snapshot.collaborationEnabled, snapshot.maxPages);
    m_syncPort->applySnapshotFallback(snapshot);
}

void ClassroomSessionController::applyCollaboration(bool enabled, qint64 maxPages)
{
    m_collaborationEnabled = enabled;
    m_maxWhiteboardPages = maxPages;
    m_syncPort->setCollaborationEnabled(enabled);
    m_whiteboardSession->setCollaborationEnabled(enabled);
}

void ClassroomSessionController::setFocus(std::optional<QString> studentClientId)
{
    m_patrolView = studentClientId ? TeacherPatrolView::student : TeacherPatrolView::shared;
    m_focusedStudentClientId = std::move(studentClientId);
}

// --- Derived values --------------------------------------------------------

bool ClassroomSessionController::useAgoraWhiteboard() const
{
    return m_protocolVersion >= 3 && m_capabilities.contains(kAgoraWhiteboard);
}

bool ClassroomSessionController::supportsBatchQuestion() const
{
    return m_protocolVersion >= 3 && m_capabilities.contains(kBatchQuestion);
}

bool ClassroomSessionController::pendingAgoraBootstrap() const
{
    if (m_connectionState == WsConnectionState::disconnected || useAgoraWhiteboard())
        return false;
    return !m_serverOutdated;
}

QString ClassroomSessionController::whiteboardUnavailableMessage() const
{
    if (!m_serverOutdated && pendingAgoraBootstrap())
        return QStringLiteral("正在等待房间白板配置…");
    return QStringLiteral("请升级服务端至 v0.0.3 以使用声网互动白板");
}

ClassroomWhiteboardControllerViewModel ClassroomSessionController::whiteboardViewModel() const
{
    return {useAgoraWhiteboard(), pendingAgoraBootstrap(), m_agoraSession.get(), whiteboardUnavailableMessage()};
}

std::optional<QuestionSnapshot> ClassroomSessionController::focusedStudentQuestion() const
{
    if (!m_focusedStudentClientId)
        return std::nullopt;
    const auto it = m_studentQuestions.constFind(*m_focusedStudentClientId);
    if (it == m_studentQuestions.cend())
        return std::nullopt;
    return *it;
}

QList<RoomMemberInfo> ClassroomSessionController::memberList() const
{
    const QStringList studentIds = m_studentQuestions.keys() + m_answerCache.knownStudentIds();
    QSet<QString> scored;
    for (const StudentScore &score : m_scores)
        scored.insert(score.studentClientId);
    return buildMemberList(studentIds, m_memberDisplayNames, isTeacher(), m_memberCount, scored, clientId(),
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
    if (m_answerCache.handleWsMessage(envelope)) {
        trackStudentFromAnswerWs(envelope);
        notify();
    }
    bool tell = false;
    try {
        tell = applyLessonEvent(envelope);
    } catch (const json::FormatError &) {
        // Every handler decodes before it changes anything: a message of the
        // wrong form is dropped whole.
    }
    if (tell)
        notify();
}

void ClassroomSessionController::trackStudentFromAnswerWs(const WsEnvelope &envelope)
{
    static const QSet<QString> answerBoardTypes{QStringLiteral("student_wb_snapshot"),
                                                QStringLiteral("student_wb_clear"),
                                                QStringLiteral("student_wb_page_change")};
    if (!isTeacher() || !answerBoardTypes.contains(envelope.type()))
        return;
    const std::optional<QString> studentId =
        json::ObjectReader(envelope.payloadObject()).optionalText("student_client_id");
    if (studentId && *studentId != clientId())
        addStudentName(*studentId);
}

void ClassroomSessionController::addStudentName(const QString &studentClientId)
{
    if (!m_memberDisplayNames.contains(studentClientId))
        m_memberDisplayNames.insert(studentClientId, QStringLiteral("学生"));
}

bool ClassroomSessionController::applyLessonEvent(const WsEnvelope &envelope)
{
    const QString &type = envelope.type();
    const simdjson::dom::object payload = envelope.payloadObject();
    if (type == QLatin1String("room_joined"))
        applyRoomJoined(RoomJoinedPayload::fromJson(payload, isTeacher()));
    else if (type == QLatin1String("member_count_changed"))
        applyMemberCountChanged(payload);
    else if (type == QLatin1String("wb_collaboration_changed"))
        applyCollaborationChanged(payload);
    else if (type == QLatin1String("question_displayed"))
        m_currentQuestion = QuestionSnapshot::fromWsPayload(payload);
    else if (type == QLatin1String("question_closed"))
        m_currentQuestion.reset();
    else if (type == QLatin1String("student_question_displayed"))
        handleStudentQuestionDisplayed(payload);
    else if (type == QLatin1String("student_question_closed"))
        handleStudentQuestionClosed(payload);
    else if (type == QLatin1String("score_received"))
        handleScoreReceived(payload);
    else if (type == QLatin1String("student_score_updated"))
        handleStudentScoreUpdated(payload);
    else if (type == QLatin1String("member_renamed"))
        return handleMemberRenamed(payload);
    else if (type == QLatin1String("focus_changed"))
        applyFocusChanged(payload);
    else if (type == QLatin1String("room_ended"))
        m_roomEnded = true;
    else
        return false;
    return true;
}

void ClassroomSessionController::applyRoomJoined(const RoomJoinedPayload &joined)
{
    if (joined.memberCount)
        m_memberCount = *joined.memberCount;
    applyCurrentQuestionFromJoined(joined);
    applyV2Joined(joined);
    applyCollaboration(joined.collaborationEnabled, joined.maxWhiteboardPages);
    const bool strokePages = !useAgoraWhiteboard();
    if (isTeacher() && strokePages) {
        const qint64 page = joined.currentPageIndex;
        m_whiteboardSession->applyInitialPage(page, m_syncPort->strokesForPage(page),
                                              m_syncPort->revisionForPage(page));
    }
    if (!isTeacher() && m_answerSession && strokePages) {
        const qint64 page = m_answerSyncPort ? m_answerSyncPort->pageIndex() : 0;
        m_answerSession->applyInitialPage(page, m_answerSyncPort->strokesForPage(page),
                                          m_answerSyncPort->revisionForPage(page));
    }
    if (isTeacher() && m_focusedStudentClientId && strokePages)
        startDetached(loadStudentWhiteboardPage(*m_focusedStudentClientId));
}

void ClassroomSessionController::applyCurrentQuestionFromJoined(const RoomJoinedPayload &joined)
{
    m_currentQuestion = joined.currentQuestion;
}

void ClassroomSessionController::applyV2Joined(const RoomJoinedPayload &joined)
{
    if (joined.protocolVersion)
        m_protocolVersion = *joined.protocolVersion;
    if (joined.capabilities)
        m_capabilities = *joined.capabilities;
    if (m_protocolVersion < 2)
        m_serverOutdated = true;
    if (joined.agoraWhiteboards)
        m_agoraWhiteboards = *joined.agoraWhiteboards;
    ensureAgoraSession();
    if (joined.memberDisplayNames)
        m_memberDisplayNames = *joined.memberDisplayNames;

    if (!isTeacher()) {
        m_myStudentQuestion = joined.myStudentQuestion;
        if (m_answerSyncPort)
            m_answerSyncPort->applyPagesFromJoined(joined.myStudentWhiteboardPages);
        m_myScores = joined.myScores;
        return;
    }
    if (joined.focusedStudentClientId)
        setFocus(joined.focusedStudentClientId);
    if (joined.studentQuestionList)
        m_answerCache.applyJoinedStudentQuestions(*joined.studentQuestionList);
    m_studentQuestions = joined.studentQuestions;
    m_scores = joined.scores;
}

void ClassroomSessionController::applyMemberCountChanged(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    const std::optional<qint64> count = reader.optionalInteger("member_count");
    const std::optional<QMap<QString, QString>> names = displayNamesFrom(reader);

    const qint64 previous = m_memberCount;
    if (count)
        m_memberCount = *count;
    if (isTeacher() && names)
        m_memberDisplayNames = *names;
    if (m_collaborationEnabled && previous <= kCollaborationHintThreshold &&
        m_memberCount > kCollaborationHintThreshold && isTeacher()) {
        m_collaborationHint = QStringLiteral("在线人数已超过 5 人，协作书写仍保持开启");
    }
}

void ClassroomSessionController::applyCollaborationChanged(simdjson::dom::object payload)
{
    applyCollaboration(json::ObjectReader(payload).boolean("enabled", false), m_maxWhiteboardPages);
    if (useAgoraWhiteboard() && m_agoraSession)
        startDetached(m_agoraSession->refreshToken(AgoraWhiteboardScope::shared));
}

void ClassroomSessionController::handleStudentQuestionDisplayed(simdjson::dom::object payload)
{
    const std::optional<QString> studentId = json::ObjectReader(payload).optionalText("student_client_id");
    QuestionSnapshot question = QuestionSnapshot::fromWsPayload(payload);
    if (!isTeacher()) {
        m_myStudentQuestion = std::move(question);
        return;
    }
    if (studentId) {
        m_studentQuestions.insert(*studentId, std::move(question));
        addStudentName(*studentId);
    }
}

void ClassroomSessionController::handleStudentQuestionClosed(simdjson::dom::object payload)
{
    const std::optional<QString> studentId = json::ObjectReader(payload).optionalText("student_client_id");
    if (!isTeacher())
        m_myStudentQuestion.reset();
    else if (studentId)
        m_studentQuestions.remove(*studentId);
}

void ClassroomSessionController::handleScoreReceived(simdjson::dom::object payload)
{
    const StudentScore score = StudentScore::fromJson(payload);
    replaceScore(m_myScores, score, false);
    m_scoreNotification = QStringLiteral("得分 %1 分").arg(score.score);
}

void ClassroomSessionController::handleStudentScoreUpdated(simdjson::dom::object payload)
{
    replaceScore(m_scores, StudentScore::fromJson(payload), true);
}

bool ClassroomSessionController::handleMemberRenamed(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    const std::optional<QString> memberId = reader.optionalText("client_id");
    const std::optional<QString> name = reader.optionalText("display_name");
    if (!memberId || !name)
        return false;
    m_memberDisplayNames.insert(*memberId, *name);
    return true;
}

void ClassroomSessionController::applyFocusChanged(simdjson::dom::object payload)
{
    setFocus(json::ObjectReader(payload).optionalText("focused_student_client_id"));
}

void ClassroomSessionController::replaceScore(QList<StudentScore> &scores, const StudentScore &score, bool byStudent)
{
    scores.removeIf([&](const StudentScore &held) {
        return held.itemId == score.itemId && (!byStudent || held.studentClientId == score.studentClientId);
    });
    scores.append(score);
}
