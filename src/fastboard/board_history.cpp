/*
 * Issues operation ids and moves them between an undo and a redo list, both used as stacks with
 * the newest id at the end. The lists hold ids only, so the caller builds and sends the operation
 * itself.
 */
#include "fastboard/board_history.h"

#include <QRandomGenerator>

#include <utility>

BoardHistory::BoardHistory(QString uid)
    : BoardHistory(std::move(uid), QRandomGenerator::system()->generate())
{
}

// For uid "u7" and nonce 255 the prefix is "u7:000000ff:" and the first id ends in 1. The prefix
// reads m_uid, which is declared first and so already set; the parameter has been moved from.
BoardHistory::BoardHistory(QString uid, quint32 nonce)
    : m_uid(std::move(uid))
    , m_prefix(m_uid + QLatin1Char(':') + QStringLiteral("%1").arg(nonce, 8, 16, QLatin1Char('0')) + QLatin1Char(':'))
{
}

QString BoardHistory::nextId()
{
    return m_prefix + QString::number(++m_counter);
}

void BoardHistory::recordNew(const QString &opId)
{
    m_undo.append(opId);
    m_redo.clear();
}

std::optional<QString> BoardHistory::takeUndo()
{
    if (m_undo.isEmpty())
        return std::nullopt;
    m_redo.append(m_undo.takeLast());
    return m_redo.last();
}

std::optional<QString> BoardHistory::takeRedo()
{
    if (m_redo.isEmpty())
        return std::nullopt;
    m_undo.append(m_redo.takeLast());
    return m_undo.last();
}

void BoardHistory::refused(const PendingOp &op)
{
    const auto *undo = std::get_if<UndoOp>(&op.op);
    // For a refused undo or redo the id to forget is its target, because the undo's own id was
    // never recorded.
    const QString &target = undo ? undo->of : op.id;
    m_undo.removeAll(target);
    m_redo.removeAll(target);
}

void BoardHistory::restart(const QStringList &undoable)
{
    // The counter runs on, so ids stay unique across a restart.
    m_undo = undoable;
    m_redo.clear();
}

bool isUndoable(const BoardOp &op)
{
    return std::holds_alternative<AddOp>(op) || std::holds_alternative<EraseOp>(op);
}
