#pragma once

#include "core/network/ws_connection_state.h"

// `failed`: the socket gave up; the controller tries again later or when asked.
enum class ConnectionBannerState { hidden, reconnecting, restored, failed };

// The room socket's state and the banner shown for it. Changed only by the
// apply functions below.
struct ClassroomConnection
{
    WsConnectionState state = WsConnectionState::disconnected;
    ConnectionBannerState banner = ConnectionBannerState::hidden;
};

// "reconnecting" shows its banner, "failed" says that the socket gave up;
// connecting again after "reconnecting" turns it into "restored".
void apply(ClassroomConnection &connection, WsConnectionState state);
// The "restored" banner's time is up.
void expireRestoredBanner(ClassroomConnection &connection);
