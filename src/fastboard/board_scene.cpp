/*
 * Keeps a board's visible state from accepted operations plus this member's pending ones. Each
 * stroke, image or erase has an entry in m_effects, and whether an element shows is worked out
 * again from those entries and the pending list rather than switched by hand. Own operations take
 * effect at once through applyOwn, then acknowledge settles them or refuse removes them; other
 * members' operations enter through applyAccepted. m_pages holds only shown elements, sorted by
 * key, and must agree with each entry's shown flag and key. Each change of state returns a
 * SceneChange listing what to repaint.
 */
#include "fastboard/board_scene.h"

#include "wire/records/board_limits.h"
#include "wire/util/overloaded.h"

#include <algorithm>
#include <utility>

namespace {

// The page state after one page operation; an index out of range changes nothing.
void applyPageOp(const PageOp &op, int &pages, int &page)
{
    // Without an index the operation adds a page and moves to it: 3 pages at page 0 become 4 at
    // page 3. At the page limit the count stays and only the move to the last page happens.
    if (!op.go) {
        if (pages < board_limits::kMaxPages)
            ++pages;
        page = pages - 1;
    } else if (*op.go >= 0 && *op.go < pages) {
        page = *op.go;
    }
}

} // namespace

// The lists are joined in order without removing repeats, and a flag set on either side stays set.
void SceneChange::merge(SceneChange other)
{
    std::move(other.shown.begin(), other.shown.end(), std::back_inserter(shown));
    std::move(other.hidden.begin(), other.hidden.end(), std::back_inserter(hidden));
    replaced = replaced || other.replaced;
    pagesChanged = pagesChanged || other.pagesChanged;
}

SceneChange BoardScene::applyOwn(const QString &id, const BoardOp &op)
{
    // A reset is not shown ahead of its acceptance. Since it enters neither m_applied nor
    // m_pending, it takes full effect when applyAccepted brings it.
    if (m_applied.contains(id) || std::holds_alternative<ResetOp>(op))
        return {};
    m_applied.insert(id);
    // The operation must be in m_pending before its effect is applied: isInEffect and
    // recomputePages read pending undos and page operations from that list.
    m_pending.push_back(PendingOp{id, op});
    return applyEffect(id, op, true, 0);
}

SceneChange BoardScene::acknowledge(const QString &id, qint64 seq)
{
    const auto found = std::find_if(m_pending.begin(), m_pending.end(), [&](const PendingOp &p) { return p.id == id; });
    // An unknown or already settled id changes nothing, so a repeated acknowledgement does no
    // harm.
    if (found == m_pending.end())
        return {};
    const PendingOp acknowledged = std::move(*found);
    // Removed before the visit, so that the recalculations below rest on the accepted state and
    // the operations still pending.
    m_pending.erase(found);
    m_lastSeq = std::max(m_lastSeq, seq);
    SceneChange change;
    std::visit(Overloaded{
                   [&](const AddOp &) {
                       Effect &effect = m_effects[id];
                       effect.pending = false;
                       const OrderKey key{0, seq, 0};
                       if (effect.shown) {
                           // The page entry has to be erased under its old key before effect.key
                           // is overwritten, or it could no longer be found. For example, a
                           // pending key {1, 0, 4} acknowledged with seq 57 becomes {0, 57, 0}.
                           auto &page = m_pages[effect.element->page];
                           page.erase(effect.key);
                           page.emplace(key, effect.element);
                       }
                       effect.key = key;
                   },
                   [&](const EraseOp &) { m_effects[id].pending = false; },
                   [&](const UndoOp &undo) {
                       if (const auto target = m_effects.find(undo.of); target != m_effects.end())
                           target->acceptedInEffect = undo.redo;
                       refreshTarget(undo.of, change);
                   },
                   [&](const PageOp &page) {
                       // A page state taken over at seq 40 already includes everything up to 40.
                       // An acknowledgement with seq 38 that arrives later must not add its page a
                       // second time.
                       if (seq > m_pageSeq) {
                           applyPageOp(page, m_acceptedPageCount, m_acceptedPage);
                           m_pageSeq = seq;
                       }
                       change.pagesChanged = recomputePages();
                   },
                   [](const ResetOp &) {},
               },
               acknowledged.op);
    return change;
}

