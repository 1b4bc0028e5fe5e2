#pragma once

#include "session/classroom/classroom_events.h"
#include "session/classroom/classroom_slice.h"
#include "session/classroom/stroke_page_boards.h"
#include "wire/records/agora_whiteboard_token.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AgoraWhiteboardSession;
class ApiClient;
class LessonSlice;
class NetworkWhiteboardSyncPort;
class RoomWsClient;
class WhiteboardSession;
class WsEnvelope;
struct RoomSnapshot;

// What the whiteboard surface needs of the boards, taken at one moment.
struct ClassroomWhiteboardControllerViewModel
{
    bool useAgoraWhiteboard = false;
    bool pendingAgoraBootstrap = false;
    QPointer<AgoraWhiteboardSession> agoraSession;
    QString whiteboardUnavailableMessage;
};

// The room's boards: collaboration on the lecture board (with the teacher's
// hint when the room grows), the interactive whiteboard's token session that
// every board on screen draws from, and the room's stroke-page boards
// (StrokePageBoards: held in step, not shown by the classroom screens).
class BoardsSlice : public ClassroomSlice
{
    Q_OBJECT

public:
    // The client must outlive the slice.
    BoardsSlice(ClassroomSliceContext context, const LessonSlice &lesson, ApiClient &apiClient, QString roomId);
    ~BoardsSlice() override;

    // Makes the stroke-page boards on the room's socket, whose ports then
    // take each message before the controller. Called once, by start().
    void attach(RoomWsClient &wsClient);

    bool collaborationEnabled() const { return m_collaborationEnabled; }
    // The teacher's.
    const std::optional<QString> &collaborationHint() const { return m_collaborationHint; }
    qint64 maxWhiteboardPages() const { return m_maxWhiteboardPages; }
    const AgoraWhiteboardsSummary &agoraWhiteboards() const { return m_agoraWhiteboards; }
    // From level 3, when the server announced "agora_whiteboard".
    bool useAgoraWhiteboard() const;
    bool pendingAgoraBootstrap() const;
    QString whiteboardUnavailableMessage() const;
    ClassroomWhiteboardControllerViewModel whiteboardViewModel() const;

    // --- Owned objects: null before attach() and for the other role ---
    AgoraWhiteboardSession *agoraSession() const { return m_agoraSession.get(); }
    NetworkWhiteboardSyncPort *syncPort() const;
    WhiteboardSession *whiteboardSession() const;
    StudentAnswerWhiteboardSyncPort *answerSyncPort() const;
    StudentAnswerWhiteboardSession *answerSession() const;
    const TeacherStudentAnswerCache *answerCache() const;
    // The students whose answer boards the teacher's cache has seen.
    QStringList knownStudentIds() const;

    // The boards of a join; with stroke pages in use (no interactive board) the current pages are drawn.
    void apply(const RoomJoinedPayload &joined);
    // The room after the socket gave up.
    void apply(const RoomSnapshot &snapshot);
    // Also fetches the lecture board's token again, whose rights follow it.
    void apply(const CollaborationChanged &event);
    // The teacher's hint when the room grows past five members while
    // collaboration is on. Returns whether the hint was set.
    bool applyMemberCountChange(qint64 previous, qint64 current);
    // The server's level is known: the interactive board's session once it is offered.
    void applyLevel();
    // Whether the socket has been opened; returns whether that moved what the boards show.
    bool setSocketOpen(bool open);
    // The teacher's cache takes every room message: the student whose board
    // it changed, none when it did not take the message.
    std::optional<QString> takeAnswerMessage(const WsEnvelope &envelope);

    // --- The teacher's commands; request failures throw ApiException ---
    // Does nothing in a student's classroom.
    QCoro::Task<> setCollaboration(bool enabled);
    // The student's current answer page by REST, on stroke pages. Failures are dropped.
    QCoro::Task<> loadStudentWhiteboardPage(QString studentClientId);
    QCoro::Task<> clearStudentWhiteboard(QString studentClientId);
    void dismissCollaborationHint();
    // Releases the boards and the token session.
    void dispose() override;

private:
    void setCollaborationEnabled(bool enabled);
    // Pages loaded by REST into the teacher's cache; returns the parts changed.
    ClassroomChanges applyAnswerPages(const QList<StudentWhiteboardPageSnapshot> &pages);

    const LessonSlice &m_lesson;
    ApiClient &m_apiClient;
    QString m_roomId;
    bool m_collaborationEnabled = false;
    std::optional<QString> m_collaborationHint;
    qint64 m_maxWhiteboardPages = 10;
    AgoraWhiteboardsSummary m_agoraWhiteboards;
    bool m_socketOpen = false;
    std::unique_ptr<StrokePageBoards> m_strokeBoards;
    std::unique_ptr<AgoraWhiteboardSession> m_agoraSession;
};
