/*
 * Decides which room members an event reaches: a factory fixes the kind of audience and, for the
 * two student kinds, a client id, and includes() tests a member's role and id against them.
 */
#include "channel/audience.h"

namespace server {

Audience::Audience(Kind kind, QString studentClientId)
    : m_kind(kind)
    , m_studentClientId(std::move(studentClientId))
{
}

Audience Audience::everyone()
{
    return Audience(Kind::everyone, QString());
}

Audience Audience::teacher()
{
    return Audience(Kind::teacher, QString());
}

Audience Audience::student(QString studentClientId)
{
    return Audience(Kind::student, std::move(studentClientId));
}

Audience Audience::studentAndTeacher(QString studentClientId)
{
    return Audience(Kind::studentAndTeacher, std::move(studentClientId));
}

bool Audience::includes(const ChannelMember &member) const
{
    const bool isTeacher = member.role == WhiteboardRole::teacher;
    // Role first: a teacher whose id happens to equal a student's is still not that student.
    const bool isTheStudent = !isTeacher && member.clientId == m_studentClientId;
    // The everyone and teacher kinds hold an empty id, so isTheStudent is consulted only for the
    // two kinds that were given one.
    switch (m_kind) {
    case Kind::everyone:
        return true;
    case Kind::teacher:
        return isTeacher;
    case Kind::student:
        return isTheStudent;
    case Kind::studentAndTeacher:
        return isTeacher || isTheStudent;
    }
    return false;
}

} // namespace server
