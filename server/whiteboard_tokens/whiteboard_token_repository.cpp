/*
 * Stores issued whiteboard tokens as rows of one table and reads them back. Issuing addresses rows
 * by board and member key, checking a presented token addresses them by board and uid, and both
 * see the same rows. The write right lives in the row, so changing it there affects tokens already
 * handed out.
 */
#include "whiteboard_tokens/whiteboard_token_repository.h"

#include "storage/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace server {

WhiteboardTokenRepository::WhiteboardTokenRepository(Database &database)
    : m_database(database)
{
}

void WhiteboardTokenRepository::transaction(const std::function<void()> &work)
{
    // No other method here starts a transaction, so a caller that needs lookup, insert and pruning
    // as one unit must run them inside this work.
    m_database.transaction(work);
}

std::optional<QString> WhiteboardTokenRepository::findUid(const QString &boardUuid, const QString &memberKey) const
{
    // One row is enough: the service stores a member's existing uid with each further token, so
    // the member's rows in a board share it.
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT uid FROM whiteboard_tokens WHERE board_uuid = ? AND member_key = ? LIMIT 1"));
    query.addBindValue(boardUuid);
    query.addBindValue(memberKey);
    Database::exec(query, "reading a whiteboard uid");
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

QList<WhiteboardTokenRecord> WhiteboardTokenRepository::findByUid(const QString &boardUuid, const QString &uid) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT token_hash, room_id, member_key, writable, issued_at FROM whiteboard_tokens "
                       "WHERE board_uuid = ? AND uid = ?"));
    query.addBindValue(boardUuid);
    query.addBindValue(uid);
    Database::exec(query, "reading whiteboard tokens");
    QList<WhiteboardTokenRecord> tokens;
    // Columns are read by position, so the select list and these indexes must change together.
    // Board and uid are not selected because they equal the arguments.
    while (query.next()) {
        WhiteboardTokenRecord token;
        token.tokenHash = query.value(0).toString();
        token.roomId = query.value(1).toString();
        token.boardUuid = boardUuid;
        token.memberKey = query.value(2).toString();
        token.uid = uid;
        token.writable = query.value(3).toInt() != 0;
        token.issuedAt = query.value(4).toLongLong();
        tokens.append(token);
    }
    return tokens;
}

void WhiteboardTokenRepository::insert(const WhiteboardTokenRecord &token)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("INSERT INTO whiteboard_tokens (token_hash, room_id, board_uuid, member_key, uid, writable, "
                       "issued_at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // Values bind by position and must follow the column list of the statement.
    query.addBindValue(token.tokenHash);
    query.addBindValue(token.roomId);
    query.addBindValue(token.boardUuid);
    query.addBindValue(token.memberKey);
    query.addBindValue(token.uid);
    query.addBindValue(token.writable ? 1 : 0);
    query.addBindValue(token.issuedAt);
    Database::exec(query, "storing a whiteboard token");
}

void WhiteboardTokenRepository::keepNewest(const QString &boardUuid, const QString &memberKey, int keep)
{
    // Ids grow with every insert, so the highest ids are the newest tokens.
    QSqlQuery query = m_database.prepare(
        QStringLiteral("DELETE FROM whiteboard_tokens WHERE board_uuid = ? AND member_key = ? AND id NOT IN "
                       "(SELECT id FROM whiteboard_tokens WHERE board_uuid = ? AND member_key = ? "
                       "ORDER BY id DESC LIMIT ?)"));
    // Board and member are bound twice, for the delete and for the subquery. Without the inner
    // pair the limit would count other members' tokens too. With keep = 4 and ids 3, 5, 8, 9, 12,
    // the subquery yields 12, 9, 8, 5 and row 3 is deleted.
    query.addBindValue(boardUuid);
    query.addBindValue(memberKey);
    query.addBindValue(boardUuid);
    query.addBindValue(memberKey);
    query.addBindValue(keep);
    Database::exec(query, "pruning whiteboard tokens");
}

void WhiteboardTokenRepository::removeWriteRight(const QString &boardUuid, const QString &exceptMemberKey)
{
    // The rows stay, so the tokens can still be found by uid, now without the write right.
    QSqlQuery query = m_database.prepare(
        QStringLiteral("UPDATE whiteboard_tokens SET writable = 0 WHERE board_uuid = ? AND member_key <> ?"));
    query.addBindValue(boardUuid);
    query.addBindValue(exceptMemberKey);
    Database::exec(query, "removing whiteboard write rights");
}

} // namespace server
