/*
 * Keeps one member's protocol state and turns each service frame or local command into a
 * SessionOutcome that the caller has to carry out, since nothing is sent from here. opened()
 * returns the join frame; the join answer is then held while scene parts collect beside it, and
 * the synced frame swaps them in and lists the pending operations for resending. Local operations
 * reach the scene at once, and the synced flag decides whether their frame goes out now or waits
 * for that resend.
 */
#include "fastboard/board_session.h"

#include "wire/board/board_frame_writer.h"

#include <iterator>
#include <utility>

BoardSession::BoardSession(BoardHistory history)
    : m_history(std::move(history))
{
}

QByteArray BoardSession::opened(const QString &room, const QString &token)
{
    m_synced = false;
    // An answer or scene parts left from a connection that broke before synced must go, or they
    // would be mixed into this join's.
    m_joined.reset();
    m_incomingScene.clear();
    board_frame::Join join{board_frame::kProtocolVersion, room, m_history.uid(), token, std::nullopt};
    if (m_everSynced)
        join.since = m_scene.lastSeq();
    return frameJson(join);
}

SessionOutcome BoardSession::receive(const ServiceFrame &frame)
{
    SessionOutcome outcome;
    if (const auto *joined = std::get_if<board_frame::Joined>(&frame)) {
        m_joined = *joined;
        m_writable = joined->writable;
        m_incomingScene.clear();
        if (!joined->fullScene)
            outcome.change = m_scene.setPageState(joined->pages, joined->page, joined->seq);
    } else if (const auto *scene = std::get_if<board_frame::Scene>(&frame)) {
        // Parts are only collected here; the scene on show stays as it is until synced() swaps in
        // the whole set.
        if (m_joined && m_joined->fullScene)
            m_incomingScene.insert(m_incomingScene.end(), scene->elements.begin(), scene->elements.end());
    } else if (std::holds_alternative<board_frame::Synced>(frame)) {
        return synced();
    } else if (const auto *ack = std::get_if<board_frame::Ack>(&frame)) {
        outcome.change = m_scene.acknowledge(ack->id, ack->seq);
    } else if (const auto *op = std::get_if<board_frame::Accepted>(&frame)) {
        outcome.change = m_scene.applyAccepted(op->seq, op->id, op->op, op->restored);
        // The scene has to take the reset first, because restartHistory() reads the operations
        // that are still pending after it.
        if (std::holds_alternative<ResetOp>(op->op)) {
            restartHistory();
            outcome.historyChanged = true;
        }
    } else if (const auto *error = std::get_if<board_frame::Error>(&frame); error && error->id) {
        PendingOp refused;
        outcome.change = m_scene.refuse(*error->id, &refused);
        // The id stays empty when the scene held no such pending operation, and the history is
        // then left alone.
        if (!refused.id.isEmpty()) {
            m_history.refused(refused);
            outcome.historyChanged = true;
        }
    }
    return outcome;
}

SessionOutcome BoardSession::synced()
{
    SessionOutcome outcome;
    if (!m_joined)
        return outcome;
    if (m_joined->fullScene) {
        outcome.change = m_scene.replaceScene(std::exchange(m_incomingScene, {}), m_joined->pages, m_joined->page,
                                              m_joined->seq);
        restartHistory();
        outcome.historyChanged = true;
    }
    m_joined.reset();
    m_synced = true;
    m_everSynced = true;
    for (const PendingOp &pending : m_scene.pendingOps())
        outcome.frames.push_back(frameJson(board_frame::Op{pending.id, pending.op}));
    return outcome;
}

void BoardSession::restartHistory()
{
    // What is still pending lies on top of the new scene and can still be taken back.
    QStringList undoable;
    for (const PendingOp &pending : m_scene.pendingOps()) {
        if (isUndoable(pending.op))
            undoable.append(pending.id);
    }
    m_history.restart(undoable);
}

SessionOutcome BoardSession::submit(const QString &id, const BoardOp &op)
{
    SessionOutcome outcome;
    outcome.change = m_scene.applyOwn(id, op);
    if (isUndoable(op)) {
        m_history.recordNew(id);
        outcome.historyChanged = true;
    }
    if (m_synced)
        outcome.frames.push_back(frameJson(board_frame::Op{id, op}));
    return outcome;
}

SessionOutcome BoardSession::undo()
{
    const auto target = m_history.takeUndo();
    if (!target)
        return {};
    SessionOutcome outcome = submit(nextId(), UndoOp{*target, false});
    // submit() sets this only for operations that isUndoable() accepts, whereas taking the target
    // has changed the lists either way.
    outcome.historyChanged = true;
    return outcome;
}

SessionOutcome BoardSession::redo()
{
    const auto target = m_history.takeRedo();
    if (!target)
        return {};
    SessionOutcome outcome = submit(nextId(), UndoOp{*target, true});
    outcome.historyChanged = true;
    return outcome;
}
