// The commands the classroom screens call. Each sends at most one REST
// request; most rely on the room event that follows, the others apply the
// server's answer at once.
#include "session/classroom/classroom_session_controller.h"

// Sets the focus locally first, then tells the server from level 2 on, and finally fetches the
// student's current page when the Agora whiteboard is not in use. Below level 2 only the local
// focus changes. The id is taken by value because it must survive the awaits.
QCoro::Task<> ClassroomSessionController::focusStudent(std::optional<QString> studentClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    setFocus(studentClientId);
    if (protocolVersion() >= 2) {
        co_await m_roomApi.setFocusedStudent(studentClientId);
        // The page may have been closed during the request; self is then null or disposed and no
        // member may be used.
        if (!isLive(self))
            co_return;
        if (studentClientId && !useAgoraWhiteboard()) {
            co_await loadStudentWhiteboardPage(*studentClientId);
            if (!isLive(self))
                co_return;
        }
    }
    notify(ClassroomChange::lesson);
}

// A failed load is swallowed, so focusStudent() still reaches its notification. Without answer
// boards there is nowhere to put a page, and no request is sent.
QCoro::Task<> ClassroomSessionController::loadStudentWhiteboardPage(QString studentClientId)
{
    if (!teacherAnswerBoards())
        co_return;
    const QPointer<ClassroomSessionController> self(this);
    try {
        // Asks for the page the cache holds as current for this student, so the answer refreshes
        // that one.
        const qint64 page = teacherAnswerBoards()->cache().currentPageFor(studentClientId);
        const StudentWhiteboardPageSnapshot snapshot = co_await m_roomApi.studentWhiteboardPage(studentClientId,
                                                                                                int(page));
        if (!isLive(self))
            co_return;
        teacherAnswerBoards()->applyPage(snapshot);
        notify(ClassroomChange::answers);
    } catch (...) {
        // A page that cannot be loaded now arrives with the student's next change.
    }
}

void ClassroomSessionController::toggleStudentSelection(const QString &studentClientId)
{
    // remove() returns false when the id was not selected, and only then is it inserted: a first
    // call selects the student, a second deselects.
    if (!m_view.selectedStudentIds.remove(studentClientId))
        m_view.selectedStudentIds.insert(studentClientId);
    notify(ClassroomChange::view);
}

void ClassroomSessionController::setMemberMultiSelectMode(bool enabled)
{
    m_view.memberMultiSelectMode = enabled;
    // Leaving the mode drops the selection, so the next one starts empty.
    if (!enabled)
        m_view.selectedStudentIds.clear();
    notify(ClassroomChange::view);
}

QCoro::Task<> ClassroomSessionController::updateMemberNickname(QString displayName, QString memberClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    // The id comes first here, unlike in this method's own parameters. If the request throws, the
    // local name stays unchanged.
    co_await m_roomApi.renameMember(memberClientId, displayName);
    if (!isLive(self))
        co_return;
    apply(m_state.members, MemberRenamed{memberClientId, displayName});
    notify(ClassroomChange::members);
}

QCoro::Task<> ClassroomSessionController::setCollaboration(bool enabled)
{
    if (!isTeacher())
        co_return;
    const QPointer<ClassroomSessionController> self(this);
    // The server's answer, not the requested value, becomes the state, so a refused change is
    // shown as it really stands.
    const bool answered = co_await m_roomApi.setCollaboration(enabled);
    if (!isLive(self))
        co_return;
    apply(m_state.lesson, CollaborationChanged{answered});
    // Reads the state just written, so it has to follow apply().
    m_strokeBoards->setCollaborationEnabled(m_state.lesson.collaborationEnabled);
    notify(ClassroomChange::lesson);
}

QCoro::Task<> ClassroomSessionController::displayQuestion(QString itemId)
{
    co_await m_roomApi.displayQuestion(itemId);
}

QCoro::Task<> ClassroomSessionController::assignQuestionToStudent(QString itemId, QString studentClientId)
{
    co_await m_roomApi.assignQuestion(itemId, studentClientId);
}

QCoro::Task<> ClassroomSessionController::assignQuestionBatch(QString itemId, QStringList studentClientIds)
{
    if (studentClientIds.isEmpty())
        co_return;
    const QPointer<ClassroomSessionController> self(this);
    co_await m_roomApi.assignQuestionBatch(itemId, studentClientIds);
    if (!isLive(self))
        co_return;
    // Reached only after a successful request. A failure throws past this point and leaves the
    // selection in place for another try.
    m_view.selectedStudentIds.clear();
    m_view.memberMultiSelectMode = false;
    notify(ClassroomChange::view);
}

QuestionAudience ClassroomSessionController::questionAudience(bool toFocusedStudent) const
{
    // Multi-select wins over the focused student, but only while the server takes batches;
    // otherwise the choice falls to toFocusedStudent.
    if (memberMultiSelectMode() && supportsBatchQuestion())
        return QuestionAudience::selectedStudents;
    return toFocusedStudent ? QuestionAudience::focusedStudent : QuestionAudience::room;
}

