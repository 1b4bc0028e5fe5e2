#pragma once

#include "wire/records/whiteboard_role.h"

#include <QString>

#include <optional>

namespace server {

enum class RoomStatus { open, ended };

QString roomStatusText(RoomStatus status);
std::optional<RoomStatus> roomStatusFromText(const QString &text);

// A room as stored. Times are milliseconds since the Unix epoch (UTC).
struct RoomRecord
{
    QString id;
    QString code;
    RoomStatus status = RoomStatus::open;
    // SHA-256 of the secret part of the teacher's WebSocket path.
    QString teacherKeyHash;
    // SHA-256 of the teacher's client id, bound by the first teacher connection.
    std::optional<QString> teacherClientIdHash;
    // The interactive whiteboard room of the lecture board.
    QString sharedBoardUuid;
    bool collaborationEnabled = false;
    int currentPageIndex = 0;
    std::optional<QString> focusedStudentClientId;
    // Set once the teacher renames itself; until then the teacher has no name.
    std::optional<QString> teacherDisplayName;
    qint64 createdAt = 0;
    qint64 lastActiveAt = 0;
    std::optional<qint64> endedAt;
    // Keyed hash of the address that created the room, kept while it is open
    // to count the open rooms of each address.
    std::optional<QString> creatorAddressHash;
};

// A member holding a seat in a room.
struct MemberRecord
{
    QString clientId;
    QString roomId;
    WhiteboardRole role = WhiteboardRole::student;
    QString displayName;
    // SHA-256 of the secret part of the member's WebSocket path.
    QString keyHash;
    // The interactive whiteboard room of the student's answer board.
    QString answerBoardUuid;
    qint64 joinedAt = 0;
    // When the student first opened its room channel; until then its seat is only reserved.
    std::optional<qint64> connectedAt;
};

} // namespace server

namespace server {

// Pages of every whiteboard, indices 0 to kMaxWhiteboardPages - 1.
inline constexpr int kMaxWhiteboardPages = 10;

} // namespace server
