/*
 * Keeps the member count and the names by client id up to date from joins, snapshots and events.
 * Count and names arrive independently, and an absent one leaves the held value as it is.
 */
#include "session/classroom/classroom_members.h"

#include "wire/records/room_records.h"

void apply(ClassroomMembers &members, const RoomJoinedPayload &joined)
{
    if (joined.memberCount)
        members.memberCount = *joined.memberCount;
    if (joined.memberDisplayNames)
        members.displayNames = *joined.memberDisplayNames;
}

void apply(ClassroomMembers &members, const RoomSnapshot &snapshot)
{
    members.memberCount = snapshot.memberCount;
}

void apply(ClassroomMembers &members, const MemberCountChanged &event, WhiteboardRole role)
{
    if (event.memberCount)
        members.memberCount = *event.memberCount;
    // The received map replaces the held one as a whole, so names missing from it are dropped.
    if (role == WhiteboardRole::teacher && event.memberDisplayNames)
        members.displayNames = *event.memberDisplayNames;
}

void apply(ClassroomMembers &members, const MemberRenamed &event)
{
    // Adds an unknown id as well as overwriting a known one.
    members.displayNames.insert(event.clientId, event.displayName);
}

bool addStudentName(ClassroomMembers &members, const QString &studentClientId)
{
    if (members.displayNames.contains(studentClientId))
        return false;
    members.displayNames.insert(studentClientId, QStringLiteral("学生"));
    return true;
}
