#pragma once

namespace server::close_codes {

// Application close codes (4000-4999) with which the room channel ends a
// connection; the reason text repeats them in words and never names the room.
inline constexpr int badRequest = 4400; // the query lacks a usable client id or role
inline constexpr int notMember = 4403; // path, client id and role do not match one member
inline constexpr int roomNotFound = 4404; // unknown, ended or expired room
inline constexpr int tooSlow = 4408; // the member's outgoing backlog passed its limit; rejoining recovers
inline constexpr int replaced = 4409; // a newer connection of the same member took over

} // namespace server::close_codes
