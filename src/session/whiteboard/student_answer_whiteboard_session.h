#pragma once

#include "session/whiteboard/stroke_page_binding.h"
#include "wire/strokes/stroke_record.h"

#include <QObject>

#include <functional>
#include <map>

// Binds one drawing canvas to a student's own answer board. A single-author
// board: the page is the student's own list of records, published whole when
// the student commits, undoes, redoes or clears, and rewritten when the
// server's state of the board arrives (through its StrokePageBinding).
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
    DrawingController *controller() const { return m_binding.controller(); }
    ViewTransform *viewTransform() const { return m_binding.viewTransform(); }

    qint64 pageIndex() const { return m_binding.currentPageIndex(); }
    qint64 revision() const { return m_binding.revision(); }
    // The records held for a page (empty when none).
    StrokeList pageStrokes(qint64 pageIndex) const;

    // The board's page as the server holds it, after joining: shown as it is,
    // its revision taken without a stale check.
    void applyInitialPage(qint64 pageIndex, const StrokeList &strokes, qint64 revision);
    // Stops listening to the canvas and the port and releases the canvas and
    // the view transform. The port is left to its owner. Idempotent.
    void dispose();

private:
    void handleLocalChange(StrokePageBinding::LocalChange change);

    std::map<qint64, StrokeList> m_pageStrokes;
    StrokePageBinding m_binding;
};
