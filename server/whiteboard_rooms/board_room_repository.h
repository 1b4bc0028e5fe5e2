#pragma once

#include "whiteboard_rooms/board_scene.h"

#include <QString>

#include <functional>
#include <optional>

namespace server {

class Database;

// Interactive-whiteboard boards in storage: each board's snapshot, its
// elements and its operation log, keyed by board uuid and tied to the
// classroom room (deleted with it). Every statement is parameterised; each
// store method is one transaction.
class BoardRoomRepository
{
public:
    explicit BoardRoomRepository(Database &database);

    StoredBoard load(const QString &boardUuid) const;
    // The seq of a folded operation with this id.
    std::optional<qint64> foldedSeq(const QString &boardUuid, const QString &opId) const;

    // Stores one accepted operation (and the new state of the operation an undo
    // or redo names). Its seq is the board's next sequence number, which the
    // database hands out: StaleWrite when another process took it first.
    void storeOp(const QString &roomId, const QString &boardUuid, const PreparedOp &prepared);
    void storeFold(const QString &roomId, const QString &boardUuid, const FoldPlan &plan);
    // Empties the board: no elements, no log, one page; the ids are kept as
    // folded. The reset takes a sequence number as an operation does.
    void storeReset(const QString &roomId, const QString &boardUuid, qint64 seq,
                    const QList<std::pair<QString, qint64>> &foldedIds);

private:
    void claimSeq(const QString &roomId, const QString &boardUuid, qint64 seq);
    void storeSnapshot(const QString &roomId, const QString &boardUuid, qint64 upToSeq, int pages, int currentPage);
    void storeFoldedIds(const QString &roomId, const QString &boardUuid,
                        const QList<std::pair<QString, qint64>> &foldedIds);

    Database &m_database;
};

} // namespace server
