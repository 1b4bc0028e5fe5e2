#include "session/whiteboard/student_answer_whiteboard_session.h"

#include "core/uncaught_error.h"
#include "wire/strokes/drawing_content_codec.h"
#include "session/whiteboard/session_pen_config.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

StudentAnswerWhiteboardSession::StudentAnswerWhiteboardSession(PageIndexCallback onPageIndexChanged,
                                                               WhiteboardSyncPort &port,
                                                               QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_onPageIndexChanged(std::move(onPageIndexChanged))
    , m_viewTransform(new ViewTransform(this))
{
    m_controller = new DrawingController(this);
    m_controller->setConfig(sessionPenConfig());
    connect(m_controller, &DrawingController::changed, this,
            &StudentAnswerWhiteboardSession::handleLocalChange);
    m_pageIndex = 0;
    m_subscription = m_port.events().subscribe(
        [this](const WhiteboardSyncEvent &event) { handleRemoteEvent(event); });
    if (const auto latest = m_port.latestEvent()) {
        // Inside the constructor: a record that cannot be shown must not abort
        // the construction; it goes where delivery errors go.
        try {
            handleRemoteEvent(*latest);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }
}

StudentAnswerWhiteboardSession::~StudentAnswerWhiteboardSession()
{
    dispose();
}

void StudentAnswerWhiteboardSession::dispose()
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_subscription.reset();
    delete m_controller.data();
    delete m_viewTransform.data();
}

StrokeList StudentAnswerWhiteboardSession::pageStrokes(qint64 pageIndex) const
{
    const auto found = m_pageStrokes.find(pageIndex);
    return found == m_pageStrokes.end() ? StrokeList() : found->second;
}

// ---------------------------------------------------------------- remote state

void StudentAnswerWhiteboardSession::handleRemoteEvent(const WhiteboardSyncEvent &event)
{
    if (!m_controller)
        return;
    if (const auto *snapshot = std::get_if<WhiteboardSnapshotEvent>(&event)) {
        if (!isStale(snapshot->pageIndex, snapshot->revision))
            applyRemotePage(snapshot->pageIndex, snapshot->strokes, snapshot->revision);
    } else if (const auto *clear = std::get_if<WhiteboardClearEvent>(&event)) {
        if (!isStale(clear->pageIndex, clear->revision))
            applyRemotePage(clear->pageIndex, StrokeList(), clear->revision);
    } else if (const auto *pageChange = std::get_if<WhiteboardPageChangeEvent>(&event)) {
        m_pageIndex = pageChange->pageIndex;
        if (m_onPageIndexChanged)
            m_onPageIndexChanged(m_pageIndex);
        applyRemotePage(pageChange->pageIndex, pageChange->strokes, pageChange->revision);
    }
}

bool StudentAnswerWhiteboardSession::isStale(qint64 pageIndex, qint64 revision) const
{
    const auto found = m_pageRevisions.find(pageIndex);
    return (found == m_pageRevisions.end() ? -1 : found->second) >= revision;
}

// A repaint that fails leaves the revision unrecorded and passes the error on.
void StudentAnswerWhiteboardSession::applyRemotePage(qint64 pageIndex, StrokeList strokes, qint64 revision)
{
    m_pageStrokes[pageIndex] = std::move(strokes);
    if (pageIndex == m_pageIndex)
        repaintPage();
    recordRevision(revision, pageIndex);
}

void StudentAnswerWhiteboardSession::recordRevision(qint64 revision, qint64 pageIndex)
{
    m_pageRevisions[pageIndex] = revision;
    m_revision = std::max(m_revision, revision);
}

// Clears the canvas and shows the current page's records. A record that cannot
// be decoded leaves the canvas empty and throws after the guard is lifted.
void StudentAnswerWhiteboardSession::repaintPage()
{
    m_applyingRemote = true;
    try {
        m_controller->clear();
        const StrokeList strokes = pageStrokes(m_pageIndex);
        if (!strokes.empty())
            m_controller->addElements(paintContentsFromJsonList(strokes));
    } catch (...) {
        rememberHistoryState();
        m_applyingRemote = false;
        throw;
    }
    rememberHistoryState();
    m_applyingRemote = false;
}

void StudentAnswerWhiteboardSession::rememberHistoryState()
{
    m_lastHistoryLength = m_controller->historyLength();
    m_lastHistoryCursor = m_controller->cursor();
}

void StudentAnswerWhiteboardSession::applyInitialPage(qint64 pageIndex, const StrokeList &strokes,
                                                      qint64 revision)
{
    if (!m_controller)
        return;
    m_pageIndex = pageIndex;
    m_pageStrokes[pageIndex] = strokes;
    m_revision = revision;
    m_pageRevisions[pageIndex] = revision;
    try {
        repaintPage();
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    if (m_onPageIndexChanged)
        m_onPageIndexChanged(pageIndex);
}

// ---------------------------------------------------------------- local changes

void StudentAnswerWhiteboardSession::handleLocalChange()
{
    const int length = m_controller->historyLength();
    const int cursor = m_controller->cursor();
    if (!m_applyingRemote) {
        if (cursor == 0 && (m_lastHistoryLength >= 1 || m_lastHistoryCursor >= 1))
            publishClear();
        else if (length != m_lastHistoryLength || cursor != m_lastHistoryCursor)
            publishSnapshot(cursor);
    }
    m_lastHistoryLength = length;
    m_lastHistoryCursor = cursor;
}

void StudentAnswerWhiteboardSession::publishSnapshot(int cursor)
{
    const auto &history = m_controller->history();
    const auto visible = std::min<std::size_t>(std::size_t(std::max(cursor, 0)), history.size());
    std::vector<StrokeRecord> records;
    records.reserve(visible);
    for (std::size_t index = 0; index < visible; ++index)
        records.push_back(StrokeRecord::fromElement(history[index]));
    StrokeList strokes(std::move(records));
    m_pageStrokes[m_pageIndex] = strokes;
    ++m_revision;
    m_port.publish(WhiteboardSnapshotEvent{m_revision, std::move(strokes), m_pageIndex});
}

void StudentAnswerWhiteboardSession::publishClear()
{
    m_pageStrokes[m_pageIndex] = StrokeList();
    ++m_revision;
    m_port.publish(WhiteboardClearEvent{m_revision, m_pageIndex});
}
