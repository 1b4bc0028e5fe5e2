#pragma once

#include "core/whiteboard/student_answer_whiteboard_sync_port.h"
#include "session/whiteboard/student_answer_whiteboard_session.h"

#include <functional>

class RoomWsClient;
struct RoomJoinedPayload;

// A student's part of a classroom: its own answer board, the port that keeps
// it in step with the room and the session that draws it. The port listens
// from construction, before the controller does, so it has taken a message
// when the controller handles it.
class StudentAnswerBoard
{
public:
    // The client must outlive this board (or its dispose()).
    StudentAnswerBoard(const QString &studentClientId, RoomWsClient &wsClient, std::function<void()> onChanged);

    StudentAnswerWhiteboardSyncPort &port() { return m_port; }
    StudentAnswerWhiteboardSession &session() { return m_session; }

    // The board's pages as the join holds them; on stroke pages the current
    // one is drawn as it is.
    void applyJoined(const RoomJoinedPayload &joined, bool strokePages);
    void dispose();

private:
    StudentAnswerWhiteboardSyncPort m_port;
    StudentAnswerWhiteboardSession m_session;
};
