#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace server {

class Database;

// One issued room token as stored: its hash, never the token itself.
struct WhiteboardTokenRecord
{
    QString tokenHash;
    QString roomId;
    QString boardUuid;
    // Who the token is for: a key derived from the member, never its client id.
    QString memberKey;
    QString uid;
    bool writable = false;
    // Milliseconds since the Unix epoch (UTC).
    qint64 issuedAt = 0;
};

// Interactive-whiteboard tokens in storage. Every statement is parameterised;
// callers group the writes of one request with transaction().
class WhiteboardTokenRepository
{
public:
    explicit WhiteboardTokenRepository(Database &database);

    void transaction(const std::function<void()> &work);

    // The uid the member already has in the board, if any token of it is kept.
    std::optional<QString> findUid(const QString &boardUuid, const QString &memberKey) const;
    // The kept tokens of one uid in one board.
    QList<WhiteboardTokenRecord> findByUid(const QString &boardUuid, const QString &uid) const;

    void insert(const WhiteboardTokenRecord &token);
    // Deletes all but the newest `keep` tokens of the member in the board.
    void keepNewest(const QString &boardUuid, const QString &memberKey, int keep);
    // Takes the write right from every token of the board except those of one member.
    void removeWriteRight(const QString &boardUuid, const QString &exceptMemberKey);

private:
    Database &m_database;
};

} // namespace server
