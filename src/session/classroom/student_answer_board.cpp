/*
 * Joins a student's sync port to its drawing session: pages from the join enter the port first,
 * and the session then draws what the port holds.
 */
#include "session/classroom/student_answer_board.h"

#include "session/classroom/room_joined_payload.h"

StudentAnswerBoard::StudentAnswerBoard(const QString &studentClientId, RoomWsClient &wsClient,
                                       std::function<void()> onChanged)
    : m_port(studentClientId, wsClient)
    , m_session([onChanged = std::move(onChanged)](qint64) { onChanged(); }, m_port)
{
    // The session is built on the port, so the port is declared first; listening starts once both
    // exist.
    m_port.start();
}

void StudentAnswerBoard::applyJoined(const RoomJoinedPayload &joined, bool strokePages)
{
    m_port.applyPagesFromJoined(joined.myStudentWhiteboardPages);
    if (!strokePages)
        return;
    const qint64 page = m_port.pageIndex();
    m_session.applyInitialPage(page, m_port.strokesForPage(page), m_port.revisionForPage(page));
}

void StudentAnswerBoard::dispose()
{
    m_port.dispose();
    m_session.dispose();
}
