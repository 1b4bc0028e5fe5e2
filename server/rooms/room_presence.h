#pragma once

#include <QString>

namespace server {

// Who is in a room right now. A member counts as online while its room
// channel is open; the count is the member count every payload reports.
class RoomPresence
{
public:
    virtual ~RoomPresence() = default;
    virtual int onlineCount(const QString &roomId) const = 0;
};

} // namespace server
