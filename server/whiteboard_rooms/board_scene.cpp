/*
 * Holds one board in memory as a snapshot and a log of the operations after it, and works out what
 * each new operation does to it. Changes come in pairs around the caller's write to storage:
 * prepare and apply, foldPlan and applyFold, prepareReset and applyReset. The first of each pair
 * is const, and the second must run on the scene the first one saw. Stored and new operations both
 * go through record and setInEffect, so loading a board replays it by the same rules as drawing on
 * it.
 */
#include "whiteboard_rooms/board_scene.h"

#include "wire/board/board_errors.h"
#include "wire/board/board_frame_reader.h"
#include "wire/board/board_frame_writer.h"
#include "wire/records/board_limits.h"

#include <QSet>

namespace server {
namespace {

// The page state after one page operation.
void applyPageOp(const std::optional<int> &goPage, int &pages, int &currentPage)
{
    // Pages count from 0, and a new page goes to the end and becomes the current one: 3 pages
    // become 4, with page 3 current.
    if (goPage) {
        currentPage = *goPage;
    } else {
        ++pages;
        currentPage = pages - 1;
    }
}

// The element a stroke or image operation adds; nothing for other kinds.
const BoardElement *addedElement(const BoardOp &operation)
{
    const auto *add = std::get_if<AddOp>(&operation);
    return add ? add->element.get() : nullptr;
}

} // namespace

BoardScene::BoardScene(const StoredBoard &stored)
    : m_seq(stored.snapshotSeq)
    , m_snapshotSeq(stored.snapshotSeq)
    , m_pages(stored.pages)
    , m_currentPage(stored.currentPage)
    , m_snapshotPages(stored.pages)
    , m_snapshotCurrentPage(stored.currentPage)
{
    // The snapshot's elements come first, because the logged operations replayed below may erase
    // them.
    for (const StoredElement &element : stored.elements) {
        m_elements.emplace(element.seq, Element{element.id, element.page, element.json});
        m_elementSeq.insert(element.id, element.seq);
        ++m_presentPerPage[element.page];
    }
    BoardFrameReader reader(qsizetype(json::kMaxDocumentBytes));
    for (const StoredOp &op : stored.ops) {
        const BoardOp operation = reader.readStoredOperation(op.body, op.id, op.author);
        std::optional<StoredElement> element;
        if (const BoardElement *added = addedElement(operation))
            element = StoredElement{op.seq, op.id, added->page, elementJson(*added, op.seq)};
        LoggedOp logged = loggedOp(op, operation, memberFrame(op));
        // Stored operations keep the state their last undo or redo gave them.
        const bool inEffect = logged.inEffect;
        logged.inEffect = true;
        // record always counts an operation as in effect, so one that was undone is recorded first
        // and then switched off. For an undone erase the count goes from 0 to 1 and back to 0, and
        // its elements stay present. Undo and redo operations change nothing themselves during the
        // replay.
        record(op.seq, std::move(logged), element);
        if (!inEffect)
            setInEffect(m_log.at(op.seq), false);
    }
}

std::optional<qint64> BoardScene::loggedSeq(const QString &id) const
{
    // Only the log is searched. An id whose operation was folded gives nullopt, just like an
    // unknown one.
    const auto found = m_logSeq.constFind(id);
    return found == m_logSeq.cend() ? std::nullopt : std::optional<qint64>(*found);
}

PreparedOp BoardScene::prepare(const QString &id, const QString &author, BoardOp operation) const
{
    const auto refuse = [&](BoardError error) { throw BoardRefusal(error, id); };
    PreparedOp prepared;
    // The seq is provisional: it is one past the last this scene knows, and belongs to the
    // operation only once the caller has stored it.
    prepared.op = StoredOp{m_seq + 1, id, author, QByteArray(), true};
    QList<QByteArray> restored;

    if (const BoardElement *added = addedElement(operation)) {
        if (added->page >= m_pages)
            refuse(BoardError::badFrame);
        if (presentOn(added->page) >= board_limits::kMaxPageElements)
            refuse(BoardError::pageFull);
        // The operation's body and the element's own JSON are made together here, so the general
        // body further down is skipped when an element is set.
        AddedJson texts = addedJson(*added, prepared.op.seq);
        prepared.op.body = std::move(texts.operation);
        prepared.element = StoredElement{prepared.op.seq, id, added->page, std::move(texts.element)};
    } else if (const auto *erase = std::get_if<EraseOp>(&operation)) {
        if (erase->page >= m_pages)
            refuse(BoardError::badFrame);
        // Only elements that exist on that page are named: an erase cannot
        // reach an element added later, nor one of another page.
        EraseOp named{erase->page, {}};
        // An element already erased may be named again, which raises its count to 2. Duplicates
        // within one erase are left out: they too would raise it to 2, and elementsBroughtBack,
        // which looks for exactly 1, would not send the element on an undo. If no name is left,
        // the erase is still accepted with an empty list.
        for (const QString &elementId : erase->elements) {
            const auto seq = m_elementSeq.constFind(elementId);
            if (seq != m_elementSeq.cend() && m_elements.at(*seq).page == erase->page
                && !named.elements.contains(elementId))
                named.elements.append(elementId);
        }
        operation = std::move(named);
    } else if (const auto *history = std::get_if<UndoOp>(&operation)) {
        const std::optional<qint64> targetSeq = loggedSeq(history->of);
        if (!targetSeq) {
            // Folded away, or never seen: another member's id says so first.
            refuse(history->of.startsWith(author + QLatin1Char(':')) ? BoardError::notUndoable : BoardError::notYours);
        }
        const LoggedOp &target = m_log.at(*targetSeq);
        if (target.author != author)
            refuse(BoardError::notYours);
        // An undo needs a target in effect and a redo needs one that is not, so undoing twice in a
        // row is refused. Page operations and undos themselves cannot be targets.
        if ((target.kind != Kind::add && target.kind != Kind::erase) || target.inEffect == history->redo)
            refuse(BoardError::notUndoable);
        if (history->redo && target.kind == Kind::add) {
            // An element has the seq of the operation that added it, so the target's seq finds it
            // directly. A redone add puts the element back on its page, hence the same limit as
            // for a new one.
            const Element &element = m_elements.at(*targetSeq);
            if (presentOn(element.page) >= board_limits::kMaxPageElements)
                refuse(BoardError::pageFull);
        }
        prepared.toggledSeq = *targetSeq;
        prepared.toggledInEffect = history->redo;
        // This is worked out before the toggle is applied, so the counts it reads still include
        // the target's present state.
        restored = elementsBroughtBack(target, *targetSeq, history->redo);
    } else if (const auto *page = std::get_if<PageOp>(&operation)) {
        if (!page->go && m_pages >= board_limits::kMaxPages)
            refuse(BoardError::pageLimit);
        if (page->go && *page->go >= m_pages)
            refuse(BoardError::badFrame);
    }
    // An undo or redo is stored and sent with the elements it brings back,
    // whole, so that a member who never held them (it joined after they were
    // erased) can add them.
    if (!prepared.element)
        prepared.op.body = operationJson(operation, restored);
    prepared.operation = std::move(operation);
    prepared.frame = memberFrame(prepared.op);
    return prepared;
}

QList<QByteArray> BoardScene::elementsBroughtBack(const LoggedOp &target, qint64 targetSeq, bool redo) const
{
    QList<QByteArray> back;
    if (redo && target.kind == Kind::add) {
        const Element &element = m_elements.at(targetSeq);
        // If the element was erased while its add was undone, the redo alone does not make it
        // visible, and it is not sent.
        if (element.erasedBy == 0)
            back.append(element.json);
    } else if (!redo && target.kind == Kind::erase) {
        // Each element this erase alone keeps out of the scene.
        for (const QString &id : target.erased) {
            const auto seq = m_elementSeq.constFind(id);
            if (seq == m_elementSeq.cend())
                continue;
            const Element &element = m_elements.at(*seq);
            // The count still includes the erase being undone, so 1 means that no other erase
            // holds the element back. With two erases in effect the count is 2 and the first undo
            // brings nothing back; the second does.
            if (element.added && element.erasedBy == 1)
                back.append(element.json);
        }
    }
    return back;
}

void BoardScene::apply(const PreparedOp &prepared)
{
    // The operation is recorded before its target is switched, and toggledSeq is 0 for anything
    // but an undo or redo.
    record(prepared.op.seq, loggedOp(prepared.op, prepared.operation, prepared.frame), prepared.element);
    if (prepared.toggledSeq != 0)
        setInEffect(m_log.at(prepared.toggledSeq), prepared.toggledInEffect);
}

std::vector<QByteArray> BoardScene::elements() const
{
    std::vector<QByteArray> present;
    for (const auto &[seq, element] : m_elements) {
        if (element.present())
            present.push_back(element.json);
    }
    return present;
}

QList<QByteArray> BoardScene::framesAfter(qint64 since) const
{
    QList<QByteArray> frames;
    // upper_bound leaves out `since` itself: for 40, the first frame is the next logged one after
    // it.
    for (auto entry = m_log.upper_bound(since); entry != m_log.cend(); ++entry)
        frames.append(entry->second.frame);
    return frames;
}

std::optional<FoldPlan> BoardScene::foldPlan(int maxLogged, int keptLogged) const
{
    if (qsizetype(m_log.size()) <= maxLogged)
        return std::nullopt;
    FoldPlan plan;
    // The page state starts from the old snapshot and not from the current pages, which already
    // include page operations that stay in the log.
    plan.pages = m_snapshotPages;
    plan.currentPage = m_snapshotCurrentPage;
    QSet<qint64> dropped;
    // keptLogged must not exceed maxLogged, or this could step back past the start of the log.
    // With 5001 entries and 2500 kept, the first 2501 are folded.
    const auto end = std::prev(m_log.cend(), keptLogged);
    for (auto entry = m_log.cbegin(); entry != end; ++entry) {
        const auto &[seq, logged] = *entry;
        plan.upToSeq = seq;
        plan.foldedIds.append({logged.id, seq});
        switch (logged.kind) {
        case Kind::add:
            // An element taken back can never come back once its operation is folded.
            if (!logged.inEffect)
                dropped.insert(seq);
            break;
        case Kind::erase:
            // Once folded, an erase can no longer be undone, so its elements go for good. If it
            // was undone before, they stay.
            if (logged.inEffect) {
                for (const QString &elementId : logged.erased) {
                    const auto elementSeq = m_elementSeq.constFind(elementId);
                    if (elementSeq != m_elementSeq.cend())
                        dropped.insert(*elementSeq);
                }
            }
            break;
        case Kind::page:
            applyPageOp(logged.goPage, plan.pages, plan.currentPage);
            break;
        // The effect of an undo or redo is already in its target's inEffect, so there is nothing
        // more to carry over.
        case Kind::history:
            break;
        }
    }
    // A second pass is needed because an erase comes after the adds it names; only now is the set
    // of dropped elements complete. An element erased by an operation that stays in the log is
    // still kept, as that erase can be undone.
    for (auto entry = m_log.cbegin(); entry != end; ++entry) {
        if (entry->second.kind == Kind::add && !dropped.contains(entry->first)) {
            const Element &element = m_elements.at(entry->first);
            plan.addedElements.append(StoredElement{entry->first, element.id, element.page, element.json});
        }
    }
    plan.droppedElements = dropped.values();
    return plan;
}

void BoardScene::applyFold(const FoldPlan &plan)
{
    for (const qint64 seq : plan.droppedElements) {
        const auto element = m_elements.find(seq);
        if (element == m_elements.end())
            continue;
        if (element->second.present())
            --m_presentPerPage[element->second.page];
        // The id is read from the element, so it has to leave the index before the element is
        // erased.
        m_elementSeq.remove(element->second.id);
        m_elements.erase(element);
    }
    for (const auto &[id, seq] : plan.foldedIds) {
        m_logSeq.remove(id);
        m_log.erase(seq);
    }
    // Only the snapshot's state moves on. m_seq, m_pages and m_currentPage stay, since folding
    // does not change what the board shows.
    m_snapshotSeq = plan.upToSeq;
    m_snapshotPages = plan.pages;
    m_snapshotCurrentPage = plan.currentPage;
}

PreparedOp BoardScene::prepareReset(const QString &id) const
{
    PreparedOp prepared;
    // The author is empty because no member sent the reset. The operation field is left unset, as
    // applyReset does not read it.
    prepared.op = StoredOp{m_seq + 1, id, QString(), operationJson(ResetOp{}), true};
    prepared.frame = memberFrame(prepared.op);
    return prepared;
}

QList<std::pair<QString, qint64>> BoardScene::resetFoldedIds(const PreparedOp &reset) const
{
    QList<std::pair<QString, qint64>> ids;
    // Keeping the ids of the emptied log lets an operation that is sent again after the reset be
    // recognised, not drawn on the empty board. Call this before applyReset, which clears the log.
    for (const auto &[seq, logged] : m_log)
        ids.append({logged.id, seq});
    ids.append({reset.op.id, reset.op.seq});
    return ids;
}

void BoardScene::applyReset(const PreparedOp &reset)
{
    m_elements.clear();
    m_elementSeq.clear();
    m_log.clear();
    m_logSeq.clear();
    m_presentPerPage.clear();
    // The sequence goes on from the reset's own number and does not restart, so seqs handed out
    // before are not used again.
    m_seq = m_snapshotSeq = reset.op.seq;
    m_pages = m_snapshotPages = 1;
    m_currentPage = m_snapshotCurrentPage = 0;
}

BoardScene::LoggedOp BoardScene::loggedOp(const StoredOp &stored, const BoardOp &operation, QByteArray frame)
{
    // There is no branch for an add: its kind stays at LoggedOp's default.
    LoggedOp logged;
    logged.id = stored.id;
    logged.author = stored.author;
    logged.inEffect = stored.inEffect;
    logged.frame = std::move(frame);
    if (const auto *erase = std::get_if<EraseOp>(&operation)) {
        logged.kind = Kind::erase;
        logged.erased = erase->elements;
    } else if (std::holds_alternative<UndoOp>(operation)) {
        logged.kind = Kind::history;
    } else if (const auto *page = std::get_if<PageOp>(&operation)) {
        logged.kind = Kind::page;
        logged.goPage = page->go;
    }
    return logged;
}

QByteArray BoardScene::memberFrame(const StoredOp &op)
{
    return acceptedFrameJson(op.seq, op.id, op.author, op.body);
}

void BoardScene::record(qint64 seq, LoggedOp logged, const std::optional<StoredElement> &element)
{
    // Operations must be recorded in rising seq order, as the last one recorded sets the scene's
    // seq.
    m_seq = seq;
    if (element) {
        m_elements.emplace(seq, Element{element->id, element->page, element->json});
        m_elementSeq.insert(element->id, seq);
        ++m_presentPerPage[element->page];
    }
    if (logged.kind == Kind::erase) {
        for (const QString &id : logged.erased)
            changeElement(id, [](Element &erased) { ++erased.erasedBy; });
    } else if (logged.kind == Kind::page) {
        applyPageOp(logged.goPage, m_pages, m_currentPage);
    }
    // The id is read here, before the next line moves `logged` into the log.
    m_logSeq.insert(logged.id, seq);
    m_log.emplace(seq, std::move(logged));
}

template<typename Change>
void BoardScene::changeElement(const QString &id, Change change)
{
    const auto seq = m_elementSeq.constFind(id);
    if (seq == m_elementSeq.cend())
        return; // folded away for good
    Element &element = m_elements.at(*seq);
    const bool wasPresent = element.present();
    change(element);
    // The page count moves only when visibility does: a first erase gives 0 - 1 = -1, a second
    // erase of the same element 0 - 0 = 0.
    m_presentPerPage[element.page] += int(element.present()) - int(wasPresent);
}

void BoardScene::setInEffect(LoggedOp &logged, bool inEffect)
{
    // Call this only for a real change of state: erasures are counted, so switching the same erase
    // off twice would lower the count twice. prepare ensures this by refusing such an undo or
    // redo.
    logged.inEffect = inEffect;
    if (logged.kind == Kind::add) {
        changeElement(logged.id, [inEffect](Element &element) { element.added = inEffect; });
    } else if (logged.kind == Kind::erase) {
        for (const QString &id : logged.erased)
            changeElement(id, [inEffect](Element &element) { element.erasedBy += inEffect ? 1 : -1; });
    }
}

int BoardScene::presentOn(int page) const
{
    // A page that has no entry yet counts as 0.
    return m_presentPerPage.value(page);
}

} // namespace server
