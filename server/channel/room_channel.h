#pragma once

#include "channel/board_messages.h"
#include "channel/channel_connection.h"
#include "channel/lesson_events.h"
#include "channel/room_broadcaster.h"
#include "channel/room_payloads.h"
#include "net/socket_threads.h"
#include "options/server_options.h"
#include "time/clock.h"
#include "wire/util/freed_memory_return.h"

#include <QObject>

#include <memory>
#include <variant>

class QUrl;
class QWebSocket;
class WsEnvelope;

namespace server {

class BoardService;
class LessonService;
class RoomService;
class WebSocketDispatcher;

// The room WebSocket at every member's own path
// "/api/v0/rooms/<room id>/ws/<secret>?client_id=…&role=teacher|student".
// A connection whose path, client id and role match a member of an open room
// receives "room_joined" for its role and stays open; any other is closed at
// once with a close code and nothing about the room sent. Joins and leaves of
// channels are announced with "member_count_changed"; the room's end with
// "room_ended", after which every connection of the room is closed.
class RoomChannel : public QObject
{
    Q_OBJECT

public:
    // The members' sockets run in `socketThreads`, which outlive this channel.
    RoomChannel(RoomService &rooms, BoardService &boards, const LessonService &lessons, const ServerOptions &options,
                SocketThreads &socketThreads, Clock clock = systemClock(), QObject *parent = nullptr);
    ~RoomChannel() override;

    // Takes the WebSocket connections on members' paths.
    void registerOn(WebSocketDispatcher &dispatcher);

    const RoomPresence &presence() const { return m_broadcaster; }
    const BoardMessages &boardMessages() const { return m_boardMessages; }
    const LessonEvents &lessonEvents() const { return m_lessonEvents; }

private:
    struct Admission
    {
        ChannelMember member;
        RoomView view;
        BoardsForMember boards;
        LessonState lesson;
    };
    struct Refusal
    {
        int closeCode;
        QString reason;
    };

    void accept(std::unique_ptr<QWebSocket> socket);
    // Checks the identity the connection's URL claims.
    std::variant<Admission, Refusal> admit(const QUrl &url);
    void handleMessage(ChannelConnection *connection, const ChannelMessage &message);
    void handleClosed(ChannelConnection *connection);
    void endRoomChannels(const QString &roomId);
    void announceMemberCount(const RoomView &view);
    // Each socket frees its frame reader's idle buffers, sized for the
    // member's largest frame, in its own thread; the last to finish returns
    // the free heap pages, off the server's thread.
    void returnFreedMemory();

    RoomService &m_rooms;
    int m_roomEndedListener = 0;
    BoardService &m_boards;
    const LessonService &m_lessons;
    ProtocolLevel m_level;
    qint64 m_maxMessageBytes;
    MemberSocketLimits m_connectionLimits;
    SocketThreads &m_socketThreads;
    RoomBroadcaster m_broadcaster;
    BoardMessages m_boardMessages;
    LessonEvents m_lessonEvents{m_broadcaster};
    // Every member's stroke pages pass through here. The pages go back only in
    // a pause: a return blocks its thread for up to 100 ms, which a lesson's
    // traffic would feel; the free pages are reused meanwhile.
    FreedMemoryReturn m_freedMemory{std::chrono::seconds(1), std::nullopt, [this] { returnFreedMemory(); }};
};

} // namespace server
