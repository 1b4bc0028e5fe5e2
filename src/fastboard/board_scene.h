#pragma once

#include "fastboard/pending_op.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <compare>
#include <map>
#include <vector>

// What one change of the scene did, for a view that repaints only that: the
// elements that appeared and disappeared, whether the whole scene was
// replaced, and whether the page count or the current page moved.
struct SceneChange
{
    std::vector<BoardElementPtr> shown;
    std::vector<BoardElementPtr> hidden;
    bool replaced = false;
    bool pagesChanged = false;

    bool isEmpty() const { return shown.empty() && hidden.empty() && !replaced && !pagesChanged; }
    void merge(SceneChange other);
};

// The scene of one board room, built from its operations; no network.
//
// Each stroke, image or erase operation is in effect from its acceptance until
// an undo names it, again after a redo names it, and so on. An element is in
// the scene when the operation that added it is in effect and no erase in
// effect names it on its page. That depends only on which operations are in
// effect, so this member's own operations apply at once (pending until the
// service acknowledges or refuses them) and everybody else's as they arrive;
// an operation id already applied is ignored.
//
// Drawing order per page: elements by the sequence number of the operation
// that added them, this member's pending elements on top in the order drawn. Page count and current
// page: those of the latest page operation by sequence number, with this
// member's pending page operations applied on top.
class BoardScene
{
public:
    // This member's operation, applied at once and kept pending. Ignored (empty
    // change) when its id was applied before or it is a reset.
    SceneChange applyOwn(const QString &id, const BoardOp &op);
    // The service accepted a pending operation under `seq`.
    SceneChange acknowledge(const QString &id, qint64 seq);
    // The service refused a pending operation: it is dropped and its effect
    // taken back. `refused` receives the operation when there was one.
    SceneChange refuse(const QString &id, PendingOp *refused = nullptr);
    // An operation the service accepted under `seq`, by anybody. One of this
    // member's pending operations seen here (a replay after a lost
    // acknowledgement) counts as acknowledged. A repeated id changes nothing.
    // `restored`: the elements an undo or redo brings back; those not held
    // yet are added (they were gone before this member got its scene).
    SceneChange applyAccepted(qint64 seq, const QString &id, const BoardOp &op,
                              const std::vector<PlacedElement> &restored = {});
    // The room's page state as of `seq` (the join answer): page operations up
    // to that number are already counted in it.
    SceneChange setPageState(int pages, int page, qint64 seq);
    // Everything acknowledged is replaced by these elements and the page state
    // as of `seq`; pending operations stay on top.
    SceneChange replaceScene(const std::vector<PlacedElement> &elements, int pages, int page, qint64 seq);

    // The elements of a page in drawing order.
    std::vector<BoardElementPtr> elements(int page) const;
    // The element with this id when it is in the scene.
    BoardElementPtr element(const QString &id) const;
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    // The highest sequence number applied, acknowledged or joined at.
    qint64 lastSeq() const { return m_lastSeq; }
    // Pending operations in the order they were applied.
    const std::vector<PendingOp> &pendingOps() const { return m_pending; }
    bool isPending(const QString &id) const;
    // Whether a stroke, image or erase operation is in effect now (pending
    // operations counted); false for an unknown id.
    bool isInEffect(const QString &opId) const;

private:
    struct OrderKey
    {
        int tier = 0; // 0 accepted, 1 pending
        qint64 seq = 0; // of the adding operation, once accepted
        qint64 index = 0; // place in the order drawn while pending
        auto operator<=>(const OrderKey &) const = default;
    };

    // A stroke, image or erase operation.
    struct Effect
    {
        BoardElementPtr element; // set for stroke and image
        EraseOp erase; // for erase
        bool acceptedInEffect = true; // as the service's accepted operations leave it
        bool pending = false;
        bool shown = false; // element currently in m_pages
        OrderKey key;
    };

    SceneChange applyEffect(const QString &id, const BoardOp &op, bool pending, qint64 seq);
    // Holds an accepted element, in effect, unless its id is held already;
    // whether it did. The caller puts it on its page.
    bool holdAccepted(const PlacedElement &placed);
    void refreshTarget(const QString &opId, SceneChange &change);
    void refreshElement(const QString &elementId, SceneChange &change);
    bool isErased(const QString &elementId, int page) const;
    void forgetEffect(const QString &id, SceneChange &change);
    // Drops every accepted effect, keeping the pending ones.
    void dropAccepted();
    void rebuildPages(SceneChange &change);
    bool recomputePages();

    QHash<QString, Effect> m_effects;
    QHash<QString, QStringList> m_erasersOf; // element id -> erase operations naming it
    QSet<QString> m_applied; // every operation id applied, any kind
    std::vector<PendingOp> m_pending;
    std::map<int, std::map<OrderKey, BoardElementPtr>> m_pages; // elements in the scene
    qint64 m_nextPendingIndex = 0;
    qint64 m_lastSeq = 0;

    // Page state as the accepted operations leave it, and as shown.
    int m_acceptedPageCount = 1;
    int m_acceptedPage = 0;
    qint64 m_pageSeq = 0;
    int m_pageCount = 1;
    int m_currentPage = 0;
};