QCoro::Task<QuestionPushed> ClassroomSessionController::pushQuestion(QString itemId, bool toFocusedStudent)
{
    const QuestionAudience audience = questionAudience(toFocusedStudent);
    switch (audience) {
    case QuestionAudience::selectedStudents: {
        // A copy of the selection: assignQuestionBatch() clears the selected ids on success, and
        // the count returned below must still be that of the students sent to. Sorting removes the
        // arbitrary order of the set.
        QStringList students = selectedStudentIds().values();
        students.sort();
        co_await assignQuestionBatch(itemId, students);
        co_return QuestionPushed{audience, students.size()};
    }
    case QuestionAudience::focusedStudent: {
        const std::optional<QString> student = focusedStudentClientId();
        // With nobody focused nothing is sent, and the question does not go to the room instead.
        if (!student)
            co_return QuestionPushed{audience, 0};
        co_await assignQuestionToStudent(itemId, *student);
        co_return QuestionPushed{audience, 1};
    }
    case QuestionAudience::room:
        break;
    }
    // Only the room audience gets here; the other cases have returned.
    co_await displayQuestion(itemId);
    co_return QuestionPushed{audience, 0};
}

QCoro::Task<> ClassroomSessionController::closeQuestion()
{
    co_await m_roomApi.closeQuestion();
}

QCoro::Task<StudentScore> ClassroomSessionController::submitScore(std::optional<QString> comment, QString itemId,
                                                                  int score, QString studentClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    const StudentScore saved = co_await m_roomApi.submitScore(studentClientId, itemId, score, comment);
    if (isLive(self)) {
        // Applies the score as the server saved it rather than the arguments. The result is
        // returned even when the controller is gone.
        apply(m_state.scores, StudentScoreUpdated{saved});
        notify(ClassroomChange::scores);
    }
    co_return saved;
}

QCoro::Task<QList<StudentScore>> ClassroomSessionController::refreshRoomScores()
{
    const QPointer<ClassroomSessionController> self(this);
    const QList<StudentScore> scores = co_await m_roomApi.scores();
    if (isLive(self)) {
        // The whole list is replaced, so entries the server no longer has disappear.
        m_state.scores.scores = scores;
        notify(ClassroomChange::scores);
    }
    co_return scores;
}

// The exporting flag is raised before the request and must fall on success and failure alike. The
// exception is therefore kept, the flag lowered, and the failure rethrown to the caller
// afterwards.
QCoro::Task<CsvDownloadResult> ClassroomSessionController::exportScoresCsv()
{
    const QPointer<ClassroomSessionController> self(this);
    m_view.exportingScores = true;
    notify(ClassroomChange::view);
    std::optional<CsvDownloadResult> result;
    std::exception_ptr failure;
    try {
        result = co_await m_roomApi.scoresCsv();
    } catch (...) {
        failure = std::current_exception();
    }
    // A closed page skips the flag, but the caller still gets its file or its error.
    if (isLive(self)) {
        m_view.exportingScores = false;
        notify(ClassroomChange::view);
    }
    if (failure)
        std::rethrow_exception(failure);
    // The result is set whenever no failure was caught, so it can be dereferenced here.
    co_return std::move(*result);
}

QCoro::Task<> ClassroomSessionController::clearStudentWhiteboard(QString studentClientId)
{
    const QPointer<ClassroomSessionController> self(this);
    const QList<StudentWhiteboardPageSnapshot> cleared = co_await m_roomApi.clearStudentWhiteboard(studentClientId);
    if (!isLive(self) || !teacherAnswerBoards())
        co_return;
    // The server answers with the pages as they are after clearing; they are applied one by one
    // and announced with a single notification.
    for (const StudentWhiteboardPageSnapshot &page : cleared)
        teacherAnswerBoards()->applyPage(page);
    notify(ClassroomChange::answers);
}

// The order matters: the server ends the room first, then the socket closes, and only then is the
// lesson marked as ended. If the request throws, the connection stays up and the room is not
// marked. Before start() there is no socket, and the method stops after the request.
QCoro::Task<> ClassroomSessionController::endRoom()
{
    const QPointer<ClassroomSessionController> self(this);
    co_await m_roomApi.endRoom();
    if (!isLive(self) || !m_wsClient)
        co_return;
    co_await m_wsClient->disconnect();
    // Closing the socket is another await, so the controller has to be checked again.
    if (!isLive(self))
        co_return;
    apply(m_state.lesson, RoomEnded{});
    notify(ClassroomChange::lesson);
}

void ClassroomSessionController::dismissScoreNotification()
{
    m_state.scores.scoreNotification.reset();
    notify(ClassroomChange::scores);
}

void ClassroomSessionController::dismissCollaborationHint()
{
    m_state.lesson.collaborationHint.reset();
    notify(ClassroomChange::lesson);
}
