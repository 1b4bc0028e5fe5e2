/*
 * Derives the banner from the previous banner as well as the new state, so a first connection
 * shows none.
 */
#include "session/classroom/classroom_connection.h"

void apply(ClassroomConnection &connection, WsConnectionState state)
{
    connection.state = state;
    if (state == WsConnectionState::reconnecting)
        connection.banner = ConnectionBannerState::reconnecting;
    else if (state == WsConnectionState::failed)
        connection.banner = ConnectionBannerState::failed;
    else if (state == WsConnectionState::connected && connection.banner == ConnectionBannerState::reconnecting)
        connection.banner = ConnectionBannerState::restored;
}

// Acts only on a restored banner, so an expiry that comes after a new drop leaves the reconnecting
// banner up.
void expireRestoredBanner(ClassroomConnection &connection)
{
    if (connection.banner == ConnectionBannerState::restored)
        connection.banner = ConnectionBannerState::hidden;
}
