#pragma once

#include "core/whiteboard/whiteboard_sync_port.h"
#include "wire/records/room_records.h"
#include "wire/strokes/stroke_record.h"

#include <QList>
#include <QtGlobal>

#include <map>
#include <optional>

// The last known content of one page and the revision it came with.
struct PageCache
{
    qint64 revision = 0;
    StrokeList strokes;
};

// A board's pages as the server last reported them, with the highest revision
// accepted per page. Content and accepted revision are kept apart: a stale
// update still replaces the content, but never lowers the revision.
class WhiteboardPageCache
{
public:
    // Replaces the page's content whatever its revision; the accepted revision
    // is left alone.
    void store(qint64 pageIndex, qint64 revision, StrokeList strokes);
    // Replaces the page's strokes and keeps its cached revision (0 when none):
    // the local writer's own content before the server has numbered it.
    void storeLocal(qint64 pageIndex, StrokeList strokes);
    // The stale check: an update of `revision` is accepted only when it is
    // greater than the page's accepted revision (or the page has none), and
    // then becomes that revision.
    bool acceptRevision(qint64 pageIndex, qint64 revision);
    // Sets the page's accepted revision, replacing any higher value.
    void setAcceptedRevision(qint64 pageIndex, qint64 revision);
    std::optional<qint64> acceptedRevision(qint64 pageIndex) const;

    // Stores each page and makes its revision the accepted one; pages not
    // listed keep their state.
    void loadPages(const QList<WhiteboardPageSnapshot> &pages);

    bool empty() const { return m_pages.empty(); }
    // The cached revision, 0 when the page is not cached.
    qint64 revisionForPage(qint64 pageIndex) const;
    // The cached strokes, empty when the page is not cached.
    StrokeList strokesForPage(qint64 pageIndex) const;
    // The page as a page change: its cached state, or revision 0 and no strokes.
    WhiteboardPageChangeEvent pageChangeEvent(qint64 pageIndex) const;

private:
    std::map<qint64, PageCache> m_pages;
    std::map<qint64, qint64> m_acceptedRevisions;
};
