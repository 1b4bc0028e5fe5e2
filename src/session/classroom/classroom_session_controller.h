#pragma once

#include "core/network/api_client.h"
#include "core/network/api_client_factory.h"
#include "core/network/connection_retry.h"
#include "core/network/event_stream.h"
#include "core/network/room_ws_client.h"
#include "session/classroom/classroom_route_args.h"
#include "session/classroom/classroom_state.h"
#include "session/classroom/room_api.h"
#include "session/classroom/room_member_list.h"
#include "session/classroom/stroke_page_boards.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/question_snapshot.h"
#include "wire/records/student_score.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AgoraWhiteboardSession;
struct RoomJoinedPayload;
struct RoomSnapshot;

// What the whiteboard surface needs of the controller, taken at one moment.
struct ClassroomWhiteboardControllerViewModel
{
    bool useAgoraWhiteboard = false;
    bool pendingAgoraBootstrap = false;
    QPointer<AgoraWhiteboardSession> agoraSession;
    QString whiteboardUnavailableMessage;
};

// Whom a question tapped in the question bank goes to.
enum class QuestionAudience { room, focusedStudent, selectedStudents };

// What pushQuestion() did: the audience, and how many students it reached
// there (0 when there was nobody to send to: no student selected or focused).
struct QuestionPushed
{
    QuestionAudience audience = QuestionAudience::room;
    qsizetype studentCount = 0;
};

// Durations of a classroom session fixed by the protocol; tests shorten them.
struct ClassroomSessionTiming
{
    RoomWsClient::Timing ws;
    std::chrono::milliseconds restoredBannerDuration = std::chrono::seconds(3);
    // After the socket gave up, a new attempt sequence this long later.
    ConnectionRetry::Timing failedRetry{std::chrono::seconds(30), std::chrono::seconds(5)};
};

// The one state object of an open classroom, for the teacher and a student
// alike. It owns the room connection, the room's stroke-page boards (held, not
// shown: the screens show the interactive board) and the interactive
// whiteboard's token session; turns the room's lesson events into lesson
// state; and offers the commands the screens call. Commands go to the
// server by REST; their effects come back to every member as room events.
//
// Emits changed() after every change of state and partsChanged() once per
// event-loop turn with what moved; nothing after dispose().
class ClassroomSessionController : public QObject
{
    Q_OBJECT

public:
    using Timing = ClassroomSessionTiming;

    ClassroomSessionController(ClassroomRouteArgs routeArgs, const ApiClientFactory &apiClientFactory,
                               Timing timing = {}, QObject *parent = nullptr);
    ~ClassroomSessionController() override;

    // Opens the preference store, makes a controller and starts it. A failure
    // of start() is thrown; what that start had made is released first.
    static QCoro::Task<std::unique_ptr<ClassroomSessionController>> create(
        ClassroomRouteArgs routeArgs, ApiClientFactory apiClientFactory = defaultApiClientFactory(),
        Timing timing = {});

    // Connects the room and reads the server's protocol level. Called once.
    QCoro::Task<> start();
    // Releases everything it made, the room connection last. Idempotent.
    void dispose();

    // --- Owned objects (null before start and for the other role) ---
    const ClassroomRouteArgs &routeArgs() const { return m_routeArgs; }
    const QString &clientId() const { return m_routeArgs.clientId(); }
    bool isTeacher() const { return m_routeArgs.role() == WhiteboardRole::teacher; }
    ApiClient &apiClient() const { return *m_apiClient; }
    RoomWsClient *wsClient() const { return m_wsClient.get(); }
    NetworkWhiteboardSyncPort *syncPort() const;
    WhiteboardSession *whiteboardSession() const;
    StudentAnswerWhiteboardSyncPort *answerSyncPort() const;
    StudentAnswerWhiteboardSession *answerSession() const;
    const TeacherStudentAnswerCache *answerCache() const;
    AgoraWhiteboardSession *agoraSession() const { return m_agoraSession.get(); }
    bool started() const { return m_started; }

    // --- Lesson state ---
    const ClassroomState &state() const { return m_state; }
    // The lesson's part of it, with what the server's protocol level offers.
    const ClassroomLesson &lesson() const { return m_state.lesson; }
    qint64 memberCount() const { return m_state.members.memberCount; }
    bool roomEnded() const { return m_state.lesson.roomEnded; }
    bool collaborationEnabled() const { return m_state.lesson.collaborationEnabled; }
    qint64 maxWhiteboardPages() const { return m_state.lesson.maxWhiteboardPages; }
    WsConnectionState connectionState() const { return m_state.connection.state; }
    ConnectionBannerState bannerState() const { return m_state.connection.banner; }
    // After the socket gave up: the time until it tries again by itself.
    std::optional<std::chrono::milliseconds> timeToReconnect() const { return m_connectionRetry.remaining(); }
    const std::optional<QString> &collaborationHint() const { return m_state.lesson.collaborationHint; }
    const std::optional<QuestionSnapshot> &currentQuestion() const { return m_state.lesson.currentQuestion; }
    int protocolVersion() const { return m_state.lesson.protocolVersion; }
    const QSet<QString> &capabilities() const { return m_state.lesson.capabilities; }
    const std::optional<QuestionSnapshot> &myStudentQuestion() const { return m_state.lesson.myStudentQuestion; }
    const QMap<QString, QuestionSnapshot> &studentQuestions() const { return m_state.lesson.studentQuestions; }
    const QMap<QString, QString> &memberDisplayNames() const { return m_state.members.displayNames; }
    const QList<StudentScore> &scores() const { return m_state.scores.scores; }
    const QList<StudentScore> &myScores() const { return m_state.scores.myScores; }
    const std::optional<QString> &focusedStudentClientId() const { return m_state.lesson.focusedStudentClientId; }
    TeacherPatrolView patrolView() const { return m_state.lesson.patrolView; }
    const std::optional<QString> &scoreNotification() const { return m_state.scores.scoreNotification; }
    bool serverOutdated() const { return m_state.lesson.serverOutdated; }
    const AgoraWhiteboardsSummary &agoraWhiteboards() const { return m_state.lesson.agoraWhiteboards; }
    bool memberMultiSelectMode() const { return m_view.memberMultiSelectMode; }
    const QSet<QString> &selectedStudentIds() const { return m_view.selectedStudentIds; }
    bool exportingScores() const { return m_view.exportingScores; }

