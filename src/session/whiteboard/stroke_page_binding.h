#pragma once

#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"
#include "core/network/event_stream.h"
#include "core/whiteboard/whiteboard_sync_port.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

// The part every stroke-page session shares: one drawing canvas bound to one
// sync port. It owns the canvas and its view transform, keeps the revision of
// every page and skips stale remote events, follows the current page, shows
// remote content on the canvas as one remote replacement, and tells the owner
// when the local user has changed the canvas (commit, undo, redo, clear).
//
// What a page holds and what is published stay with the owner, through the
// handlers below. No widgets.
class StrokePageBinding : public QObject
{
    Q_OBJECT

public:
    using PageIndexCallback = std::function<void(qint64 pageIndex)>;

    enum class LocalChange {
        edited, // a commit, undo or redo changed the history
        cleared, // a clear or an undo left nothing visible where something was
    };

    struct Handlers
    {
        // Takes a page's content from the server (past the stale check; a
        // page change skips it) and returns what the canvas shows of that
        // page, or nothing to ignore the content (its revision stays unrecorded).
        std::function<std::optional<StrokeList>(qint64 pageIndex, const StrokeList &strokes)> takeRemotePage;
        // Forgets a page the server cleared.
        std::function<void(qint64 pageIndex)> clearRemotePage;
        // Stores a page's content as the server holds it (own records
        // included) and returns what the canvas shows of it.
        std::function<StrokeList(qint64 pageIndex, const StrokeList &strokes)> storeInitialPage;
        std::function<void(LocalChange change)> localChange;
    };

    // The port must outlive the binding (or its dispose()).
    StrokePageBinding(WhiteboardSyncPort &port, Handlers handlers, PageIndexCallback onPageIndexChanged,
                      QObject *parent = nullptr);
    ~StrokePageBinding() override;

    // Subscribes to the port and replays its latest event, if any; called
    // once the owner's handlers can run.
    void start();

    // The canvas and its view transform; nullptr after dispose().
    DrawingController *controller() const { return m_controller; }
    ViewTransform *viewTransform() const { return m_viewTransform; }
    qint64 currentPageIndex() const { return m_currentPageIndex; }
    // The highest revision applied or published.
    qint64 revision() const { return m_revision; }

    // Shows the records on the canvas as one remote change. A record that
    // cannot be decoded leaves the canvas empty and throws, so the caller's
    // revision is not recorded.
    void show(const StrokeList &strokes);
    // The page as the server holds it, on joining: stored through the
    // handler, shown, its revision taken as it is (no stale check).
    void applyInitialPage(qint64 pageIndex, const StrokeList &strokes, qint64 revision);

    // Publish the current page under the next revision.
    void publishSnapshot(StrokeList strokes);
    void publishClear();

    // Stops listening to the canvas and the port and releases the canvas and
    // the view transform. The port is left to its owner. Idempotent.
    void dispose();

private:
    void handleRemoteEvent(const WhiteboardSyncEvent &event);
    bool isStale(qint64 pageIndex, qint64 revision) const;
    void applyRemotePage(qint64 pageIndex, const StrokeList &strokes, qint64 revision);
    void recordRevision(qint64 pageIndex, qint64 revision);
    void setCurrentPage(qint64 pageIndex);
    void handleCanvasChange(DrawingController::ChangeOrigin origin);
    void rememberHistoryState();

    WhiteboardSyncPort &m_port;
    Handlers m_handlers;
    PageIndexCallback m_onPageIndexChanged;
    QPointer<DrawingController> m_controller;
    QPointer<ViewTransform> m_viewTransform;
    EventStream<WhiteboardSyncEvent>::Subscription m_subscription;
    std::map<qint64, qint64> m_pageRevisions;
    qint64 m_revision = 0;
    qint64 m_currentPageIndex = 0;
    int m_lastHistoryLength = 0;
    int m_lastHistoryCursor = 0;
};
