#pragma once

#include "core/network/ws_connection_state.h"

enum class ConnectionBannerState { hidden, reconnecting, restored };

// The room socket's state and the banner shown for it. Changed only by the
// apply functions below.
struct ClassroomConnection
{
    WsConnectionState state = WsConnectionState::disconnected;
    ConnectionBannerState banner = ConnectionBannerState::hidden;
};

// "reconnecting" shows its banner; connecting again turns it into "restored".
// A failed connection keeps the banner as it is.
void apply(ClassroomConnection &connection, WsConnectionState state);
// The "restored" banner's time is up.
void expireRestoredBanner(ClassroomConnection &connection);
