#pragma once

#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"
#include "core/network/event_stream.h"
#include "wire/strokes/stroke_merge.h"
#include "wire/records/whiteboard_role.h"
#include "core/whiteboard/whiteboard_sync_port.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

// Binds one drawing canvas to one sync port for the shared lecture board.
// Publishes the whole visible page when the local user commits, undoes, redoes
// or clears, and rewrites the canvas when remote page state arrives. Every page
// is kept as author buckets and shown as their merge.
//
// No widgets: a view shows controller() through viewTransform().
class WhiteboardSession : public QObject
{
    Q_OBJECT

public:
    using PageIndexCallback = std::function<void(qint64 pageIndex)>;

    // syncPort null means the process-wide WhiteboardSyncBus; the port must
    // outlive the session (or its dispose()). An empty authorClientId stamps
    // no author on published records.
    explicit WhiteboardSession(WhiteboardRole role, WhiteboardSyncPort *syncPort = nullptr,
                               QString authorClientId = {},
                               PageIndexCallback onPageIndexChanged = {},
                               QObject *parent = nullptr);
    ~WhiteboardSession() override;

    // The canvas and its view transform; nullptr after dispose().
    DrawingController *controller() const { return m_controller; }
    ViewTransform *viewTransform() const { return m_viewTransform; }

    WhiteboardRole role() const { return m_role; }
    qint64 currentPageIndex() const { return m_currentPageIndex; }
    qint64 revision() const { return m_revision; }
    bool collaborationEnabled() const { return m_collaborationEnabled; }
    bool canDrawOnBoard() const { return ::canDrawOnBoard(m_role, m_collaborationEnabled); }
    bool readOnly() const { return !canDrawOnBoard(); }

    // Stores the flag; nothing is republished or repainted.
    void setCollaborationEnabled(bool enabled);
    // The room's current page as the server holds it, on joining: replaces the
    // page's buckets (own bucket included), takes the revision as it is, repaints.
    void applyInitialPage(qint64 pageIndex, const StrokeList &strokes, qint64 revision);
    // Pan, zoom and rotation back to identity.
    void resetView();
    // Stops listening to the canvas and the port and releases the canvas and
    // the view transform. The port is left to its owner. Idempotent.
    void dispose();

    // The author buckets held for a page (empty when none).
    AuthorStrokeBuckets pageBuckets(qint64 pageIndex) const;

private:
    void handleRemoteEvent(const WhiteboardSyncEvent &event);
    void replayLatestRemoteState();
    bool shouldSkipRevision(qint64 pageIndex, qint64 revision) const;
    void applyRemoteStrokes(qint64 revision, const StrokeList &strokes, qint64 pageIndex);
    void ingestRemoteStrokes(qint64 pageIndex, const StrokeList &strokes);
    void applyFullSnapshot(qint64 revision, const StrokeList &strokes);
    void applyClear(qint64 revision, qint64 pageIndex);
    void alignRevision(qint64 revision, qint64 pageIndex);
    void repaintMergedPage();
    void rewriteCanvas(const StrokeList &strokes);
    void rememberHistoryState();
    void setCurrentPage(qint64 pageIndex);
    StrokeList mergedStrokesForPage(qint64 pageIndex) const;
    void handleLocalChange();
    void publishSnapshot();
    void publishClear();
    void saveOwnStrokesToBucket();
    AuthorStrokeBuckets::Bucket visibleStrokesJson() const;
    QString selfAuthorKey() const;

    WhiteboardRole m_role;
    WhiteboardSyncPort *m_syncPort;
    QString m_authorClientId;
    PageIndexCallback m_onPageIndexChanged;
    QPointer<DrawingController> m_controller;
    QPointer<ViewTransform> m_viewTransform;
    EventStream<WhiteboardSyncEvent>::Subscription m_subscription;
    std::map<qint64, AuthorStrokeBuckets> m_pageBuckets;
    std::map<qint64, qint64> m_pageRevisions;
    qint64 m_revision = 0;
    qint64 m_currentPageIndex = 0;
    bool m_applyingRemote = false;
    int m_lastHistoryLength = 0;
    int m_lastHistoryCursor = 0;
    bool m_collaborationEnabled = false;
};
