#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// This client's role in a room.
enum class WhiteboardRole { teacher, student };

// The role's text on the wire and in the preferences: "teacher" or "student".
inline QString whiteboardRoleToWire(WhiteboardRole role)
{
    return role == WhiteboardRole::teacher ? QStringLiteral("teacher") : QStringLiteral("student");
}

// Reads a role from its wire text. Only the exact texts count; anything else
// (other letter case included) gives no role.
inline std::optional<WhiteboardRole> whiteboardRoleFromWire(QStringView text)
{
    if (text == u"teacher")
        return WhiteboardRole::teacher;
    if (text == u"student")
        return WhiteboardRole::student;
    return std::nullopt;
}

// Whether this role may draw on the shared lecture board: the teacher always,
// a student only while collaboration is on. (Students always draw on their
// own answer board; this rule is about the shared board.)
constexpr bool canDrawOnBoard(WhiteboardRole role, bool collaborationEnabled)
{
    return role == WhiteboardRole::teacher || collaborationEnabled;
}
