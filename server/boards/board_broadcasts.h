#pragma once

#include "rooms/board_page.h"

#include <QString>

namespace server {

// The room channel events of the teacher's REST commands on the stroke-page
// boards. The channel's board messages send them; the boards only name them,
// as the channel is built on the boards.
class BoardBroadcasts
{
public:
    virtual ~BoardBroadcasts() = default;

    // Sends an accepted change of a student's answer page to that student and the teacher.
    virtual void broadcastAnswerPage(const QString &roomId, const QString &studentClientId, const QString &type,
                                     const BoardPage &page) const = 0;

    virtual void broadcastCollaboration(const QString &roomId, bool enabled) const = 0;
};

} // namespace server
