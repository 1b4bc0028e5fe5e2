#include "session/whiteboard/whiteboard_session.h"

#include "core/uncaught_error.h"
#include "wire/strokes/drawing_content_codec.h"
#include "core/whiteboard/whiteboard_sync_bus.h"
#include "session/whiteboard/session_pen_config.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

WhiteboardSession::WhiteboardSession(WhiteboardRole role, WhiteboardSyncPort *syncPort,
                                     QString authorClientId, PageIndexCallback onPageIndexChanged,
                                     QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_syncPort(syncPort ? syncPort : &WhiteboardSyncBus::instance())
    , m_authorClientId(std::move(authorClientId))
    , m_onPageIndexChanged(std::move(onPageIndexChanged))
    , m_viewTransform(new ViewTransform(this))
{
    m_controller = new DrawingController(this);
    m_controller->setConfig(sessionPenConfig());
    connect(m_controller, &DrawingController::changed, this, &WhiteboardSession::handleLocalChange);
    m_currentPageIndex = 0;
    m_subscription = m_syncPort->events().subscribe(
        [this](const WhiteboardSyncEvent &event) { handleRemoteEvent(event); });
    replayLatestRemoteState();
}

WhiteboardSession::~WhiteboardSession()
{
    dispose();
}

void WhiteboardSession::dispose()
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_subscription.reset();
    delete m_controller.data();
    delete m_viewTransform.data();
}

void WhiteboardSession::setCollaborationEnabled(bool enabled)
{
    m_collaborationEnabled = enabled;
}

void WhiteboardSession::resetView()
{
    if (m_viewTransform)
        m_viewTransform->reset();
}

AuthorStrokeBuckets WhiteboardSession::pageBuckets(qint64 pageIndex) const
{
    const auto found = m_pageBuckets.find(pageIndex);
    return found == m_pageBuckets.end() ? AuthorStrokeBuckets() : found->second;
}

// ---------------------------------------------------------------- remote state

