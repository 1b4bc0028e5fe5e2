#pragma once

#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"
#include "core/network/event_stream.h"
#include "wire/strokes/stroke_record.h"
#include "core/whiteboard/whiteboard_sync_port.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

// Binds one drawing canvas to a student's own answer board. A single-author
// board: the page is the student's own list of records, published whole when
// the student commits, undoes, redoes or clears, and rewritten when the
// server's state of the board arrives.
//
// No widgets: a view shows controller() through viewTransform().
class StudentAnswerWhiteboardSession : public QObject
{
    Q_OBJECT

public:
    using PageIndexCallback = std::function<void(qint64 pageIndex)>;

    // The port must outlive the session (or its dispose()). Replays the
    // port's latest event, if any.
    StudentAnswerWhiteboardSession(PageIndexCallback onPageIndexChanged, WhiteboardSyncPort &port,
                                   QObject *parent = nullptr);
    ~StudentAnswerWhiteboardSession() override;

    // The canvas and its view transform; nullptr after dispose().
    DrawingController *controller() const { return m_controller; }
    ViewTransform *viewTransform() const { return m_viewTransform; }

    qint64 pageIndex() const { return m_pageIndex; }
    qint64 revision() const { return m_revision; }
    // The records held for a page (empty when none).
    StrokeList pageStrokes(qint64 pageIndex) const;

    // The board's page as the server holds it, after joining: shown as it is,
    // its revision taken without a stale check.
    void applyInitialPage(qint64 pageIndex, const StrokeList &strokes, qint64 revision);
    // Stops listening to the canvas and the port and releases the canvas and
    // the view transform. The port is left to its owner. Idempotent.
    void dispose();

private:
    void handleRemoteEvent(const WhiteboardSyncEvent &event);
    bool isStale(qint64 pageIndex, qint64 revision) const;
    void applyRemotePage(qint64 pageIndex, StrokeList strokes, qint64 revision);
    void recordRevision(qint64 revision, qint64 pageIndex);
    void repaintPage();
    void rememberHistoryState();
    void handleLocalChange();
    void publishSnapshot(int cursor);
    void publishClear();

    WhiteboardSyncPort &m_port;
    PageIndexCallback m_onPageIndexChanged;
    QPointer<DrawingController> m_controller;
    QPointer<ViewTransform> m_viewTransform;
    EventStream<WhiteboardSyncEvent>::Subscription m_subscription;
    std::map<qint64, StrokeList> m_pageStrokes;
    std::map<qint64, qint64> m_pageRevisions;
    qint64 m_revision = 0;
    qint64 m_pageIndex = 0;
    bool m_applyingRemote = false;
    int m_lastHistoryLength = 0;
    int m_lastHistoryCursor = 0;
};
