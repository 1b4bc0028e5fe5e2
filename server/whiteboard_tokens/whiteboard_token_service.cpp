#include "whiteboard_tokens/whiteboard_token_service.h"

#include "rooms/room_service.h"
#include "rooms/secrets.h"
#include "whiteboard_tokens/whiteboard_token_repository.h"
#include "wire/records/protocol_level.h"

#include <algorithm>

namespace server {
namespace {

// 256 random bits in every room token.
constexpr int kRoomTokenBytes = 32;
// Tokens of one member and board that stay valid at the same time.
constexpr int kKeptTokensPerMemberAndBoard = 4;
// A room has one teacher; students are keyed by a hash of their client id.
const QString kTeacherMemberKey = QStringLiteral("teacher");

// The open room with its students, or nothing when it is unknown or not open.
std::optional<RoomView> openRoomView(RoomService &rooms, const QString &roomId)
{
    try {
        return rooms.openRoomView(roomId);
    } catch (const RoomRefusal &) {
        return std::nullopt;
    }
}

// The student of the room with this client id, compared in constant time
// because client ids are credentials.
const MemberRecord *findStudent(const RoomView &view, const QString &clientId)
{
    // An empty id matches nobody, so a caller without an id is never taken for a student.
    if (clientId.isEmpty())
        return nullptr;
    const auto found = std::find_if(view.students.cbegin(), view.students.cend(), [&](const MemberRecord &student) {
        return secrets::equalInConstantTime(student.clientId, clientId);
    });
    // The pointer refers into view.students and is valid only as long as the view is.
    return found == view.students.cend() ? nullptr : &*found;
}

} // namespace

WhiteboardTokenSettings whiteboardTokenSettings(const ServerOptions &options)
{
    WhiteboardTokenSettings settings;
    settings.offered = options.protocolVersion >= protocol_level::capabilitiesAndExport
        && options.whiteboardProvider == WhiteboardProvider::agora;
    return settings;
}

WhiteboardTokenRefusal::WhiteboardTokenRefusal()
    : std::runtime_error("student not found")
{
}

WhiteboardTokenService::WhiteboardTokenService(RoomService &rooms, WhiteboardTokenRepository &tokens,
                                               WhiteboardTokenSettings settings, Clock clock)
    : m_rooms(rooms)
    , m_tokens(tokens)
    , m_settings(std::move(settings))
    , m_clock(std::move(clock))
{
}

IssuedWhiteboardToken WhiteboardTokenService::issue(const WhiteboardTokenRequest &request)
{
    // This calls the room service directly, not the helper above, so a RoomRefusal for the room
    // reaches the caller.
    const RoomView view = m_rooms.openRoomView(request.roomId);
    const BoardAccess access = accessFor(view, request);

    const QString roomToken = secrets::randomHex(kRoomTokenBytes);
    WhiteboardTokenRecord record;
    // The record gets only the hash; the clear token leaves solely through the return value.
    record.tokenHash = secrets::sha256Hex(roomToken);
    record.roomId = view.room.id;
    record.boardUuid = access.boardUuid;
    record.memberKey = access.memberKey;
    record.writable = access.writable;
    record.issuedAt = m_clock();
    // The uid is looked up before the insert so that a returning member keeps it; a first token
    // gets a new one. Pruning comes last so that the new token counts among those kept: with four
    // stored, the insert makes five and the oldest goes.
    m_tokens.transaction([&] {
        record.uid = m_tokens.findUid(record.boardUuid, record.memberKey).value_or(secrets::randomUuid());
        m_tokens.insert(record);
        m_tokens.keepNewest(record.boardUuid, record.memberKey, kKeptTokensPerMemberAndBoard);
    });
    return IssuedWhiteboardToken{m_settings.appIdentifier, record.boardUuid, roomToken, record.uid, record.writable};
}

std::optional<WhiteboardGrant> WhiteboardTokenService::verify(const QString &boardUuid, const QString &uid,
                                                              const QString &roomToken)
{
    const WhiteboardTokenCheck checked = check(boardUuid, uid, roomToken);
    // A closed room and an invalid token both end as no grant here; callers that need the
    // difference use check().
    if (checked.status != WhiteboardTokenCheck::Status::valid)
        return std::nullopt;
    return checked.grant;
}

WhiteboardTokenCheck WhiteboardTokenService::check(const QString &boardUuid, const QString &uid,
                                                   const QString &roomToken)
{
    WhiteboardTokenCheck checked;
    if (!m_settings.offered || roomToken.isEmpty())
        return checked;
    const WhiteboardTokenRecord *matched = nullptr;
    const QList<WhiteboardTokenRecord> tokens = m_tokens.findByUid(boardUuid, uid);
    for (const WhiteboardTokenRecord &token : tokens) {
        if (secrets::matchesHash(roomToken, token.tokenHash))
            matched = &token;
    }
    if (!matched)
        return checked;
    // The room alone: a join needs its state and its lecture board, not its students.
    const std::optional<RoomRecord> room = m_rooms.findOpenRoom(matched->roomId);
    checked.status = room ? WhiteboardTokenCheck::Status::valid : WhiteboardTokenCheck::Status::roomClosed;
    // A student holds tokens of its own answer board and of the lecture board only.
    const bool lectureBoard = room && room->sharedBoardUuid == boardUuid;
    const bool teacher = matched->memberKey == kTeacherMemberKey;
    checked.grant = WhiteboardGrant{matched->roomId, matched->writable, room && lectureBoard == teacher, teacher};
    return checked;
}

void WhiteboardTokenService::collaborationChanged(const QString &roomId, bool enabled)
{
    if (enabled)
        return;
    const std::optional<RoomView> view = openRoomView(m_rooms, roomId);
    if (!view)
        return;
    m_tokens.transaction([&] { m_tokens.removeWriteRight(view->room.sharedBoardUuid, kTeacherMemberKey); });
    // Copied: a listener may add or remove listeners.
    const std::map<int, WriteRightRevokedListener> listeners = m_writeRevokedListeners;
    for (const auto &[id, listener] : listeners)
        listener(view->room.sharedBoardUuid);
}

int WhiteboardTokenService::addWriteRightRevokedListener(WriteRightRevokedListener listener)
{
    const int id = ++m_nextListenerId;
    m_writeRevokedListeners.emplace(id, std::move(listener));
    return id;
}

void WhiteboardTokenService::removeWriteRightRevokedListener(int listenerId)
{
    m_writeRevokedListeners.erase(listenerId);
}

WhiteboardTokenService::BoardAccess WhiteboardTokenService::accessFor(const RoomView &view,
                                                                      const WhiteboardTokenRequest &request) const
{
    const bool teacher = isTeacher(view.room.id, request.clientId);
    const MemberRecord *caller = teacher ? nullptr : findStudent(view, request.clientId);
    if (!teacher && !caller)
        throw RoomRefusal(RoomRefusal::Reason::notMember);
    // The same client id always hashes to the same key, which is how a student's earlier uid and
    // tokens are found again.
    const QString memberKey = teacher ? kTeacherMemberKey : secrets::sha256Hex(caller->clientId);

    if (request.scope == AgoraWhiteboardScope::shared)
        return BoardAccess{view.room.sharedBoardUuid, memberKey, teacher || view.room.collaborationEnabled};

    // A student may have its own answer board only; naming another one is
    // refused alike whether that student exists or not.
    const MemberRecord *owner = findStudent(view, request.studentClientId);
    // Both pointers refer into the same student list, so equal pointers mean the same student. The
    // caller is not null for a student, so an unknown owner differs too and is refused here.
    if (!teacher && owner != caller)
        throw RoomRefusal(RoomRefusal::Reason::notMember);
    // Only the teacher gets this far without an owner.
    if (!owner)
        throw WhiteboardTokenRefusal();
    return BoardAccess{owner->answerBoardUuid, memberKey, true};
}

bool WhiteboardTokenService::isTeacher(const QString &roomId, const QString &clientId) const
{
    try {
        // checkTeacher() reports by throwing; any RoomRefusal counts as not being the teacher.
        m_rooms.checkTeacher(roomId, clientId);
        return true;
    } catch (const RoomRefusal &) {
        return false;
    }
}

} // namespace server
