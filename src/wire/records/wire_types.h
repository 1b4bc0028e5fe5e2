#pragma once

#include <QLatin1String>

// The "type" of every room channel message, named once for the client and the
// server. Latin-1 views: they compare with a QString without converting it and
// turn into a QString where a message is built.
namespace wire_types {

// Client to server.
inline constexpr QLatin1String heartbeat{"heartbeat"};

// Server to client.
inline constexpr QLatin1String heartbeatAck{"heartbeat_ack"};
inline constexpr QLatin1String roomJoined{"room_joined"};
inline constexpr QLatin1String roomEnded{"room_ended"};
inline constexpr QLatin1String memberCountChanged{"member_count_changed"};
inline constexpr QLatin1String memberRenamed{"member_renamed"};
inline constexpr QLatin1String focusChanged{"focus_changed"};
inline constexpr QLatin1String questionDisplayed{"question_displayed"};
inline constexpr QLatin1String questionClosed{"question_closed"};
inline constexpr QLatin1String studentQuestionDisplayed{"student_question_displayed"};
inline constexpr QLatin1String studentQuestionClosed{"student_question_closed"};
inline constexpr QLatin1String scoreReceived{"score_received"};
inline constexpr QLatin1String studentScoreUpdated{"student_score_updated"};
inline constexpr QLatin1String wbCollaborationChanged{"wb_collaboration_changed"};
// Why the server refused a message, to its sender alone.
inline constexpr QLatin1String error{"error"};

// Both ways: the lecture board and a student's answer board.
inline constexpr QLatin1String wbSnapshot{"wb_snapshot"};
inline constexpr QLatin1String wbClear{"wb_clear"};
inline constexpr QLatin1String wbPageChange{"wb_page_change"};
inline constexpr QLatin1String studentWbSnapshot{"student_wb_snapshot"};
inline constexpr QLatin1String studentWbClear{"student_wb_clear"};
inline constexpr QLatin1String studentWbPageChange{"student_wb_page_change"};

} // namespace wire_types
