#include "session/whiteboard/whiteboard_session.h"

#include "core/whiteboard/whiteboard_sync_bus.h"

#include <unordered_set>

WhiteboardSession::WhiteboardSession(WhiteboardRole role, WhiteboardSyncPort *syncPort, QString authorClientId,
                                     PageIndexCallback onPageIndexChanged, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_authorClientId(std::move(authorClientId))
    , m_binding(syncPort ? *syncPort : WhiteboardSyncBus::instance(),
                {
                    .takeRemotePage = [this](qint64 page,
                                             const StrokeList &strokes) { return takeRemotePage(page, strokes); },
                    .clearRemotePage = [this](qint64 page) { m_pageBuckets[page] = AuthorStrokeBuckets(); },
                    .storeInitialPage =
                        [this](qint64 page, const StrokeList &strokes) {
                            m_pageBuckets[page] = groupStrokesByAuthor(strokes);
                            return mergedStrokesForPage(page);
                        },
                    .localChange = [this](StrokePageBinding::LocalChange change) { handleLocalChange(change); },
                },
                std::move(onPageIndexChanged))
{
    m_binding.start();
}

WhiteboardSession::~WhiteboardSession()
{
    dispose();
}

void WhiteboardSession::dispose()
{
    m_binding.dispose();
}

void WhiteboardSession::setCollaborationEnabled(bool enabled)
{
    m_collaborationEnabled = enabled;
}

void WhiteboardSession::applyInitialPage(qint64 pageIndex, const StrokeList &strokes, qint64 revision)
{
    m_binding.applyInitialPage(pageIndex, strokes, revision);
}

void WhiteboardSession::resetView()
{
    if (ViewTransform *transform = viewTransform())
        transform->reset();
}

AuthorStrokeBuckets WhiteboardSession::pageBuckets(qint64 pageIndex) const
{
    const auto found = m_pageBuckets.find(pageIndex);
    return found == m_pageBuckets.end() ? AuthorStrokeBuckets() : found->second;
}

// ---------------------------------------------------------------- remote state

// A writer merges the others' buckets into its own page; a reader shows the
// page as the server sent it. A reader keeps every page as buckets too, the
// shown one included: once collaboration lets it write, the elements on its
// canvas must be known as their authors' or its first stroke would publish
// them again as its own.
std::optional<StrokeList> WhiteboardSession::takeRemotePage(qint64 pageIndex, const StrokeList &strokes)
{
    if (!canDrawOnBoard()) {
        m_pageBuckets[pageIndex] = groupStrokesByAuthor(strokes);
        return strokes;
    }
    // Without collaboration the teacher is the only writer: nothing to take in.
    if (m_role == WhiteboardRole::teacher && !m_collaborationEnabled)
        return std::nullopt;
    ingestRemoteStrokes(pageIndex, strokes);
    return mergedStrokesForPage(pageIndex);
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

StrokeList WhiteboardSession::mergedStrokesForPage(qint64 pageIndex) const
{
    const auto found = m_pageBuckets.find(pageIndex);
    return found == m_pageBuckets.end() ? StrokeList() : mergeAuthorStrokeBuckets(found->second);
}

// ---------------------------------------------------------------- local changes

// Only the teacher clears the page for everybody; a collaborating student
// who empties the canvas publishes the page without its own records.
void WhiteboardSession::handleLocalChange(StrokePageBinding::LocalChange change)
{
    if (!canDrawOnBoard())
        return;
    if (change == StrokePageBinding::LocalChange::cleared && m_role == WhiteboardRole::teacher)
        publishClear();
    else
        publishSnapshot();
}

void WhiteboardSession::publishSnapshot()
{
    const qint64 page = currentPageIndex();
    m_pageBuckets[page].setBucket(selfAuthorKey(), visibleStrokesJson());
    m_binding.publishSnapshot(mergedStrokesForPage(page));
}

void WhiteboardSession::publishClear()
{
    m_pageBuckets[currentPageIndex()] = AuthorStrokeBuckets();
    m_binding.publishClear();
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
    if (const auto page = m_pageBuckets.find(currentPageIndex()); page != m_pageBuckets.end()) {
        for (const auto &[author, records] : page->second.entries()) {
            if (author == self)
                continue;
            for (const StrokeRecord &record : records)
                othersElements.insert(record.element().get());
        }
    }
    AuthorStrokeBuckets::Bucket records;
    const auto visible = controller()->visibleElements();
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
