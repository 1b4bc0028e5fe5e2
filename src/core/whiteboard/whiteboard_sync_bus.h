#pragma once

#include "core/whiteboard/whiteboard_sync_port.h"

// The in-process sync port: every published event is stored as the latest
// one and looped back to every listener, the publisher included.
class WhiteboardSyncBus final : public WhiteboardSyncPort
{
public:
    // The process-wide bus, made on first use and never closed. Sessions made
    // without a port use it.
    static WhiteboardSyncBus &instance();

    // Separate buses are for tests; the program uses instance().
    WhiteboardSyncBus() = default;
    WhiteboardSyncBus(const WhiteboardSyncBus &) = delete;
    WhiteboardSyncBus &operator=(const WhiteboardSyncBus &) = delete;

    EventStream<WhiteboardSyncEvent> &events() override { return m_events; }
    std::optional<WhiteboardSyncEvent> latestEvent() const override { return m_latestEvent; }
    // Stores the event as the latest at once, then queues its delivery.
    void publish(WhiteboardSyncEvent event) override;

private:
    EventStream<WhiteboardSyncEvent> m_events;
    std::optional<WhiteboardSyncEvent> m_latestEvent;
};
