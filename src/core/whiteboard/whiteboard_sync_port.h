#pragma once

#include "core/network/event_stream.h"
#include "wire/strokes/stroke_record.h"

#include <QtGlobal>

#include <optional>
#include <variant>

// The complete content of page `pageIndex` at `revision`.
struct WhiteboardSnapshotEvent
{
    qint64 revision = 0;
    StrokeList strokes;
    qint64 pageIndex = 0;
};

// Page `pageIndex` was cleared at `revision`.
struct WhiteboardClearEvent
{
    qint64 revision = 0;
    qint64 pageIndex = 0;
};

// The current page became `pageIndex`; `revision` and `strokes` are the last
// known state of that page (0 and empty when nothing is known).
struct WhiteboardPageChangeEvent
{
    qint64 pageIndex = 0;
    qint64 revision = 0;
    StrokeList strokes;
};

// Events are immutable values; their stroke lists are shared, never copied.
using WhiteboardSyncEvent = std::variant<WhiteboardSnapshotEvent, WhiteboardClearEvent, WhiteboardPageChangeEvent>;

// How whiteboard page state travels, as seen by a session: it publishes its
// local page state and listens to remote page state.
class WhiteboardSyncPort
{
public:
    virtual ~WhiteboardSyncPort() = default;

    // Remote (and, on the local bus, echoed) events, delivered asynchronously
    // in publication order to the listeners subscribed when each was put in.
    virtual EventStream<WhiteboardSyncEvent> &events() = 0;
    // The last event put into the stream, so a late listener can replay it once.
    virtual std::optional<WhiteboardSyncEvent> latestEvent() const = 0;
    // Hands a locally produced event to the transport.
    virtual void publish(WhiteboardSyncEvent event) = 0;
};
