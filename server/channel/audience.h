#pragma once

#include "rooms/room_service.h"

#include <QString>

namespace server {

// The members of a room that receive one event.
class Audience
{
public:
    static Audience everyone();
    static Audience teacher();
    static Audience student(QString studentClientId);
    static Audience studentAndTeacher(QString studentClientId);

    bool includes(const ChannelMember &member) const;

private:
    enum class Kind { everyone, teacher, student, studentAndTeacher };

    Audience(Kind kind, QString studentClientId);

    Kind m_kind;
    QString m_studentClientId;
};

} // namespace server
