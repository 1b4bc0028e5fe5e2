#pragma once

#include "channel/audience.h"
#include "channel/server_event.h"
#include "rooms/room_presence.h"
#include "time/clock.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace server {

class ChannelConnection;

// The open channels of every room, one per member (the teacher and each
// student), and the sending of events to an audience of a room. A member's
// newest connection replaces its older one. Online members are those with an
// open channel.
class RoomBroadcaster : public RoomPresence
{
public:
    using EventForMember = std::function<ServerEvent(const ChannelMember &receiver)>;

    explicit RoomBroadcaster(Clock clock = systemClock());

    // Makes the connection its member's current one. Returns the connection it
    // replaces, which the caller closes, or nullptr.
    ChannelConnection *attach(ChannelConnection *connection);
    // Forgets the connection unless a newer one replaced it meanwhile; returns
    // whether it was its member's current connection.
    bool detach(ChannelConnection *connection);
    // Forgets every connection of the room and returns them.
    QList<ChannelConnection *> detachRoom(const QString &roomId);

    int onlineCount(const QString &roomId) const override;

    // Each event's frame is written once and shared by its receivers' backlogs.
    void sendTo(ChannelConnection &connection, const ServerEvent &event) const;
    void send(const QString &roomId, const Audience &audience, const ServerEvent &event) const;
    // Sends each receiver its own form of an event (for example with keys only the teacher may see).
    // Receivers given the same payload (one shared QByteArray) share one frame.
    void sendEach(const QString &roomId, const Audience &audience, const EventForMember &eventFor) const;

private:
    struct RoomConnections
    {
        ChannelConnection *teacher = nullptr;
        QHash<QString, ChannelConnection *> students; // by client id
    };

    // The room's current connections, teacher first.
    QList<ChannelConnection *> connectionsOf(const QString &roomId) const;

    QHash<QString, RoomConnections> m_rooms; // by room id
    Clock m_clock;
};

} // namespace server
