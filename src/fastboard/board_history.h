#pragma once

#include "fastboard/pending_op.h"

#include <QString>
#include <QStringList>

#include <optional>

// This member's own history in one board room: the ids of its operations and
// its undo and redo lists. An id is "<uid>:<nonce>:<counter>" with a random
// 32-bit nonce chosen once per history (so a restarted program never reuses
// an id) and a counter that grows by one per operation.
//
// The undo list holds this member's stroke, image and erase operations that
// are in effect, oldest first; the redo list those it took back, most recent
// last. Pages are not part of the history.
class BoardHistory
{
public:
    explicit BoardHistory(QString uid);
    // With a fixed nonce, for tests.
    BoardHistory(QString uid, quint32 nonce);

    QString uid() const { return m_uid; }
    QString nextId();

    // A new stroke, image or erase operation: undoable, and the redo list is cleared.
    void recordNew(const QString &opId);
    // The operation to take back next, moved to the redo list.
    std::optional<QString> takeUndo();
    // The operation to put back next, moved to the undo list.
    std::optional<QString> takeRedo();
    // The service refused one of this member's operations. A refused stroke,
    // image or erase leaves the history; so does the target of a refused undo
    // or redo, which the service would refuse again (folded away, or not ours).
    void refused(const PendingOp &op);
    // Starts again after a full scene or a reset: only the given operations
    // (still pending, so applied on top of the new scene) can be taken back.
    void restart(const QStringList &undoable);

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    const QStringList &undoList() const { return m_undo; }
    const QStringList &redoList() const { return m_redo; }

private:
    QString m_uid;
    QString m_prefix; // "<uid>:<nonce>:"
    quint64 m_counter = 0;
    QStringList m_undo;
    QStringList m_redo;
};

// True for the operations the history holds: stroke, image and erase.
bool isUndoable(const BoardOp &op);
