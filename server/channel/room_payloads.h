#pragma once

#include "lessons/lesson_records.h"
#include "options/server_options.h"
#include "rooms/room_service.h"

#include <QByteArray>

namespace server {

// What the server offers its clients: the protocol level and the interactive whiteboard.
struct ProtocolLevel
{
    int version = protocol_level::current;
    WhiteboardProvider whiteboardProvider = WhiteboardProvider::agora;
};

// The boards as one member sees them: the lecture pages with authors aliased
// for it, and a student's own answer pages (none for the teacher).
struct BoardsForMember
{
    QList<BoardPage> lecturePages;
    QList<BoardPage> ownAnswerPages;
};

// The "room_joined" payload for the member: every key of its role. A student
// sees only its own entries: its own name, answer board, assigned question
// and scores. The teacher sees every student's, and its own name once it has one.
QByteArray roomJoinedPayload(const RoomView &view, const BoardsForMember &boards, const LessonState &lesson,
                             const ChannelMember &member, int memberCount, const ProtocolLevel &level);

// The "member_count_changed" payload for the receiver; the display names are
// only in the teacher's copy.
QByteArray memberCountChangedPayload(const RoomView &view, int memberCount, const ChannelMember &receiver);

} // namespace server
