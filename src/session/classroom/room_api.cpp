/*
 * Forwards each command of a classroom to the ApiClient, filling in the stored room id and, except
 * for the snapshot, this client's id as well. No method contains co_await or co_return, so each is
 * a plain function that returns the ApiClient's own task and has no code that runs after the
 * request ends. Nothing is changed here between calls. The ApiClient's functions order their
 * arguments differently from the methods here, and most arguments are QStrings, so the compiler
 * would accept a swapped pair.
 */
#include "session/classroom/room_api.h"

// Each call hands the ApiClient's task on: its coroutine keeps copies of the arguments.

RoomApi::RoomApi(ApiClient &api, QString clientId, QString roomId)
    : m_api(api)
    , m_clientId(std::move(clientId))
    , m_roomId(std::move(roomId))
{
}

QCoro::Task<RoomSnapshot> RoomApi::snapshot()
{
    return m_api.getRoomSnapshot(m_roomId);
}

QCoro::Task<bool> RoomApi::setCollaboration(bool enabled)
{
    return m_api.setCollaboration(m_clientId, enabled, m_roomId);
}

QCoro::Task<> RoomApi::setFocusedStudent(std::optional<QString> studentClientId)
{
    // The stored ids are passed without std::move because later calls need them; only the method's
    // own parameters are moved.
    return m_api.setFocusedStudent(m_clientId, m_roomId, std::move(studentClientId));
}

QCoro::Task<StudentWhiteboardPageSnapshot> RoomApi::studentWhiteboardPage(QString studentClientId, int pageIndex)
{
    return m_api.getStudentWhiteboardPage(m_clientId, pageIndex, m_roomId, std::move(studentClientId));
}

QCoro::Task<QList<StudentWhiteboardPageSnapshot>> RoomApi::clearStudentWhiteboard(QString studentClientId)
{
    return m_api.clearStudentWhiteboard(m_clientId, m_roomId, std::move(studentClientId));
}

QCoro::Task<> RoomApi::renameMember(QString memberClientId, QString displayName)
{
    // The new name goes before the member's id, the reverse of this method's own parameters.
    return m_api.updateMemberDisplayName(m_clientId, std::move(displayName), std::move(memberClientId), m_roomId);
}

QCoro::Task<> RoomApi::displayQuestion(QString itemId)
{
    return m_api.displayQuestion(m_clientId, std::move(itemId), m_roomId);
}

QCoro::Task<> RoomApi::closeQuestion()
{
    return m_api.closeQuestion(m_clientId, m_roomId);
}

QCoro::Task<> RoomApi::assignQuestion(QString itemId, QString studentClientId)
{
    return m_api.assignQuestionToStudent(m_clientId, std::move(itemId), m_roomId, std::move(studentClientId));
}

QCoro::Task<> RoomApi::assignQuestionBatch(QString itemId, QStringList studentClientIds)
{
    return m_api.assignQuestionBatch(m_clientId, std::move(itemId), m_roomId, std::move(studentClientIds));
}

QCoro::Task<StudentScore> RoomApi::submitScore(QString studentClientId, QString itemId, int score,
                                               std::optional<QString> comment)
{
    // The optional comment, last among the parameters here, comes second there, and the student's
    // id goes last.
    return m_api.submitScore(m_clientId, std::move(comment), std::move(itemId), m_roomId, score,
                             std::move(studentClientId));
}

QCoro::Task<QList<StudentScore>> RoomApi::scores()
{
    return m_api.getRoomScores(m_clientId, m_roomId);
}

QCoro::Task<CsvDownloadResult> RoomApi::scoresCsv()
{
    return m_api.downloadScoresCsv(m_clientId, m_roomId);
}

QCoro::Task<> RoomApi::endRoom()
{
    return m_api.endRoom(m_clientId, m_roomId);
}
