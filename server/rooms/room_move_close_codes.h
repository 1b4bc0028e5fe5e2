#pragma once

namespace server::room_move_close_codes {

// The close codes of a room moving between server processes (the room
// channel and the board sockets), answered by reconnecting with the
// usual back-off. They carry the numbers of the standard's "service restart"
// (1012) and "try again later" (1013) in the application range: Qt's
// WebSocket (6.4) takes any code from 1012 to 2999 for a protocol error and
// drops the reason.
inline constexpr int serviceRestart = 4012; // this process gave the room up; another one serves it
inline constexpr int tryAgainLater = 4013; // no process can serve the room right now

} // namespace server::room_move_close_codes