// The id stays in m_applied, so a refused operation is not applied again if its id turns up later.
SceneChange BoardScene::refuse(const QString &id, PendingOp *refused)
{
    const auto found = std::find_if(m_pending.begin(), m_pending.end(), [&](const PendingOp &p) { return p.id == id; });
    if (found == m_pending.end())
        return {};
    PendingOp dropped = std::move(*found);
    m_pending.erase(found);
    SceneChange change;
    std::visit(Overloaded{
                   [&](const AddOp &) { forgetEffect(id, change); },
                   [&](const EraseOp &erase) {
                       // The erase has to be forgotten first; only then does refreshElement find
                       // the elements no longer erased and show them again. The loop reads the
                       // dropped operation because the entry is gone.
                       forgetEffect(id, change);
                       for (const QString &element : erase.elements)
                           refreshElement(element, change);
                   },
                   [&](const UndoOp &undo) { refreshTarget(undo.of, change); },
                   [&](const PageOp &) { change.pagesChanged = recomputePages(); },
                   [](const ResetOp &) {},
               },
               dropped.op);
    // Moved out only after the visit, which still reads it. When the id was not pending, the
    // caller's object is left untouched.
    if (refused)
        *refused = std::move(dropped);
    return change;
}

SceneChange BoardScene::applyAccepted(qint64 seq, const QString &id, const BoardOp &op,
                                      const std::vector<PlacedElement> &restored)
{
    // An own operation coming back as accepted counts as its acknowledgement, since its effect is
    // already in the scene.
    if (isPending(id))
        return acknowledge(id, seq);
    m_lastSeq = std::max(m_lastSeq, seq);
    if (m_applied.contains(id))
        return {};
    m_applied.insert(id);
    SceneChange change;
    // Restored elements must be held before the undo or redo is applied, because refreshing an
    // element that is not held does nothing. If a known erase still hides one, applyEffect shows
    // it once that erase is undone.
    for (const PlacedElement &placed : restored) {
        if (holdAccepted(placed))
            refreshElement(placed.element->id, change);
    }
    change.merge(applyEffect(id, op, false, seq));
    return change;
}

// Adds the element without showing it, so the caller must refresh it or rebuild the pages. An
// element already held keeps its entry, pending state included, and gives false.
bool BoardScene::holdAccepted(const PlacedElement &placed)
{
    if (!placed.element || m_effects.contains(placed.element->id))
        return false;
    m_applied.insert(placed.element->id);
    Effect &effect = m_effects[placed.element->id];
    effect.element = placed.element;
    effect.key = OrderKey{0, placed.seq, 0};
    return true;
}

SceneChange BoardScene::applyEffect(const QString &id, const BoardOp &op, bool pending, qint64 seq)
{
    SceneChange change;
    std::visit(Overloaded{
                   [&](const AddOp &add) {
                       if (!add.element)
                           return;
                       // The entry is stored under the operation's id, which is also the element's
                       // id. If an erase naming it came earlier, m_erasersOf already lists that
                       // erase and the new element stays hidden.
                       Effect &effect = m_effects[id];
                       effect.element = add.element;
                       effect.pending = pending;
                       effect.key = pending ? OrderKey{1, 0, m_nextPendingIndex++} : OrderKey{0, seq, 0};
                       refreshElement(id, change);
                   },
                   [&](const EraseOp &erase) {
                       Effect &effect = m_effects[id];
                       effect.erase = erase;
                       effect.pending = pending;
                       for (const QString &element : erase.elements) {
                           // Recorded even when the element is not held yet, so that the erase
                           // works once the element arrives.
                           m_erasersOf[element].append(id);
                           refreshElement(element, change);
                       }
                   },
                   [&](const UndoOp &undo) {
                       // A pending undo leaves the accepted flag alone, as isInEffect finds it in
                       // m_pending. Dropping it on refusal therefore brings the earlier state back
                       // with nothing to reverse.
                       if (!pending) {
                           if (const auto target = m_effects.find(undo.of); target != m_effects.end())
                               target->acceptedInEffect = undo.redo;
                       }
                       refreshTarget(undo.of, change);
                   },
                   [&](const PageOp &page) {
                       if (!pending && seq > m_pageSeq) {
                           applyPageOp(page, m_acceptedPageCount, m_acceptedPage);
                           m_pageSeq = seq;
                       }
                       change.pagesChanged = recomputePages();
                   },
                   [&](const ResetOp &) {
                       // Pending operations survive a reset and are shown on top of the single
                       // empty page.
                       dropAccepted();
                       m_acceptedPageCount = 1;
                       m_acceptedPage = 0;
                       m_pageSeq = seq;
                       rebuildPages(change);
                   },
               },
               op);
    return change;
}

