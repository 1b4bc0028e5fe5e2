// The commands the classroom screens call. Each sends at most one REST
// request; most rely on the room event that follows, the others apply the
// server's answer at once.
#include "session/classroom/classroom_session_controller.h"

QCoro::Task<> ClassroomSessionController::focusStudent(std::optional<QString> studentClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    setFocus(studentClientId);
    if (m_protocolVersion >= 2) {
        co_await m_apiClient->setFocusedStudent(clientId(), m_routeArgs.roomId(), studentClientId);
        if (!isLive(self))
            co_return;
        if (studentClientId && !useAgoraWhiteboard()) {
            co_await loadStudentWhiteboardPage(*studentClientId);
            if (!isLive(self))
                co_return;
        }
    }
    notify();
}

QCoro::Task<> ClassroomSessionController::loadStudentWhiteboardPage(QString studentClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    try {
        const qint64 page = m_answerCache.currentPageFor(studentClientId);
        const StudentWhiteboardPageSnapshot snapshot = co_await m_apiClient->getStudentWhiteboardPage(
            clientId(), int(page), m_routeArgs.roomId(), studentClientId);
        if (!isLive(self))
            co_return;
        m_answerCache.applyRestSnapshot(snapshot);
        notify();
    } catch (...) {
        // A page that cannot be loaded now arrives with the student's next change.
    }
}

void ClassroomSessionController::toggleStudentSelection(const QString &studentClientId)
{
    if (!m_selectedStudentIds.remove(studentClientId))
        m_selectedStudentIds.insert(studentClientId);
    notify();
}

void ClassroomSessionController::setMemberMultiSelectMode(bool enabled)
{
    m_memberMultiSelectMode = enabled;
    if (!enabled)
        m_selectedStudentIds.clear();
    notify();
}

QCoro::Task<> ClassroomSessionController::updateMemberNickname(QString displayName, QString memberClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    co_await m_apiClient->updateMemberDisplayName(clientId(), displayName, memberClientId, m_routeArgs.roomId());
    if (!isLive(self))
        co_return;
    m_memberDisplayNames.insert(memberClientId, displayName);
    notify();
}

QCoro::Task<> ClassroomSessionController::setCollaboration(bool enabled)
{
    if (!isTeacher())
        co_return;
    const QPointer<ClassroomSessionController> self(this);
    const bool answered = co_await m_apiClient->setCollaboration(clientId(), enabled, m_routeArgs.roomId());
    if (!isLive(self))
        co_return;
    applyCollaboration(answered, m_maxWhiteboardPages);
    notify();
}

QCoro::Task<> ClassroomSessionController::displayQuestion(QString itemId)
{
    co_await m_apiClient->displayQuestion(clientId(), itemId, m_routeArgs.roomId());
}

QCoro::Task<> ClassroomSessionController::assignQuestionToStudent(QString itemId, QString studentClientId)
{
    co_await m_apiClient->assignQuestionToStudent(clientId(), itemId, m_routeArgs.roomId(), studentClientId);
}

QCoro::Task<> ClassroomSessionController::assignQuestionBatch(QString itemId, QStringList studentClientIds)
{
    if (studentClientIds.isEmpty())
        co_return;
    const QPointer<ClassroomSessionController> self(this);
    co_await m_apiClient->assignQuestionBatch(clientId(), itemId, m_routeArgs.roomId(), studentClientIds);
    if (!isLive(self))
        co_return;
    m_selectedStudentIds.clear();
    m_memberMultiSelectMode = false;
    notify();
}

QCoro::Task<> ClassroomSessionController::closeQuestion()
{
    co_await m_apiClient->closeQuestion(clientId(), m_routeArgs.roomId());
}

QCoro::Task<StudentScore> ClassroomSessionController::submitScore(std::optional<QString> comment, QString itemId,
                                                                  int score, QString studentClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    const StudentScore saved = co_await m_apiClient->submitScore(clientId(), comment, itemId, m_routeArgs.roomId(),
                                                                 score, studentClientId);
    if (isLive(self)) {
        replaceScore(m_scores, saved, true);
        notify();
    }
    co_return saved;
}

QCoro::Task<QList<StudentScore>> ClassroomSessionController::refreshRoomScores()
{
    const QPointer<ClassroomSessionController> self(this);
    const QList<StudentScore> scores = co_await m_apiClient->getRoomScores(clientId(), m_routeArgs.roomId());
    if (isLive(self)) {
        m_scores = scores;
        notify();
    }
    co_return scores;
}

QCoro::Task<CsvDownloadResult> ClassroomSessionController::exportScoresCsv()
{
    const QPointer<ClassroomSessionController> self(this);
    m_exportingScores = true;
    notify();
    std::optional<CsvDownloadResult> result;
    std::exception_ptr failure;
    try {
        result = co_await m_apiClient->downloadScoresCsv(clientId(), m_routeArgs.roomId());
    } catch (...) {
        failure = std::current_exception();
    }
    if (isLive(self)) {
        m_exportingScores = false;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

QCoro::Task<> ClassroomSessionController::clearStudentWhiteboard(QString studentClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    const QList<StudentWhiteboardPageSnapshot> cleared =
        co_await m_apiClient->clearStudentWhiteboard(clientId(), m_routeArgs.roomId(), studentClientId);
    if (!isLive(self))
        co_return;
    for (const StudentWhiteboardPageSnapshot &page : cleared)
        m_answerCache.applyRestSnapshot(page);
    notify();
}

QCoro::Task<> ClassroomSessionController::endRoom()
{
    const QPointer<ClassroomSessionController> self(this);
    co_await m_apiClient->endRoom(clientId(), m_routeArgs.roomId());
    if (!isLive(self) || !m_wsClient)
        co_return;
    co_await m_wsClient->disconnect();
    if (!isLive(self))
        co_return;
    m_roomEnded = true;
    notify();
}

void ClassroomSessionController::toggleSharedPanelCollapsed()
{
    m_sharedPanelCollapsed = !m_sharedPanelCollapsed;
    notify();
}

void ClassroomSessionController::dismissScoreNotification()
{
    m_scoreNotification.reset();
    notify();
}

void ClassroomSessionController::dismissCollaborationHint()
{
    m_collaborationHint.reset();
    notify();
}
