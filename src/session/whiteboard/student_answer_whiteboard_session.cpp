/*
 * Keeps one stroke list per page and connects that store to a StrokePageBinding. Remote content
 * replaces the stored page and is handed back unchanged for the canvas to show. A local change
 * rebuilds the current page from the canvas, stores it and then publishes it.
 */
#include "session/whiteboard/student_answer_whiteboard_session.h"

#include <utility>
#include <vector>

StudentAnswerWhiteboardSession::StudentAnswerWhiteboardSession(PageIndexCallback onPageIndexChanged,
                                                               WhiteboardSyncPort &port, QObject *parent)
    : QObject(parent)
    , m_binding(port,
                {
                    .takeRemotePage =
                        [this](qint64 page, const StrokeList &strokes) {
                            // Always holds a value, even for an empty list, so the binding never
                            // ignores the content.
                            return std::optional(m_pageStrokes[page] = strokes);
                        },
                    .clearRemotePage = [this](qint64 page) { m_pageStrokes[page] = StrokeList(); },
                    .storeInitialPage = [this](qint64 page,
                                               const StrokeList &strokes) { return m_pageStrokes[page] = strokes; },
                    .localChange = [this](StrokePageBinding::LocalChange change) { handleLocalChange(change); },
                },
                std::move(onPageIndexChanged))
{
    // May replay an event into the handlers at once; m_pageStrokes is declared before m_binding,
    // so it already exists here and outlives the binding.
    m_binding.start();
}

StudentAnswerWhiteboardSession::~StudentAnswerWhiteboardSession()
{
    dispose();
}

void StudentAnswerWhiteboardSession::dispose()
{
    m_binding.dispose();
}

StrokeList StudentAnswerWhiteboardSession::pageStrokes(qint64 pageIndex) const
{
    // Looks the page up without creating an entry for an unknown one.
    const auto found = m_pageStrokes.find(pageIndex);
    return found == m_pageStrokes.end() ? StrokeList() : found->second;
}

void StudentAnswerWhiteboardSession::applyInitialPage(qint64 pageIndex, const StrokeList &strokes, qint64 revision)
{
    m_binding.applyInitialPage(pageIndex, strokes, revision);
}

// The page is the student's own: every change publishes the visible records
// whole, and emptying the canvas publishes a clear.
void StudentAnswerWhiteboardSession::handleLocalChange(StrokePageBinding::LocalChange change)
{
    const qint64 page = pageIndex();
    if (change == StrokePageBinding::LocalChange::cleared) {
        m_pageStrokes[page] = StrokeList();
        m_binding.publishClear();
        return;
    }
    // Takes only what is visible, so undone strokes drop out of both the stored page and the
    // publication.
    const auto visible = controller()->visibleElements();
    std::vector<StrokeRecord> records;
    records.reserve(visible.size());
    for (const PaintContentPtr &element : visible)
        records.push_back(StrokeRecord::fromElement(element));
    m_pageStrokes[page] = StrokeList(std::move(records));
    m_binding.publishSnapshot(m_pageStrokes[page]);
}
