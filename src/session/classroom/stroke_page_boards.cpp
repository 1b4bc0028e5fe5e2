/*
 * Builds the stroke-page boards for one role and passes joins, snapshots and the collaboration
 * switch on to them. The sync port holds the lecture board's strokes and revisions, and the
 * session is given its pages from there. Which answer-board pointer is set follows from the role,
 * and later calls test that pointer.
 */
#include "session/classroom/stroke_page_boards.h"

#include "core/whiteboard/network_whiteboard_sync_port.h"
#include "session/classroom/room_joined_payload.h"
#include "session/whiteboard/whiteboard_session.h"

// The session keeps company with a raw pointer to the port, so the port is declared first: it is
// built before the session and destroyed after it.
StrokePageBoards::StrokePageBoards(WhiteboardRole role, const QString &clientId, RoomWsClient &wsClient,
                                   std::function<void(ClassroomChanges)> onChanged)
    : m_role(role)
    , m_syncPort(std::make_unique<NetworkWhiteboardSyncPort>(role, wsClient))
    , m_whiteboardSession(std::make_unique<WhiteboardSession>(
          role, m_syncPort.get(), clientId, [onChanged](qint64) { onChanged(ClassroomChange::whiteboard); }))
{
    if (role == WhiteboardRole::teacher) {
        m_teacherAnswerBoards = std::make_unique<TeacherAnswerBoards>();
    } else {
        m_studentAnswerBoard = std::make_unique<StudentAnswerBoard>(
            clientId, wsClient, [onChanged] { onChanged(ClassroomChange::answers); });
    }
    m_syncPort->start();
}

// Defaulted here because the unique_ptr members need the complete port and session types, which
// the header only forward-declares.
StrokePageBoards::~StrokePageBoards() = default;

void StrokePageBoards::applyJoined(const RoomJoinedPayload &joined, bool strokePages)
{
    if (m_teacherAnswerBoards)
        m_teacherAnswerBoards->applyJoined(joined);
    if (m_studentAnswerBoard)
        m_studentAnswerBoard->applyJoined(joined, strokePages);
    setCollaborationEnabled(joined.collaborationEnabled);
    if (m_role == WhiteboardRole::teacher && strokePages) {
        const qint64 page = joined.currentPageIndex;
        // Strokes and revision are read from the port, not the payload, so the port must already
        // hold the joined page.
        m_whiteboardSession->applyInitialPage(page, m_syncPort->strokesForPage(page),
                                              m_syncPort->revisionForPage(page));
    }
}

void StrokePageBoards::applySnapshotFallback(const RoomSnapshot &snapshot)
{
    m_syncPort->applySnapshotFallback(snapshot);
}

void StrokePageBoards::setCollaborationEnabled(bool enabled)
{
    m_syncPort->setCollaborationEnabled(enabled);
    m_whiteboardSession->setCollaborationEnabled(enabled);
}

QStringList StrokePageBoards::knownStudentIds() const
{
    return m_teacherAnswerBoards ? m_teacherAnswerBoards->cache().knownStudentIds() : QStringList();
}

void StrokePageBoards::dispose()
{
    if (m_studentAnswerBoard)
        m_studentAnswerBoard->dispose();
    m_syncPort->dispose();
    m_whiteboardSession->dispose();
}
