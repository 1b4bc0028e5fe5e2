/*
 * Keeps the current connection of each member by room and writes events into frames for the
 * connections an audience includes. attach and detach maintain the map, and every send to a room
 * goes through sendEach, which reads it by way of connectionsOf. The map holds plain pointers and
 * deletes none, so a connection has to be detached before it is destroyed.
 */
#include "channel/room_broadcaster.h"

#include "channel/channel_connection.h"

#include <algorithm>
#include <vector>

namespace server {

RoomBroadcaster::RoomBroadcaster(Clock clock)
    : m_clock(std::move(clock))
{
}

ChannelConnection *RoomBroadcaster::attach(ChannelConnection *connection)
{
    const ChannelMember &member = connection->member();
    RoomConnections &room = m_rooms[member.roomId];
    // The index operators create a missing room or student entry with a null pointer, so a first
    // connection yields nullptr as the replaced one. The slot stays valid because nothing is
    // inserted before it is written.
    ChannelConnection **slot = member.role == WhiteboardRole::teacher ? &room.teacher : &room.students[member.clientId];
    ChannelConnection *replaced = *slot;
    *slot = connection;
    return replaced;
}

bool RoomBroadcaster::detach(ChannelConnection *connection)
{
    const ChannelMember &member = connection->member();
    const auto room = m_rooms.find(member.roomId);
    if (room == m_rooms.end())
        return false;
    // Compared by pointer, not by client id: when a member has reconnected, its old connection
    // closing late must not remove the new one.
    bool wasCurrent = false;
    if (member.role == WhiteboardRole::teacher) {
        wasCurrent = room->teacher == connection;
        if (wasCurrent)
            room->teacher = nullptr;
    } else {
        const auto student = room->students.constFind(member.clientId);
        wasCurrent = student != room->students.cend() && *student == connection;
        if (wasCurrent)
            room->students.erase(student);
    }
    // A room's entry goes with its last connection, so the map holds no empty rooms.
    if (!room->teacher && room->students.isEmpty())
        m_rooms.erase(room);
    return wasCurrent;
}

QList<ChannelConnection *> RoomBroadcaster::detachRoom(const QString &roomId)
{
    // Copied out first, since removing the entry destroys the pointers it holds.
    QList<ChannelConnection *> connections = connectionsOf(roomId);
    m_rooms.remove(roomId);
    return connections;
}

int RoomBroadcaster::onlineCount(const QString &roomId) const
{
    const auto room = m_rooms.constFind(roomId);
    if (room == m_rooms.cend())
        return 0;
    return (room->teacher ? 1 : 0) + int(room->students.size());
}

void RoomBroadcaster::sendTo(ChannelConnection &connection, const ServerEvent &event) const
{
    connection.sendFrame(eventFrame(event, m_clock()), event.replaceKey);
}

void RoomBroadcaster::send(const QString &roomId, const Audience &audience, const ServerEvent &event) const
{
    sendEach(roomId, audience, [&event](const ChannelMember &) { return event; });
}

void RoomBroadcaster::sendEach(const QString &roomId, const Audience &audience, const EventForMember &eventFor) const
{
    struct Written
    {
        ServerEvent event; // held, so that its payload's bytes cannot be freed and reused meanwhile
        QByteArray frame;
    };
    // Read once, so all receivers of the event get the same time stamp.
    const qint64 ts = m_clock();
    std::vector<Written> written; // few: one per distinct form of the event
    for (ChannelConnection *connection : connectionsOf(roomId)) {
        if (!audience.includes(connection->member()))
            continue;
        ServerEvent event = eventFor(connection->member());
        // Compares the payload's buffer, not its text: equal bytes in two separate arrays count as
        // two forms and are written twice. Callers that want one frame return copies of one
        // QByteArray.
        auto same = std::find_if(written.cbegin(), written.cend(), [&](const Written &earlier) {
            return earlier.event.payloadJson.isSharedWith(event.payloadJson) && earlier.event.type == event.type
                && earlier.event.replaceKey == event.replaceKey;
        });
        if (same == written.cend()) {
            QByteArray frame = eventFrame(event, ts);
            written.push_back(Written{std::move(event), std::move(frame)});
            // Taken anew because push_back may have moved the vector's elements.
            same = std::prev(written.cend());
        }
        connection->sendFrame(same->frame, same->event.replaceKey);
    }
}

QList<ChannelConnection *> RoomBroadcaster::connectionsOf(const QString &roomId) const
{
    QList<ChannelConnection *> connections;
    const auto room = m_rooms.constFind(roomId);
    if (room == m_rooms.cend())
        return connections;
    if (room->teacher)
        connections.append(room->teacher);
    for (ChannelConnection *student : room->students)
        connections.append(student);
    return connections;
}

} // namespace server
