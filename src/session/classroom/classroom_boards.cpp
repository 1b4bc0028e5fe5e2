/*
 * Keeps the room's board state and passes it to two kinds of boards: the stroke pages made by
 * attach, and the token session that applyLevel makes once the lesson offers the interactive
 * board. Joins, snapshots and collaboration events update the fields here and then go on to
 * whichever boards exist. The accessors return null or an empty list while their board is absent,
 * so callers have to test the result. The commands await the room's REST API and check that the
 * slice is still live before they touch it again.
 */
#include "session/classroom/classroom_boards.h"

#include "core/detached_task.h"
#include "session/classroom/classroom_lesson.h"
#include "session/classroom/room_api.h"
#include "session/classroom/room_joined_payload.h"
#include "session/classroom/stroke_page_boards.h"
#include "session/whiteboard/agora_whiteboard_session.h"
#include "wire/records/protocol_level.h"
#include "wire/records/room_records.h"

namespace {

constexpr qint64 kCollaborationHintThreshold = 5;

} // namespace

BoardsSlice::BoardsSlice(ClassroomSliceContext context, const LessonSlice &lesson, ApiClient &apiClient, QString roomId)
    : ClassroomSlice(std::move(context), ClassroomChange::boards)
    , m_lesson(lesson)
    , m_apiClient(apiClient)
    , m_roomId(std::move(roomId))
{
}

BoardsSlice::~BoardsSlice() = default;

void BoardsSlice::attach(RoomWsClient &wsClient)
{
    m_strokeBoards = std::make_unique<StrokePageBoards>(role(), clientId(), wsClient,
                                                        [this](ClassroomChanges changes) { notify(changes); });
}

bool BoardsSlice::useAgoraWhiteboard() const
{
    return m_lesson.offers(protocol_level::capabilitiesAndExport, capability::agoraWhiteboard);
}

// Waiting is reported only while the socket is open, the board is not offered yet and the server
// is not known to be outdated. An outdated server gets the upgrade message instead of an endless
// wait.
bool BoardsSlice::pendingAgoraBootstrap() const
{
    if (!m_socketOpen || useAgoraWhiteboard())
        return false;
    return !m_lesson.serverOutdated();
}

QString BoardsSlice::whiteboardUnavailableMessage() const
{
    if (!m_lesson.serverOutdated() && pendingAgoraBootstrap())
        return QStringLiteral("正在等待房间白板配置…");
    return QStringLiteral("请升级服务端至 v0.0.3 以使用声网互动白板");
}

ClassroomWhiteboardControllerViewModel BoardsSlice::whiteboardViewModel() const
{
    return {useAgoraWhiteboard(), pendingAgoraBootstrap(), m_agoraSession.get(), whiteboardUnavailableMessage()};
}

NetworkWhiteboardSyncPort *BoardsSlice::syncPort() const
{
    return m_strokeBoards ? &m_strokeBoards->syncPort() : nullptr;
}

WhiteboardSession *BoardsSlice::whiteboardSession() const
{
    return m_strokeBoards ? &m_strokeBoards->whiteboardSession() : nullptr;
}

StudentAnswerWhiteboardSyncPort *BoardsSlice::answerSyncPort() const
{
    StudentAnswerBoard *board = m_strokeBoards ? m_strokeBoards->studentAnswerBoard() : nullptr;
    return board ? &board->port() : nullptr;
}

StudentAnswerWhiteboardSession *BoardsSlice::answerSession() const
{
    StudentAnswerBoard *board = m_strokeBoards ? m_strokeBoards->studentAnswerBoard() : nullptr;
    return board ? &board->session() : nullptr;
}

const TeacherStudentAnswerCache *BoardsSlice::answerCache() const
{
    TeacherAnswerBoards *boards = m_strokeBoards ? m_strokeBoards->teacherAnswerBoards() : nullptr;
    return boards ? &boards->cache() : nullptr;
}

QStringList BoardsSlice::knownStudentIds() const
{
    return m_strokeBoards ? m_strokeBoards->knownStudentIds() : QStringList();
}

void BoardsSlice::apply(const RoomJoinedPayload &joined)
{
    // A join without a summary keeps the one already held.
    if (joined.agoraWhiteboards)
        m_agoraWhiteboards = *joined.agoraWhiteboards;
    m_collaborationEnabled = joined.collaborationEnabled;
    m_maxWhiteboardPages = joined.maxWhiteboardPages;
    // Has to follow the assignment above, because it hands m_agoraWhiteboards to the session. It
    // also reads the level and capabilities from m_lesson, so the lesson slice must have applied
    // the same join first.
    applyLevel();
    if (m_strokeBoards)
        m_strokeBoards->applyJoined(joined, !useAgoraWhiteboard());
}

void BoardsSlice::apply(const RoomSnapshot &snapshot)
{
    m_maxWhiteboardPages = snapshot.maxPages;
    setCollaborationEnabled(snapshot.collaborationEnabled);
    if (m_strokeBoards)
        m_strokeBoards->applySnapshotFallback(snapshot);
}

void BoardsSlice::apply(const CollaborationChanged &event)
{
    setCollaborationEnabled(event.enabled);
    // Started detached so that handling the event does not wait for the request; without a session
    // there is no token to renew.
    if (useAgoraWhiteboard() && m_agoraSession)
        startDetached(m_agoraSession->refreshToken(AgoraWhiteboardScope::shared));
}