    // --- Derived values ---
    bool useAgoraWhiteboard() const;
    bool supportsBatchQuestion() const;
    bool pendingAgoraBootstrap() const;
    QString whiteboardUnavailableMessage() const;
    ClassroomWhiteboardControllerViewModel whiteboardViewModel() const;
    std::optional<QuestionSnapshot> focusedStudentQuestion() const;
    QList<RoomMemberInfo> memberList() const;
    QList<RoomMemberInfo> studentMembers() const;

    // --- Commands (teacher unless noted); request failures throw ApiException ---
    // An absent id returns to the shared board.
    QCoro::Task<> focusStudent(std::optional<QString> studentClientId);
    // Failures are dropped.
    QCoro::Task<> loadStudentWhiteboardPage(QString studentClientId);
    void toggleStudentSelection(const QString &studentClientId);
    void setMemberMultiSelectMode(bool enabled);
    QCoro::Task<> updateMemberNickname(QString displayName, QString memberClientId);
    // Does nothing in a student's controller.
    QCoro::Task<> setCollaboration(bool enabled);
    QCoro::Task<> displayQuestion(QString itemId);
    QCoro::Task<> assignQuestionToStudent(QString itemId, QString studentClientId);
    // An empty list does nothing at all.
    QCoro::Task<> assignQuestionBatch(QString itemId, QStringList studentClientIds);
    // The students selected for a batch while the member list selects them
    // and the server takes batches; else, from a panel that assigns to the
    // patrolled student (`toFocusedStudent`), that student; else the room.
    QuestionAudience questionAudience(bool toFocusedStudent) const;
    // Sends the question to its audience; nothing when that holds nobody.
    QCoro::Task<QuestionPushed> pushQuestion(QString itemId, bool toFocusedStudent);
    QCoro::Task<> closeQuestion();
    QCoro::Task<StudentScore> submitScore(std::optional<QString> comment, QString itemId, int score,
                                          QString studentClientId);
    QCoro::Task<QList<StudentScore>> refreshRoomScores();
    QCoro::Task<CsvDownloadResult> exportScoresCsv();
    QCoro::Task<> clearStudentWhiteboard(QString studentClientId);
    QCoro::Task<> endRoom();
    // Either role: after the socket gave up, tries again at once.
    void reconnectNow();
    // Student.
    void dismissScoreNotification();
    // Teacher.
    void dismissCollaborationHint();

signals:
    // After every change of state, at once.
    void changed();
    // The parts changed since the last delivery, at most once per turn of the
    // event loop: a listener that shows members only skips an answer board's frame.
    void partsChanged(ClassroomChanges changes);

private:
    // Emits changed() and collects the parts for partsChanged().
    void notify(ClassroomChanges changes);
    void deliverChanges();
    // True when work resumed after an await may still touch the controller.
    static bool isLive(const QPointer<ClassroomSessionController> &self);

    QCoro::Task<> checkProtocolVersion();
    void ensureAgoraSession();
    void onConnectionState(WsConnectionState state);
    QCoro::Task<> restoreFromSnapshot();
    void setFocus(std::optional<QString> studentClientId);

    void onWsMessage(const WsEnvelope &envelope);
    // Stage two: the lesson events. Returns the parts changed.
    ClassroomChanges applyLessonEvent(const WsEnvelope &envelope);
    // What a join changes beyond the lesson state: boards, caches, sessions.
    void applyJoinedToBoards(const RoomJoinedPayload &joined);
    // The teacher's cache of answer boards, or null.
    TeacherAnswerBoards *teacherAnswerBoards() const;

    ClassroomRouteArgs m_routeArgs;
    Timing m_timing;
    std::unique_ptr<ApiClient> m_apiClient;
    // Every room command goes through it, bound to this room and client at construction.
    RoomApi m_roomApi;

    // Declared in the order of creation: destroyed sessions first, the room connection last.
    std::unique_ptr<RoomWsClient> m_wsClient;
    std::unique_ptr<StrokePageBoards> m_strokeBoards;
    std::unique_ptr<AgoraWhiteboardSession> m_agoraSession;
    EventStream<WsEnvelope>::Subscription m_messageSubscription;
    EventStream<WsConnectionState>::Subscription m_stateSubscription;
    QTimer m_restoredBannerTimer;
    ConnectionRetry m_connectionRetry;
    ClassroomChanges m_pendingChanges;
    bool m_deliveryQueued = false;
    bool m_started = false;
    bool m_disposed = false;

    ClassroomState m_state;
    // The screens' own choices, which no room event changes.
    struct ViewChoices
    {
        bool memberMultiSelectMode = false;
        QSet<QString> selectedStudentIds;
        bool exportingScores = false;
    } m_view;
};
