/*
 * Keeps the lasting state of boards in SQL: a snapshot row with its elements, the operations after
 * it, and the ids of operations already folded in. The load method reads a board back, storeOp
 * appends an operation, storeFold moves older operations into the snapshot and storeReset empties
 * the board. Each store runs as one transaction, so its tables change together. storeOp and
 * storeReset first take the next sequence number through claimSeq, which is where a competing
 * writer is noticed.
 */
#include "whiteboard_rooms/board_room_repository.h"

#include "storage/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace server {

BoardRoomRepository::BoardRoomRepository(Database &database)
    : m_database(database)
{
}

StoredBoard BoardRoomRepository::load(const QString &boardUuid) const
{
    StoredBoard board;
    QSqlQuery snapshot = m_database.prepare(
        QStringLiteral("SELECT up_to_seq, pages, current_page FROM board_snapshots WHERE board_uuid = ?"));
    snapshot.addBindValue(boardUuid);
    Database::exec(snapshot, "reading a board snapshot");
    // A board without a snapshot row is no error: the fields keep the defaults of StoredBoard.
    if (snapshot.next()) {
        board.snapshotSeq = snapshot.value(0).toLongLong();
        board.pages = snapshot.value(1).toInt();
        board.currentPage = snapshot.value(2).toInt();
    }

    // Sorted because the sequence number is an element's place in the drawing order.
    QSqlQuery elements = m_database.prepare(
        QStringLiteral("SELECT seq, element_id, page, body FROM board_elements WHERE board_uuid = ? ORDER BY seq"));
    elements.addBindValue(boardUuid);
    Database::exec(elements, "reading board elements");
    while (elements.next()) {
        board.elements.append(StoredElement{elements.value(0).toLongLong(), elements.value(1).toString(),
                                            elements.value(2).toInt(), elements.value(3).toByteArray()});
    }

    // Undone operations are loaded too, with their flag off, so that a later redo still finds
    // them.
    QSqlQuery ops = m_database.prepare(
        QStringLiteral("SELECT seq, op_id, author, body, in_effect FROM board_ops WHERE board_uuid = ? ORDER BY seq"));
    ops.addBindValue(boardUuid);
    Database::exec(ops, "reading a board's operations");
    while (ops.next()) {
        board.ops.append(StoredOp{ops.value(0).toLongLong(), ops.value(1).toString(), ops.value(2).toString(),
                                  ops.value(3).toByteArray(), ops.value(4).toInt() != 0});
    }
    return board;
}