void WhiteboardSession::replayLatestRemoteState()
{
    const auto latest = m_syncPort->latestEvent();
    if (!latest)
        return;
    // Runs inside the constructor: a record that cannot be shown must not
    // abort the construction; it goes where delivery errors go.
    try {
        handleRemoteEvent(*latest);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

void WhiteboardSession::handleRemoteEvent(const WhiteboardSyncEvent &event)
{
    if (!m_controller)
        return;
    if (const auto *snapshot = std::get_if<WhiteboardSnapshotEvent>(&event)) {
        if (!shouldSkipRevision(snapshot->pageIndex, snapshot->revision))
            applyRemoteStrokes(snapshot->revision, snapshot->strokes, snapshot->pageIndex);
    } else if (const auto *clear = std::get_if<WhiteboardClearEvent>(&event)) {
        if (!shouldSkipRevision(clear->pageIndex, clear->revision))
            applyClear(clear->revision, clear->pageIndex);
    } else if (const auto *pageChange = std::get_if<WhiteboardPageChangeEvent>(&event)) {
        setCurrentPage(pageChange->pageIndex);
        applyRemoteStrokes(pageChange->revision, pageChange->strokes, pageChange->pageIndex);
    }
}

bool WhiteboardSession::shouldSkipRevision(qint64 pageIndex, qint64 revision) const
{
    const auto found = m_pageRevisions.find(pageIndex);
    const qint64 applied = found == m_pageRevisions.end() ? -1 : found->second;
    return applied >= revision;
}

void WhiteboardSession::applyRemoteStrokes(qint64 revision, const StrokeList &strokes, qint64 pageIndex)
{
    if (canDrawOnBoard()) {
        // Without collaboration the teacher is the only writer: nothing to take in.
        if (m_role == WhiteboardRole::teacher && !m_collaborationEnabled)
            return;
        ingestRemoteStrokes(pageIndex, strokes);
        if (pageIndex == m_currentPageIndex)
            repaintMergedPage();
    } else if (pageIndex == m_currentPageIndex) {
        applyFullSnapshot(revision, strokes);
        return;
    } else {
        m_pageBuckets[pageIndex] = groupStrokesByAuthor(strokes);
    }
    alignRevision(revision, pageIndex);
}

void WhiteboardSession::ingestRemoteStrokes(qint64 pageIndex, const StrokeList &strokes)
{
    AuthorStrokeBuckets &page = m_pageBuckets[pageIndex];
    const QString self = selfAuthorKey();
    const AuthorStrokeBuckets incoming = groupStrokesByAuthor(strokes);
    for (const auto &[author, records] : incoming.entries()) {
        if (author != self)
            page.setBucket(author, records);
    }
}

void WhiteboardSession::applyFullSnapshot(qint64 revision, const StrokeList &strokes)
{
    rewriteCanvas(strokes);
    alignRevision(revision, m_currentPageIndex);
}

void WhiteboardSession::applyClear(qint64 revision, qint64 pageIndex)
{
    m_pageBuckets[pageIndex] = AuthorStrokeBuckets();
    if (pageIndex == m_currentPageIndex) {
        m_applyingRemote = true;
        m_controller->clear();
        m_applyingRemote = false;
        m_lastHistoryLength = 0;
        m_lastHistoryCursor = 0;
    }
    alignRevision(revision, pageIndex);
}

void WhiteboardSession::alignRevision(qint64 revision, qint64 pageIndex)
{
    m_pageRevisions[pageIndex] = revision;
    m_revision = std::max(m_revision, revision);
}

void WhiteboardSession::repaintMergedPage()
{
    rewriteCanvas(mergedStrokesForPage(m_currentPageIndex));
}

// Clears the canvas and shows the records. A record that cannot be decoded
// leaves the canvas empty and throws after the guard is lifted, so the
// caller's revision is not recorded.
void WhiteboardSession::rewriteCanvas(const StrokeList &strokes)
{
    m_applyingRemote = true;
    try {
        m_controller->clear();
        if (!strokes.empty())
            m_controller->addElements(paintContentsFromJsonList(strokes));
    } catch (...) {
        m_applyingRemote = false;
        rememberHistoryState();
        throw;
    }
    rememberHistoryState();
    m_applyingRemote = false;
}

void WhiteboardSession::rememberHistoryState()
{
    m_lastHistoryLength = m_controller->historyLength();
    m_lastHistoryCursor = m_controller->cursor();
}

void WhiteboardSession::setCurrentPage(qint64 pageIndex)
{
    m_currentPageIndex = pageIndex;
    if (m_onPageIndexChanged)
        m_onPageIndexChanged(pageIndex);
}

StrokeList WhiteboardSession::mergedStrokesForPage(qint64 pageIndex) const
{
    const auto found = m_pageBuckets.find(pageIndex);
    return found == m_pageBuckets.end() ? StrokeList() : mergeAuthorStrokeBuckets(found->second);
}

void WhiteboardSession::applyInitialPage(qint64 pageIndex, const StrokeList &strokes, qint64 revision)
{
    if (!m_controller)
        return;
    m_currentPageIndex = pageIndex;
    m_pageBuckets[pageIndex] = groupStrokesByAuthor(strokes);
    m_revision = revision;
    m_pageRevisions[pageIndex] = revision;
    try {
        repaintMergedPage();
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    if (m_onPageIndexChanged)
        m_onPageIndexChanged(pageIndex);
}

// ---------------------------------------------------------------- local changes

void WhiteboardSession::handleLocalChange()
{
    const int length = m_controller->historyLength();
    const int cursor = m_controller->cursor();
    if (!m_applyingRemote && canDrawOnBoard()) {
        if (cursor == 0 && (m_lastHistoryLength >= 1 || m_lastHistoryCursor >= 1)) {
            if (m_role == WhiteboardRole::teacher)
                publishClear();
            else
                publishSnapshot();
        } else if (length != m_lastHistoryLength || cursor != m_lastHistoryCursor) {
            publishSnapshot();
        }
    }
    m_lastHistoryLength = length;
    m_lastHistoryCursor = cursor;
}

void WhiteboardSession::publishSnapshot()
{
    saveOwnStrokesToBucket();
    const StrokeList merged = mergedStrokesForPage(m_currentPageIndex);
    ++m_revision;
    m_syncPort->publish(WhiteboardSnapshotEvent{m_revision, merged, m_currentPageIndex});
}

void WhiteboardSession::publishClear()
{
    m_pageBuckets[m_currentPageIndex] = AuthorStrokeBuckets();
    ++m_revision;
    if (m_role == WhiteboardRole::teacher)
        m_syncPort->publish(WhiteboardClearEvent{m_revision, m_currentPageIndex});
    else
        m_syncPort->publish(WhiteboardSnapshotEvent{m_revision, StrokeList(), m_currentPageIndex});
}

void WhiteboardSession::saveOwnStrokesToBucket()
{
    m_pageBuckets[m_currentPageIndex].setBucket(selfAuthorKey(), visibleStrokesJson());
}

// The visible elements that are this writer's own. A repaint puts the other
// authors' records on the canvas as the very elements their buckets hold;
// those stay in their authors' buckets and are not stamped as our own, or
// every publication would copy them again under our key (and another
// writer's undo could never remove them from the page).
AuthorStrokeBuckets::Bucket WhiteboardSession::visibleStrokesJson() const
{
    std::unordered_set<const PaintContent *> othersElements;
    const QString self = selfAuthorKey();
    if (const auto page = m_pageBuckets.find(m_currentPageIndex); page != m_pageBuckets.end()) {
        for (const auto &[author, records] : page->second.entries()) {
            if (author == self)
                continue;
            for (const StrokeRecord &record : records)
                othersElements.insert(record.element().get());
        }
    }
    AuthorStrokeBuckets::Bucket records;
    const auto visible = m_controller->visibleElements();
    records.reserve(visible.size());
    for (const PaintContentPtr &element : visible) {
        if (!othersElements.contains(element.get()))
            records.push_back(StrokeRecord::fromElement(element, m_authorClientId));
    }
    return records;
}

QString WhiteboardSession::selfAuthorKey() const
{
    if (!m_authorClientId.isEmpty())
        return m_authorClientId;
    return m_role == WhiteboardRole::teacher ? QStringLiteral("teacher") : QStringLiteral("student");
}