bool BoardsSlice::applyMemberCountChange(qint64 previous, qint64 current)
{
    // Only crossing the threshold counts: going from 5 to 6 members sets the hint, from 6 to 7
    // does not, so a dismissed hint stays away until the room shrinks to 5 and grows again.
    if (!isTeacher() || !m_collaborationEnabled || previous > kCollaborationHintThreshold
        || current <= kCollaborationHintThreshold)
        return false;
    m_collaborationHint = QStringLiteral("在线人数已超过 5 人，协作书写仍保持开启");
    return true;
}

// May be called repeatedly: the session is made once, and later calls only give it the current
// summary. If the board is no longer offered, an existing session is left as it is.
void BoardsSlice::applyLevel()
{
    if (!useAgoraWhiteboard())
        return;
    if (!m_agoraSession)
        m_agoraSession = std::make_unique<AgoraWhiteboardSession>(m_apiClient, clientId(), m_roomId);
    m_agoraSession->applySummary(m_agoraWhiteboards);
}

bool BoardsSlice::setSocketOpen(bool open)
{
    // Compared before and after, since the waiting state depends on m_socketOpen. With the
    // interactive board already offered, both are false and opening the socket reports no change.
    const bool pending = pendingAgoraBootstrap();
    m_socketOpen = open;
    return pending != pendingAgoraBootstrap();
}

std::optional<QString> BoardsSlice::takeAnswerMessage(const WsEnvelope &envelope)
{
    TeacherAnswerBoards *boards = m_strokeBoards ? m_strokeBoards->teacherAnswerBoards() : nullptr;
    return boards ? boards->take(envelope) : std::nullopt;
}

// Sends no notice itself: the setCollaboration command notifies afterwards, while the apply
// functions leave that to their caller.
void BoardsSlice::setCollaborationEnabled(bool enabled)
{
    m_collaborationEnabled = enabled;
    if (m_strokeBoards)
        m_strokeBoards->setCollaborationEnabled(enabled);
}

QCoro::Task<> BoardsSlice::setCollaboration(bool enabled)
{
    if (!isTeacher())
        co_return;
    // The slice may be destroyed while the request runs, so the guard is taken before the co_await
    // and tested before any member is used again.
    const QPointer<BoardsSlice> self(this);
    const bool answered = co_await roomApi().setCollaboration(enabled);
    if (!isLive(self))
        co_return;
    // Stores the state the server answered with, which need not be the one requested.
    setCollaborationEnabled(answered);
    notify(ClassroomChange::boards);
}

QCoro::Task<> BoardsSlice::loadStudentWhiteboardPage(QString studentClientId)
{
    // Without the teacher's cache there is neither a current page number to ask for nor a place
    // for the result, so no request is sent.
    if (!m_strokeBoards || !m_strokeBoards->teacherAnswerBoards())
        co_return;
    const QPointer<BoardsSlice> self(this);
    try {
        const qint64 page = m_strokeBoards->teacherAnswerBoards()->cache().currentPageFor(studentClientId);
        const StudentWhiteboardPageSnapshot snapshot = co_await roomApi().studentWhiteboardPage(studentClientId,
                                                                                                int(page));
        if (!isLive(self))
            co_return;
        notify(applyAnswerPages({snapshot}));
    } catch (...) {
        // A page that cannot be loaded now arrives with the student's next change.
    }
}

// The id is taken by value so that the coroutine keeps it across the co_await. Unlike the load
// above, a failed request reaches the caller, and the request is sent even without the teacher's
// cache; only the local update is then skipped.
QCoro::Task<> BoardsSlice::clearStudentWhiteboard(QString studentClientId)
{
    const QPointer<BoardsSlice> self(this);
    const QList<StudentWhiteboardPageSnapshot> cleared = co_await roomApi().clearStudentWhiteboard(studentClientId);
    if (!isLive(self) || !m_strokeBoards || !m_strokeBoards->teacherAnswerBoards())
        co_return;
    notify(applyAnswerPages(cleared));
}

// The member list counts the students the cache has seen, so a page that
// brings a new one moves the members too.
ClassroomChanges BoardsSlice::applyAnswerPages(const QList<StudentWhiteboardPageSnapshot> &pages)
{
    // Callers must have checked that both pointers are set, after their last co_await.
    TeacherAnswerBoards &boards = *m_strokeBoards->teacherAnswerBoards();
    // Counted before the pages go in: with 3 students known, a page from a fourth makes 4 and adds
    // the members flag, while a page from a known student reports answers alone.
    const qsizetype known = boards.cache().knownStudentIds().size();
    for (const StudentWhiteboardPageSnapshot &page : pages)
        boards.applyPage(page);
    if (boards.cache().knownStudentIds().size() != known)
        return ClassroomChange::answers | ClassroomChange::members;
    return ClassroomChange::answers;
}

void BoardsSlice::dismissCollaborationHint()
{
    m_collaborationHint.reset();
    notify(ClassroomChange::boards);
}

// The boards are disposed but not reset, so the accessors still return them until the slice is
// destroyed.
void BoardsSlice::dispose()
{
    ClassroomSlice::dispose();
    if (m_strokeBoards)
        m_strokeBoards->dispose();
    if (m_agoraSession)
        m_agoraSession->dispose();
}
