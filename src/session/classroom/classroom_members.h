#pragma once

#include "session/classroom/classroom_events.h"
#include "wire/records/whiteboard_role.h"

#include <QMap>
#include <QString>

struct RoomSnapshot;

// Who is in the room: how many members are online and the names the room
// knows. Changed only by the apply functions below.
struct ClassroomMembers
{
    qint64 memberCount = 1;
    QMap<QString, QString> displayNames; // by client id
};

void apply(ClassroomMembers &members, const RoomJoinedPayload &joined);
void apply(ClassroomMembers &members, const RoomSnapshot &snapshot);
// The names are the teacher's to replace.
void apply(ClassroomMembers &members, const MemberCountChanged &event, WhiteboardRole role);
void apply(ClassroomMembers &members, const MemberRenamed &event);
// Names a student the room has not named yet "学生"; returns whether it was new.
bool addStudentName(ClassroomMembers &members, const QString &studentClientId);
