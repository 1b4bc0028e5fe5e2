/*
 * Carries strokes both ways between a sync port and a drawing canvas. Port events enter at
 * handleRemoteEvent, go to the owner's handlers for storage and reach the canvas through show().
 * Local edits come back through handleCanvasChange, which compares the history with the one last
 * remembered and tells the owner, who can then publish. Publications are numbered on from
 * m_revision, which accepted events raise and applyInitialPage sets outright.
 */
#include "session/whiteboard/stroke_page_binding.h"

#include "core/uncaught_error.h"
#include "session/whiteboard/session_pen_config.h"
#include "wire/strokes/drawing_content_codec.h"

#include <algorithm>
#include <exception>
#include <utility>

StrokePageBinding::StrokePageBinding(WhiteboardSyncPort &port, Handlers handlers, PageIndexCallback onPageIndexChanged,
                                     QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_handlers(std::move(handlers))
    , m_onPageIndexChanged(std::move(onPageIndexChanged))
    , m_controller(new DrawingController(this))
    , m_viewTransform(new ViewTransform(this))
{
    // Set before the connection below, so no change it causes reaches handleCanvasChange.
    m_controller->setConfig(sessionPenConfig());
    connect(m_controller, &DrawingController::changed, this, &StrokePageBinding::handleCanvasChange);
}

StrokePageBinding::~StrokePageBinding()
{
    dispose();
}

void StrokePageBinding::start()
{
    m_subscription = m_port.events().subscribe([this](const WhiteboardSyncEvent &event) { handleRemoteEvent(event); });
    const auto latest = m_port.latestEvent();
    if (!latest)
        return;
    // Runs inside the owner's constructor: a record that cannot be shown must
    // not abort the construction; it goes where delivery errors go.
    try {
        handleRemoteEvent(*latest);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

void StrokePageBinding::dispose()
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_subscription.reset();
    // Each QPointer turns null with its object, so a second dispose() deletes nothing and the null
    // checks elsewhere turn late calls away.
    delete m_controller.data();
    delete m_viewTransform.data();
}

// ---------------------------------------------------------------- remote state

void StrokePageBinding::handleRemoteEvent(const WhiteboardSyncEvent &event)
{
    if (!m_controller)
        return;
    if (const auto *snapshot = std::get_if<WhiteboardSnapshotEvent>(&event)) {
        if (!isStale(snapshot->pageIndex, snapshot->revision))
            applyRemotePage(snapshot->pageIndex, snapshot->strokes, snapshot->revision);
    } else if (const auto *clear = std::get_if<WhiteboardClearEvent>(&event)) {
        if (isStale(clear->pageIndex, clear->revision))
            return;
        m_handlers.clearRemotePage(clear->pageIndex);
        if (clear->pageIndex == m_currentPageIndex)
            show(StrokeList());
        recordRevision(clear->pageIndex, clear->revision);
    } else if (const auto *pageChange = std::get_if<WhiteboardPageChangeEvent>(&event)) {
        // The index moves first because applyRemotePage paints only the current page. There is no
        // stale check: going back to a page at an already recorded revision must still repaint it.
        setCurrentPage(pageChange->pageIndex);
        applyRemotePage(pageChange->pageIndex, pageChange->strokes, pageChange->revision);
    }
}

bool StrokePageBinding::isStale(qint64 pageIndex, qint64 revision) const
{
    const auto found = m_pageRevisions.find(pageIndex);
    // An unknown page counts as -1, so revision 0 is accepted for it. With 5 recorded, another 5
    // is stale and 6 passes.
    return (found == m_pageRevisions.end() ? -1 : found->second) >= revision;
}

// A repaint that fails leaves the revision unrecorded and passes the error on.
void StrokePageBinding::applyRemotePage(qint64 pageIndex, const StrokeList &strokes, qint64 revision)
{
    const std::optional<StrokeList> shown = m_handlers.takeRemotePage(pageIndex, strokes);
    if (!shown)
        return;
    if (pageIndex == m_currentPageIndex)
        show(*shown);
    recordRevision(pageIndex, revision);
}

void StrokePageBinding::recordRevision(qint64 pageIndex, qint64 revision)
{
    m_pageRevisions[pageIndex] = revision;
    // Pages advance separately: after page 0 at 7, page 1 at 4 records 4 for itself but leaves
    // m_revision at 7.
    m_revision = std::max(m_revision, revision);
}

void StrokePageBinding::setCurrentPage(qint64 pageIndex)
{
    m_currentPageIndex = pageIndex;
    if (m_onPageIndexChanged)
        m_onPageIndexChanged(pageIndex);
}

void StrokePageBinding::show(const StrokeList &strokes)
{
    try {
        m_controller->replaceAll(paintContentsFromJsonList(strokes));
    } catch (...) {
        m_controller->replaceAll({});
        // The emptied canvas becomes the baseline too, or the next local edit would be compared
        // with the history it replaced.
        rememberHistoryState();
        throw;
    }
    rememberHistoryState();
}

void StrokePageBinding::applyInitialPage(qint64 pageIndex, const StrokeList &strokes, qint64 revision)
{
    if (!m_controller)
        return;
    m_currentPageIndex = pageIndex;
    const StrokeList shown = m_handlers.storeInitialPage(pageIndex, strokes);
    // Assigned, not raised: with 9 held and 4 given, the next publication is 5.
    m_revision = revision;
    m_pageRevisions[pageIndex] = revision;
    try {
        show(shown);
    } catch (...) {
        // Reported, not rethrown, so the page callback below still runs; the revision is already
        // taken by then.
        reportUncaughtError(std::current_exception());
    }
    if (m_onPageIndexChanged)
        m_onPageIndexChanged(pageIndex);
}

// ---------------------------------------------------------------- local changes

// Remote replacements are remembered by show(); only the local user's edits
// are reported, and an edit that leaves the visible history as it was (an
// empty canvas cleared again) is none.
void StrokePageBinding::handleCanvasChange(DrawingController::ChangeOrigin origin)
{
    if (origin != DrawingController::ChangeOrigin::local)
        return;
    const int length = m_controller->historyLength();
    const int cursor = m_controller->cursor();
    // Read before rememberHistoryState() overwrites the old values. Going from length 3, cursor 1
    // to length 3, cursor 0 reports cleared; cursor 0 to 1 reports edited; 0 and 0 staying so
    // reports nothing.
    const bool heldSomething = m_lastHistoryLength >= 1 || m_lastHistoryCursor >= 1;
    const bool moved = length != m_lastHistoryLength || cursor != m_lastHistoryCursor;
    rememberHistoryState();
    if (cursor == 0 && heldSomething)
        m_handlers.localChange(LocalChange::cleared);
    else if (moved)
        m_handlers.localChange(LocalChange::edited);
}

void StrokePageBinding::rememberHistoryState()
{
    m_lastHistoryLength = m_controller->historyLength();
    m_lastHistoryCursor = m_controller->cursor();
}

void StrokePageBinding::publishSnapshot(StrokeList strokes)
{
    ++m_revision;
    m_port.publish(WhiteboardSnapshotEvent{m_revision, std::move(strokes), m_currentPageIndex});
}

void StrokePageBinding::publishClear()
{
    ++m_revision;
    m_port.publish(WhiteboardClearEvent{m_revision, m_currentPageIndex});
}
