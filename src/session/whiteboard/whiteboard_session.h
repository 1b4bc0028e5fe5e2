#pragma once

#include "session/whiteboard/stroke_page_binding.h"
#include "wire/records/whiteboard_role.h"
#include "wire/strokes/stroke_merge.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// Binds one drawing canvas to one sync port for the shared lecture board.
// Publishes the whole visible page when the local user commits, undoes, redoes
// or clears, and rewrites the canvas when remote page state arrives. Every page
// is kept as author buckets and shown as their merge; the canvas, revisions
// and change detection are the StrokePageBinding's.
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
    explicit WhiteboardSession(WhiteboardRole role, WhiteboardSyncPort *syncPort = nullptr, QString authorClientId = {},
                               PageIndexCallback onPageIndexChanged = {}, QObject *parent = nullptr);
    ~WhiteboardSession() override;

    // The canvas and its view transform; nullptr after dispose().
    DrawingController *controller() const { return m_binding.controller(); }
    ViewTransform *viewTransform() const { return m_binding.viewTransform(); }

    WhiteboardRole role() const { return m_role; }
    qint64 currentPageIndex() const { return m_binding.currentPageIndex(); }
    qint64 revision() const { return m_binding.revision(); }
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
    std::optional<StrokeList> takeRemotePage(qint64 pageIndex, const StrokeList &strokes);
    void ingestRemoteStrokes(qint64 pageIndex, const StrokeList &strokes);
    StrokeList mergedStrokesForPage(qint64 pageIndex) const;
    void handleLocalChange(StrokePageBinding::LocalChange change);
    void publishSnapshot();
    void publishClear();
    AuthorStrokeBuckets::Bucket visibleStrokesJson() const;
    QString selfAuthorKey() const;

    WhiteboardRole m_role;
    QString m_authorClientId;
    bool m_collaborationEnabled = false;
    std::map<qint64, AuthorStrokeBuckets> m_pageBuckets;
    StrokePageBinding m_binding;
};
