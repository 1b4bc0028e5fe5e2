#pragma once

#include "wire/records/whiteboard_role.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the teacher's member list. Immutable.
struct RoomMemberInfo
{
    QString displayName;
    bool isTeacher = false;
    bool isSelf = false;
    // None for a placeholder row standing for a member not yet known by id.
    std::optional<QString> clientId;
    bool hasScore = false;

    bool operator==(const RoomMemberInfo &) const = default;
};

// The rows of the member list: the teacher first, then every known student in
// client-id order (or, while none is known, one placeholder per other member
// online, at most 99). Empty unless isTeacher.
QList<RoomMemberInfo> buildMemberList(const QStringList &studentIds, const QMap<QString, QString> &displayNames,
                                      bool isTeacher, qint64 memberCount, const QSet<QString> &scoredStudentIds,
                                      const QString &selfClientId, WhiteboardRole role);
