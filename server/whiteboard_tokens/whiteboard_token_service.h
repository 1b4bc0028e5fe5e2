#pragma once

#include "options/server_options.h"
#include "time/clock.h"
#include "wire/records/agora_whiteboard_scope.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace server {

class RoomService;
class WhiteboardTokenRepository;
struct RoomView;

struct WhiteboardTokenSettings
{
    // Whether this server offers the interactive whiteboard at all.
    bool offered = true;
    // Names this deployment to the whiteboard room component; not a secret.
    QString appIdentifier = QStringLiteral("sorvaly-whiteboard");
};

// Offered at protocol level 3 and later with the interactive-whiteboard provider.
WhiteboardTokenSettings whiteboardTokenSettings(const ServerOptions &options);

// A token request the access rules refuse.
// The teacher asks for the answer board of a student who is not in the room.
// (An unknown or ended room and a caller without access are refused with
// RoomRefusal: roomNotFound and notMember.)
class WhiteboardTokenRefusal : public std::runtime_error
{
public:
    WhiteboardTokenRefusal();
};

struct WhiteboardTokenRequest
{
    QString roomId;
    // The caller's identity ("X-Client-Id").
    QString clientId;
    AgoraWhiteboardScope scope = AgoraWhiteboardScope::shared;
    // The student whose answer board is asked for; unused for the shared board.
    QString studentClientId;
};

// What the caller receives: the only moment the room token exists in the clear.
struct IssuedWhiteboardToken
{
    QString appIdentifier;
    QString boardUuid;
    QString roomToken;
    QString uid;
    bool writable = false;
};

// What a verified token allows its holder.
struct WhiteboardGrant
{
    QString roomId;
    bool writable = false;
    // The board's presenter, whose view the others follow: the teacher on the
    // lecture board, the student on its own answer board. Never changes for a token.
    bool presenter = false;
    // Issued to the room's teacher, whose right no collaboration switch takes.
    bool teacher = false;
};

// What a presented token is worth. A token that matches but whose room is no
// longer open says so (roomClosed), so that its holder learns the lesson ended;
// anyone else learns nothing (invalid).
struct WhiteboardTokenCheck
{
    enum class Status { valid, invalid, roomClosed };

    Status status = Status::invalid;
    // valid: what the token allows; roomClosed: the room it was issued in.
    WhiteboardGrant grant;
};

// Issues and checks the credentials of interactive-whiteboard rooms.
// Every request issues a fresh random token bound to the member, the board and
// the write right the member has at that moment; only its hash is stored. The
// few newest tokens of a member and board stay valid (so that overlapping
// requests of one client do not void each other), older ones are deleted.
// A member's uid in a board is random, kept with its tokens and reused, so it
// is stable and says nothing about the client id.
// Write rights: the teacher on every board of its room; a student on its own
// answer board, and on the lecture board only while collaboration is on.
class WhiteboardTokenService
{
public:
    // Told, after the change is stored, that the students' tokens of a board lost their write right.
    using WriteRightRevokedListener = std::function<void(const QString &boardUuid)>;

    WhiteboardTokenService(RoomService &rooms, WhiteboardTokenRepository &tokens, WhiteboardTokenSettings settings,
                           Clock clock = systemClock());

    bool isOffered() const { return m_settings.offered; }

    // Throws WhiteboardTokenRefusal when the room is unknown or not open, or the
    // caller may not have this board.
    IssuedWhiteboardToken issue(const WhiteboardTokenRequest &request);

    // The grant of a token presented to join a board, while its room is open;
    // nothing for an unknown, replaced or wrong token, or when the service is
    // not offered. The token's hash is compared in constant time.
    std::optional<WhiteboardGrant> verify(const QString &boardUuid, const QString &uid, const QString &roomToken);
    // The same, telling an invalid token from one whose room has ended.
    WhiteboardTokenCheck check(const QString &boardUuid, const QString &uid, const QString &roomToken);

    // To be called after the room's collaboration switch is stored: switching
    // it off takes the write right from every student token of the lecture
    // board. Switching it on changes no token; new requests get the right.
    void collaborationChanged(const QString &roomId, bool enabled);
    // Adds a listener, told in the order added; the id removes it again.
    int addWriteRightRevokedListener(WriteRightRevokedListener listener);
    void removeWriteRightRevokedListener(int listenerId);

private:
    struct BoardAccess
    {
        QString boardUuid;
        QString memberKey;
        bool writable = false;
    };

    BoardAccess accessFor(const RoomView &view, const WhiteboardTokenRequest &request) const;
    bool isTeacher(const QString &roomId, const QString &clientId) const;

    RoomService &m_rooms;
    WhiteboardTokenRepository &m_tokens;
    WhiteboardTokenSettings m_settings;
    Clock m_clock;
    std::map<int, WriteRightRevokedListener> m_writeRevokedListeners;
    int m_nextListenerId = 0;
};

} // namespace server
