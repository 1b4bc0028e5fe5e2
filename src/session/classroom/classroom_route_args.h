#pragma once

#include "wire/records/whiteboard_role.h"

#include <QString>

#include <optional>

// What a classroom page is opened with: created by the home page after a room
// was created or joined, and attached to the classroom route. Immutable.
class ClassroomRouteArgs
{
public:
    ClassroomRouteArgs(QString roomId, QString roomCode, QString wsUrl, WhiteboardRole role, QString clientId,
                       std::optional<int> memberCount)
        : m_roomId(std::move(roomId))
        , m_roomCode(std::move(roomCode))
        , m_wsUrl(std::move(wsUrl))
        , m_role(role)
        , m_clientId(std::move(clientId))
        , m_memberCount(memberCount)
    {
    }

    // The server's room id, used in every REST path.
    const QString &roomId() const { return m_roomId; }
    // The six-digit code shown to users.
    const QString &roomCode() const { return m_roomCode; }
    // Absolute WebSocket URL of the room.
    const QString &wsUrl() const { return m_wsUrl; }
    WhiteboardRole role() const { return m_role; }
    // This client's identity in the room (a credential: never shown).
    const QString &clientId() const { return m_clientId; }
    // Member count reported by a join; absent for the teacher.
    std::optional<int> memberCount() const { return m_memberCount; }

private:
    QString m_roomId;
    QString m_roomCode;
    QString m_wsUrl;
    WhiteboardRole m_role;
    QString m_clientId;
    std::optional<int> m_memberCount;
};