SceneChange BoardScene::setPageState(int pages, int page, qint64 seq)
{
    // The count is clamped first because the page depends on it, and at least one page keeps the
    // second range valid: 0 pages at page 4 become 1 page at page 0.
    m_acceptedPageCount = std::clamp(pages, 1, board_limits::kMaxPages);
    m_acceptedPage = std::clamp(page, 0, m_acceptedPageCount - 1);
    m_pageSeq = seq;
    m_lastSeq = std::max(m_lastSeq, seq);
    SceneChange change;
    change.pagesChanged = recomputePages();
    return change;
}

SceneChange BoardScene::replaceScene(const std::vector<PlacedElement> &elements, int pages, int page, qint64 seq)
{
    dropAccepted();
    // One of this member's pending elements that the service already holds
    // stays pending until its acknowledgement comes (it is not held again).
    for (const PlacedElement &placed : elements)
        holdAccepted(placed);
    // Assigned outright, since a new scene may have a lower number than the old one: from 90 down
    // to 12, say. It must come before setPageState, whose maximum would otherwise keep 90.
    m_lastSeq = seq;
    SceneChange change = setPageState(pages, page, seq);
    rebuildPages(change);
    return change;
}

// Elements come in key order, which is the order of the map; a page without entries gives an empty
// list.
std::vector<BoardElementPtr> BoardScene::elements(int page) const
{
    std::vector<BoardElementPtr> result;
    if (const auto found = m_pages.find(page); found != m_pages.end()) {
        result.reserve(found->second.size());
        for (const auto &[key, element] : found->second)
            result.push_back(element);
    }
    return result;
}

BoardElementPtr BoardScene::element(const QString &id) const
{
    const auto found = m_effects.find(id);
    // Gives null for a hidden element as well as for an unknown id or the id of an erase.
    return found != m_effects.end() && found->shown ? found->element : nullptr;
}

bool BoardScene::isPending(const QString &id) const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [&](const PendingOp &p) { return p.id == id; });
}

bool BoardScene::isInEffect(const QString &opId) const
{
    const auto found = m_effects.find(opId);
    if (found == m_effects.end())
        return false;
    // The latest pending undo or redo naming it decides; else the accepted state.
    for (auto pending = m_pending.rbegin(); pending != m_pending.rend(); ++pending) {
        // With an undo and then a redo of the same operation pending, the search from the back
        // meets the redo first and answers true. If the redo is refused, the undo decides and the
        // answer becomes false.
        if (const auto *undo = std::get_if<UndoOp>(&pending->op); undo && undo->of == opId)
            return undo->redo;
    }
    return found->acceptedInEffect;
}

void BoardScene::refreshTarget(const QString &opId, SceneChange &change)
{
    const auto found = m_effects.find(opId);
    if (found == m_effects.end())
        return;
    if (found->element) {
        refreshElement(opId, change);
        return;
    }
    // An erase has no element of its own, so the elements it names are refreshed. The list is
    // copied to keep the loop independent of m_effects, which refreshElement searches again.
    const QStringList named = found->erase.elements;
    for (const QString &element : named)
        refreshElement(element, change);
}

