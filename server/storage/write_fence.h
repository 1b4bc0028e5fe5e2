#pragma once

#include <QString>

#include <functional>
#include <optional>

class QSqlQuery;

namespace server {

class Database;

// The lease a room's writes are made under: the room, the holding process and
// the lease's epoch.
struct LeaseFence
{
    QString roomId;
    QString owner;
    qint64 epoch = 0;
};

// Fences the writes of one room on a database that several processes share:
// while a fence is set, a transaction commits only if the room's lease is
// still the fence's (same owner and epoch, not expired). A statement the write
// runs anyway folds the check in (condition() and bind()) and confirm()s it
// when it found its row; a transaction nobody confirmed checks once before it
// commits. Either check takes a share lock of the lease row, so a take-over
// waits until the write has committed. A failed check throws RoomMoving and
// tells the listener, which gives the room up.
class WriteFence
{
public:
    using LostListener = std::function<void(const QString &roomId)>;

    explicit WriteFence(Database &database);

    void set(std::optional<LeaseFence> fence) { m_fence = std::move(fence); }
    const std::optional<LeaseFence> &current() const { return m_fence; }
    void setLostListener(LostListener listener) { m_lost = std::move(listener); }

    // " AND <the check>" for a statement's WHERE clause, or empty without a fence.
    QString condition() const;
    // Binds the check's values, after the statement's own.
    void bind(QSqlQuery &query) const;
    // A statement holding condition() found its row: the lease held.
    void confirm() { m_confirmed = true; }
    // A statement holding condition() found no row: throws RoomMoving when the
    // lease is lost; returns when it holds (the row itself did not match).
    void checkAfterMiss();

    // Called by the database around each transaction.
    void transactionStarted() { m_confirmed = false; }
    void beforeCommit();

private:
    void check();

    Database &m_database;
    std::optional<LeaseFence> m_fence;
    bool m_confirmed = false;
    LostListener m_lost;
};

// Sets a fence for its lifetime and puts the previous one back after it.
class FenceScope
{
public:
    FenceScope(WriteFence &fence, std::optional<LeaseFence> scoped);
    FenceScope(FenceScope &&other) noexcept;
    FenceScope(const FenceScope &) = delete;
    FenceScope &operator=(const FenceScope &) = delete;
    FenceScope &operator=(FenceScope &&) = delete;
    ~FenceScope();

private:
    WriteFence *m_fence;
    std::optional<LeaseFence> m_previous;
};

} // namespace server
