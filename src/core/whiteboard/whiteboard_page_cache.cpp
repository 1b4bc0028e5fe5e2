/*
 * Holds page content and accepted revisions in two separate maps keyed by page index. Storing
 * content touches only the first, the stale check only the second, and loadPages() writes both, so
 * callers choose whether a refused update still replaces what is cached.
 */
#include "core/whiteboard/whiteboard_page_cache.h"

#include <utility>

void WhiteboardPageCache::store(qint64 pageIndex, qint64 revision, StrokeList strokes)
{
    m_pages[pageIndex] = PageCache{revision, std::move(strokes)};
}

void WhiteboardPageCache::storeLocal(qint64 pageIndex, StrokeList strokes)
{
    // The old revision is read before store() overwrites the entry that holds it.
    store(pageIndex, revisionForPage(pageIndex), std::move(strokes));
}

bool WhiteboardPageCache::acceptRevision(qint64 pageIndex, qint64 revision)
{
    const auto accepted = acceptedRevision(pageIndex);
    // Equal counts as stale, so a repeated message is refused. A page without an entry accepts
    // even 0; after that 0 is refused and 1 accepted.
    if (accepted && *accepted >= revision)
        return false;
    m_acceptedRevisions[pageIndex] = revision;
    return true;
}

void WhiteboardPageCache::setAcceptedRevision(qint64 pageIndex, qint64 revision)
{
    m_acceptedRevisions[pageIndex] = revision;
}

std::optional<qint64> WhiteboardPageCache::acceptedRevision(qint64 pageIndex) const
{
    const auto found = m_acceptedRevisions.find(pageIndex);
    if (found == m_acceptedRevisions.end())
        return std::nullopt;
    return found->second;
}

void WhiteboardPageCache::loadPages(const QList<WhiteboardPageSnapshot> &pages)
{
    for (const WhiteboardPageSnapshot &page : pages) {
        store(page.pageIndex, page.revision, page.strokes);
        // This may lower the accepted revision: a page at 9 listed with 3 will accept 4 next. If a
        // page is listed twice, the later entry wins.
        setAcceptedRevision(page.pageIndex, page.revision);
    }
}

qint64 WhiteboardPageCache::revisionForPage(qint64 pageIndex) const
{
    const auto found = m_pages.find(pageIndex);
    return found == m_pages.end() ? 0 : found->second.revision;
}

StrokeList WhiteboardPageCache::strokesForPage(qint64 pageIndex) const
{
    const auto found = m_pages.find(pageIndex);
    return found == m_pages.end() ? StrokeList() : found->second.strokes;
}

WhiteboardPageChangeEvent WhiteboardPageCache::pageChangeEvent(qint64 pageIndex) const
{
    return WhiteboardPageChangeEvent{pageIndex, revisionForPage(pageIndex), strokesForPage(pageIndex)};
}
