/*
 * Records each published event as the latest before handing it to the stream.
 */
#include "core/whiteboard/whiteboard_sync_bus.h"

WhiteboardSyncBus &WhiteboardSyncBus::instance()
{
    static WhiteboardSyncBus bus;
    return bus;
}

void WhiteboardSyncBus::publish(WhiteboardSyncEvent event)
{
    // Copied first, because the next line moves the event away.
    m_latestEvent = event;
    m_events.add(std::move(event));
}