std::optional<qint64> BoardRoomRepository::foldedSeq(const QString &boardUuid, const QString &opId) const
{
    // Finds ids whose rows have left board_ops, and returns the number the operation was given; no
    // value means the id was never folded on this board. The Use object is held in a local because
    // the query reference below comes from it.
    StatementCache::Use lookup = m_database.prepareReused(
        QStringLiteral("SELECT seq FROM board_folded_ids WHERE board_uuid = ? AND op_id = ?"));
    QSqlQuery &query = lookup.query();
    query.addBindValue(boardUuid);
    query.addBindValue(opId);
    Database::exec(query, "reading a folded operation id");
    if (!query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

void BoardRoomRepository::storeOp(const QString &roomId, const QString &boardUuid, const PreparedOp &prepared)
{
    m_database.transaction([&] {
        // Comes first, so a writer that lost the race throws before it inserts an operation.
        claimSeq(roomId, boardUuid, prepared.op.seq);
        StatementCache::Use insertion = m_database.prepareReused(
            QStringLiteral("INSERT INTO board_ops (board_uuid, seq, room_id, op_id, author, body, in_effect) "
                           "VALUES (?, ?, ?, ?, ?, ?, 1)"));
        QSqlQuery &insert = insertion.query();
        insert.addBindValue(boardUuid);
        insert.addBindValue(prepared.op.seq);
        insert.addBindValue(roomId);
        insert.addBindValue(prepared.op.id);
        insert.addBindValue(prepared.op.author);
        insert.addBindValue(prepared.op.body);
        Database::exec(insert, "storing a board operation");
        // Numbers start at 1, so 0 is free to mean that nothing is toggled. The return leaves only
        // the lambda; the transaction still completes.
        if (prepared.toggledSeq == 0)
            return;
        StatementCache::Use toggling = m_database.prepareReused(
            QStringLiteral("UPDATE board_ops SET in_effect = ? WHERE board_uuid = ? AND seq = ?"));
        QSqlQuery &toggle = toggling.query();
        // An undo is a row of its own and also changes its target. Undoing operation 5 as number 8
        // inserts row 8 and sets in_effect of row 5 to 0; a redo as number 9 sets it back to 1.
        // Sharing the transaction keeps the flag and its cause together.
        toggle.addBindValue(prepared.toggledInEffect ? 1 : 0);
        toggle.addBindValue(boardUuid);
        toggle.addBindValue(prepared.toggledSeq);
        Database::exec(toggle, "storing an undo or redo");
    });
}

void BoardRoomRepository::storeFold(const QString &roomId, const QString &boardUuid, const FoldPlan &plan)
{
    // No sequence number is claimed, since folding adds no operation; it only changes how existing
    // ones are stored.
    m_database.transaction([&] {
        // Each statement is prepared once and run with every row's values.
        QSqlQuery insert = m_database.prepare(
            QStringLiteral("INSERT INTO board_elements (board_uuid, seq, room_id, element_id, page, body) "
                           "VALUES (?, ?, ?, ?, ?, ?)"));
        for (const StoredElement &element : plan.addedElements) {
            insert.bindValue(0, boardUuid);
            insert.bindValue(1, element.seq);
            insert.bindValue(2, roomId);
            insert.bindValue(3, element.id);
            insert.bindValue(4, element.page);
            insert.bindValue(5, element.json);
            Database::exec(insert, "storing a snapshot element");
        }
        QSqlQuery remove = m_database.prepare(
            QStringLiteral("DELETE FROM board_elements WHERE board_uuid = ? AND seq = ?"));
        // Runs after the insertions, so a number listed as both added and dropped ends up removed.
        for (const qint64 seq : plan.droppedElements) {
            remove.bindValue(0, boardUuid);
            remove.bindValue(1, seq);
            Database::exec(remove, "removing a snapshot element");
        }
        // The bound is inclusive: with upToSeq 40, operation 40 goes and 41 stays to be loaded on
        // top of the snapshot.
        QSqlQuery fold = m_database.prepare(QStringLiteral("DELETE FROM board_ops WHERE board_uuid = ? AND seq <= ?"));
        fold.addBindValue(boardUuid);
        fold.addBindValue(plan.upToSeq);
        Database::exec(fold, "folding board operations");
        // The rows just deleted held the operation ids, so the ids are kept here for foldedSeq to
        // find.
        storeFoldedIds(roomId, boardUuid, plan.foldedIds);
        // Must share the transaction with the deletion: operations removed under an older snapshot
        // would be missing on the next load.
        storeSnapshot(roomId, boardUuid, plan.upToSeq, plan.pages, plan.currentPage);
    });
}

void BoardRoomRepository::storeReset(const QString &roomId, const QString &boardUuid, qint64 seq,
                                     const QList<std::pair<QString, qint64>> &foldedIds)
{
    m_database.transaction([&] {
        // The reset takes a number of its own, so numbering continues: a reset at 57 makes the
        // snapshot stand at 57, and the next operation is 58.
        claimSeq(roomId, boardUuid, seq);
        // A placeholder cannot stand for a table name, so the name is put into the text, from this
        // fixed list only. Folded ids and the sequence counter are not emptied.
        for (const char *table : {"board_elements", "board_ops"}) {
            QSqlQuery remove = m_database.prepare(
                QStringLiteral("DELETE FROM %1 WHERE board_uuid = ?").arg(QLatin1String(table)));
            remove.addBindValue(boardUuid);
            Database::exec(remove, "emptying a board");
        }
        storeFoldedIds(roomId, boardUuid, foldedIds);
        // An emptied board has one page, and page 0 is the current one.
        storeSnapshot(roomId, boardUuid, seq, 1, 0);
    });
}

void BoardRoomRepository::claimSeq(const QString &roomId, const QString &boardUuid, qint64 seq)
{
    // The advance also checks the room's lease; a board's first number leaves
    // that to the transaction's commit.
    WriteFence &fence = m_database.fence();
    // For seq 8 the bound value is 7: a counter at 7 moves to 8 and returns 8, while a counter
    // already at 8 fails the WHERE and returns no row. For seq 1 on a new board the insert returns
    // 1. If the counter row is missing but seq is 8, the insert also returns 1, which the
    // comparison below rejects.
    StatementCache::Use claiming = m_database.prepareReused(
        QStringLiteral("INSERT INTO board_sequences (board_uuid, room_id, last_seq) VALUES (?, ?, 1) "
                       "ON CONFLICT (board_uuid) DO UPDATE SET last_seq = board_sequences.last_seq + 1 "
                       "WHERE board_sequences.last_seq = ?%1 RETURNING last_seq")
            .arg(fence.condition()));
    QSqlQuery &claim = claiming.query();
    claim.addBindValue(boardUuid);
    claim.addBindValue(roomId);
    claim.addBindValue(seq - 1);
    // Bound last, because the fence's condition stands at the end of the statement, after the
    // three values above.
    fence.bind(claim);
    Database::exec(claim, "taking a board sequence number");
    if (!claim.next() || claim.value(0).toLongLong() != seq) {
        // A missed row can come from the fence's condition as well as from the counter, so the
        // fence is consulted before the miss is reported as a stale write.
        fence.checkAfterMiss();
        throw StaleWrite("storage: the board was written meanwhile by another process");
    }
    // For number 1 the row was inserted and the WHERE never evaluated, so there is no lease check
    // to confirm.
    if (seq > 1)
        fence.confirm();
}

void BoardRoomRepository::storeSnapshot(const QString &roomId, const QString &boardUuid, qint64 upToSeq, int pages,
                                        int currentPage)
{
    // Keeps one row per board: excluded is the row that was offered, so a later snapshot replaces
    // the position and pages of the earlier one. The room id stays as first written.
    QSqlQuery upsert = m_database.prepare(QStringLiteral(
        "INSERT INTO board_snapshots (board_uuid, room_id, up_to_seq, pages, current_page) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (board_uuid) DO UPDATE SET up_to_seq = excluded.up_to_seq, pages = excluded.pages, "
        "current_page = excluded.current_page"));
    upsert.addBindValue(boardUuid);
    upsert.addBindValue(roomId);
    upsert.addBindValue(upToSeq);
    upsert.addBindValue(pages);
    upsert.addBindValue(currentPage);
    Database::exec(upsert, "storing a board snapshot");
}

void BoardRoomRepository::storeFoldedIds(const QString &roomId, const QString &boardUuid,
                                         const QList<std::pair<QString, qint64>> &foldedIds)
{
    // An id that is already recorded keeps its first number, and the repeat raises no error. An
    // empty list runs no insert.
    QSqlQuery insert = m_database.prepare(
        QStringLiteral("INSERT INTO board_folded_ids (board_uuid, op_id, room_id, seq) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT DO NOTHING"));
    for (const auto &[opId, seq] : foldedIds) {
        insert.bindValue(0, boardUuid);
        insert.bindValue(1, opId);
        insert.bindValue(2, roomId);
        insert.bindValue(3, seq);
        Database::exec(insert, "storing a folded operation id");
    }
}

} // namespace server