bool BoardScene::isErased(const QString &elementId, int page) const
{
    const auto erasers = m_erasersOf.find(elementId);
    if (erasers == m_erasersOf.end())
        return false;
    // An erase counts only on its own page and while in effect. If two erases hit the same stroke,
    // undoing one leaves it hidden by the other.
    return std::any_of(erasers->begin(), erasers->end(), [&](const QString &eraseId) {
        const auto erase = m_effects.find(eraseId);
        return erase != m_effects.end() && erase->erase.page == page && isInEffect(eraseId);
    });
}

void BoardScene::refreshElement(const QString &elementId, SceneChange &change)
{
    const auto found = m_effects.find(elementId);
    if (found == m_effects.end() || !found->element)
        return;
    const BoardElementPtr element = found->element;
    const bool show = isInEffect(elementId) && !isErased(elementId, element->page);
    // Nothing is reported when the visibility stays the same, so repeated calls neither insert
    // twice nor fill the change with repeats.
    if (show == found->shown)
        return;
    found->shown = show;
    if (show) {
        m_pages[element->page].emplace(found->key, element);
        change.shown.push_back(element);
    } else {
        m_pages[element->page].erase(found->key);
        change.hidden.push_back(element);
    }
}

void BoardScene::forgetEffect(const QString &id, SceneChange &change)
{
    const auto found = m_effects.find(id);
    if (found == m_effects.end())
        return;
    if (found->shown) {
        m_pages[found->element->page].erase(found->key);
        change.hidden.push_back(found->element);
    }
    // removeAll also covers an erase that named the same element twice. The elements are not
    // refreshed here; that is left to the caller.
    for (const QString &element : std::as_const(found->erase.elements)) {
        if (const auto erasers = m_erasersOf.find(element); erasers != m_erasersOf.end()) {
            erasers->removeAll(id);
            if (erasers->isEmpty())
                m_erasersOf.erase(erasers);
        }
    }
    // Must come last, as the lines above still read the entry through found.
    m_effects.erase(found);
}

// Leaves m_pages out of step with m_effects, so rebuildPages must follow, as it does in both
// callers.
void BoardScene::dropAccepted()
{
    QHash<QString, Effect> kept;
    QSet<QString> applied;
    for (const PendingOp &pending : m_pending) {
        applied.insert(pending.id);
        if (const auto found = m_effects.constFind(pending.id); found != m_effects.constEnd())
            kept.insert(pending.id, *found);
    }
    m_effects = std::move(kept);
    m_applied = std::move(applied);
    // Built anew from the kept entries, so that no dropped erase goes on being listed for an
    // element.
    m_erasersOf.clear();
    for (auto effect = m_effects.cbegin(); effect != m_effects.cend(); ++effect) {
        for (const QString &element : effect->erase.elements)
            m_erasersOf[element].append(effect.key());
    }
}

void BoardScene::rebuildPages(SceneChange &change)
{
    m_pages.clear();
    QStringList elements;
    for (auto effect = m_effects.begin(); effect != m_effects.end(); ++effect) {
        // The flag must be cleared because m_pages was emptied; refreshElement would otherwise see
        // no difference and leave the element out. The order of the ids does not matter, since the
        // page maps sort by key.
        effect->shown = false;
        if (effect->element)
            elements.append(effect.key());
    }
    for (const QString &element : std::as_const(elements))
        refreshElement(element, change);
    // A replaced scene is repainted whole; the element lists would only repeat it.
    change.shown.clear();
    change.hidden.clear();
    change.replaced = true;
    // The earlier value is kept because setPageState may have recalculated the pages already, in
    // which case this call finds no difference.
    change.pagesChanged = recomputePages() || change.pagesChanged;
}

bool BoardScene::recomputePages()
{
    int pages = m_acceptedPageCount;
    int page = m_acceptedPage;
    // Pending page operations are replayed in order on the accepted state. With 2 accepted pages
    // at page 0, a pending add and a move to page 2 give 3 pages at page 2. If the add is refused,
    // index 2 is out of range and the result is page 0 of 2.
    for (const PendingOp &pending : m_pending) {
        if (const auto *pageOp = std::get_if<PageOp>(&pending.op))
            applyPageOp(*pageOp, pages, page);
    }
    const bool changed = pages != m_pageCount || page != m_currentPage;
    m_pageCount = pages;
    m_currentPage = page;
    return changed;
}
