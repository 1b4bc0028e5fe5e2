/*
 * Stores the stroke pages and a few board settings of a room in SQL. Lecture and answer pages live
 * in two tables of the same shape, so the public page methods just choose a PageTable and call
 * shared private ones that build the SQL from its names. Page writes are optimistic: the caller
 * passes the revision it expects to create, and storePage() throws StaleWrite when the stored one
 * does not fit. Stored revisions start at 1, and 0 stands for a page that is not stored.
 */
#include "boards/board_repository.h"

#include "rooms/secrets.h"
#include "storage/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace server {
namespace {

constexpr int kAliasKeyBytes = 32;

// Columns are read by position, so a SELECT used with this must list page_index, revision and
// strokes in that order. The query must already stand on a row.
BoardPage pageFromQuery(const QSqlQuery &query)
{
    BoardPage page;
    page.pageIndex = query.value(0).toInt();
    page.revision = query.value(1).toLongLong();
    page.strokesJson = query.value(2).toByteArray();
    return page;
}

} // namespace

// These names are put into the SQL text, as a placeholder cannot stand for a table or column.
// Lecture pages belong to a room, answer pages to a student.
const BoardRepository::PageTable BoardRepository::kLecturePages{"lecture_pages", "room_id"};
const BoardRepository::PageTable BoardRepository::kAnswerPages{"answer_pages", "student_client_id"};

BoardRepository::BoardRepository(Database &database)
    : m_database(database)
{
}

QList<BoardPage> BoardRepository::lecturePages(const QString &roomId) const
{
    return pages(kLecturePages, roomId);
}

std::optional<BoardPage> BoardRepository::lecturePage(const QString &roomId, int pageIndex) const
{
    return page(kLecturePages, roomId, pageIndex);
}

void BoardRepository::storeLecturePage(const QString &roomId, const BoardPage &page)
{
    storePage(kLecturePages, roomId, page);
}

QList<BoardPage> BoardRepository::answerPages(const QString &studentClientId) const
{
    return pages(kAnswerPages, studentClientId);
}

std::optional<BoardPage> BoardRepository::answerPage(const QString &studentClientId, int pageIndex) const
{
    return page(kAnswerPages, studentClientId, pageIndex);
}

void BoardRepository::storeAnswerPage(const QString &studentClientId, const BoardPage &page)
{
    storePage(kAnswerPages, studentClientId, page);
}

qint64 BoardRepository::lectureRevision(const QString &roomId, int pageIndex) const
{
    return revision(kLecturePages, roomId, pageIndex);
}

qint64 BoardRepository::answerRevision(const QString &studentClientId, int pageIndex) const
{
    return revision(kAnswerPages, studentClientId, pageIndex);
}

BoardRepository::BoardBytes BoardRepository::lectureBoardBytes(const QString &roomId, int pageIndex) const
{
    return boardBytes(kLecturePages, roomId, pageIndex);
}

BoardRepository::BoardBytes BoardRepository::answerBoardBytes(const QString &studentClientId, int pageIndex) const
{
    return boardBytes(kAnswerPages, studentClientId, pageIndex);
}

qint64 BoardRepository::roomBoardBytes(const QString &roomId) const
{
    // Answer pages carry no room id, so they are found through the members of the room. SUM over
    // no rows is NULL, which would make the whole addition NULL; with COALESCE, 500 bytes of
    // lecture pages and no answer pages give 500 + 0 = 500.
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT (SELECT COALESCE(SUM(length(strokes)), 0) FROM lecture_pages WHERE room_id = ?) + "
                       "(SELECT COALESCE(SUM(length(a.strokes)), 0) FROM answer_pages a "
                       "JOIN members m ON m.client_id = a.student_client_id WHERE m.room_id = ?)"));
    query.addBindValue(roomId);
    query.addBindValue(roomId);
    Database::exec(query, "measuring a room's boards");
    return query.next() ? query.value(0).toLongLong() : 0;
}

void BoardRepository::setCurrentPageIndex(const QString &roomId, int pageIndex)
{
    QSqlQuery query = m_database.prepare(QStringLiteral("UPDATE rooms SET current_page_index = ? WHERE id = ?"));
    query.addBindValue(pageIndex);
    query.addBindValue(roomId);
    Database::exec(query, "storing the current page");
}

void BoardRepository::setCollaborationEnabled(const QString &roomId, bool enabled)
{
    QSqlQuery query = m_database.prepare(QStringLiteral("UPDATE rooms SET collaboration_enabled = ? WHERE id = ?"));
    query.addBindValue(enabled ? 1 : 0);
    query.addBindValue(roomId);
    Database::exec(query, "storing collaboration");
}

QString BoardRepository::aliasKey(const QString &roomId)
{
    // Creates the key on first use. The update only touches a NULL key, so of two callers at once
    // the first one's key stays, and both read that one back below. If a key exists, the new
    // random one is dropped.
    QSqlQuery create = m_database.prepare(
        QStringLiteral("UPDATE rooms SET alias_key = ? WHERE id = ? AND alias_key IS NULL"));
    create.addBindValue(secrets::randomHex(kAliasKeyBytes));
    create.addBindValue(roomId);
    Database::exec(create, "creating the alias key");
    QSqlQuery read = m_database.prepare(QStringLiteral("SELECT alias_key FROM rooms WHERE id = ?"));
    read.addBindValue(roomId);
    Database::exec(read, "reading the alias key");
    // An unknown room matches no row in either statement and gives an empty string.
    return read.next() ? read.value(0).toString() : QString();
}

// The table and column names below are constants of this file, never outside input.
QList<BoardPage> BoardRepository::pages(const PageTable &table, const QString &owner) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT page_index, revision, strokes FROM %1 WHERE %2 = ? ORDER BY page_index")
            .arg(QLatin1String(table.name), QLatin1String(table.ownerColumn)));
    query.addBindValue(owner);
    Database::exec(query, "reading board pages");
    QList<BoardPage> found;
    while (query.next())
        found.append(pageFromQuery(query));
    return found;
}

std::optional<BoardPage> BoardRepository::page(const PageTable &table, const QString &owner, int pageIndex) const
{
    // The Use object holds the reused statement, so it must stay in scope while query is read. The
    // returned page is built before it is released.
    StatementCache::Use reading = m_database.prepareReused(
        QStringLiteral("SELECT page_index, revision, strokes FROM %1 WHERE %2 = ? AND page_index = ?")
            .arg(QLatin1String(table.name), QLatin1String(table.ownerColumn)));
    QSqlQuery &query = reading.query();
    query.addBindValue(owner);
    query.addBindValue(pageIndex);
    Database::exec(query, "reading a board page");
    if (!query.next())
        return std::nullopt;
    return pageFromQuery(query);
}

void BoardRepository::storePage(const PageTable &table, const QString &owner, const BoardPage &page)
{
    // The database counts the revision up from the stored one; the writer's
    // page.revision is what it expects that to give. The update of a stored
    // page also checks the room's lease; a first write leaves that to the
    // transaction's commit.
    WriteFence &fence = m_database.fence();
    // A page not yet stored is inserted with revision 1. Otherwise the update needs the stored
    // revision to be one below page.revision: with 4 stored, passing 5 writes and returns 5, while
    // passing 6 looks for 5, changes nothing and returns no row.
    StatementCache::Use storing = m_database.prepareReused(
        QStringLiteral("INSERT INTO %1 (%2, page_index, revision, strokes) VALUES (?, ?, 1, ?) "
                       "ON CONFLICT (%2, page_index) DO UPDATE SET revision = %1.revision + 1, "
                       "strokes = excluded.strokes WHERE %1.revision = ?%3 RETURNING revision")
            .arg(QLatin1String(table.name), QLatin1String(table.ownerColumn), fence.condition()));
    QSqlQuery &query = storing.query();
    query.addBindValue(owner);
    query.addBindValue(page.pageIndex);
    query.addBindValue(page.strokesJson);
    query.addBindValue(page.revision - 1);
    // The fence's condition stands at the end of the WHERE clause, so its values are bound after
    // the other four.
    fence.bind(query);
    Database::exec(query, "storing a board page");
    // No row means the update's condition failed. A different revision means the page was absent
    // though the writer expected one: passing 3 inserts revision 1, and 1 is not 3. That row is
    // already written, so the exception has to roll back the surrounding transaction.
    if (!query.next() || query.value(0).toLongLong() != page.revision) {
        // A miss can come from the revision or from the fence's condition, so the fence looks
        // first. StaleWrite is thrown only if this call returns.
        fence.checkAfterMiss();
        throw StaleWrite("storage: the board page was written meanwhile by another process");
    }
    // An insert gives revision 1 and does not evaluate the fence's condition, so only an update
    // can confirm it.
    if (page.revision > 1)
        fence.confirm();
}

qint64 BoardRepository::revision(const PageTable &table, const QString &owner, int pageIndex) const
{
    StatementCache::Use reading = m_database.prepareReused(
        QStringLiteral("SELECT revision FROM %1 WHERE %2 = ? AND page_index = ?")
            .arg(QLatin1String(table.name), QLatin1String(table.ownerColumn)));
    QSqlQuery &query = reading.query();
    query.addBindValue(owner);
    query.addBindValue(pageIndex);
    Database::exec(query, "reading a page revision");
    // 0 for a page not stored fits storePage(): the next revision is 0 + 1 = 1, just what the
    // insert gives.
    return query.next() ? query.value(0).toLongLong() : 0;
}

BoardRepository::BoardBytes BoardRepository::boardBytes(const PageTable &table, const QString &owner,
                                                        int pageIndex) const
{
    // Splits the owner's bytes into the given page and all others in one query, without loading
    // strokes. With pages 0, 1 and 2 of 100, 200 and 300 bytes, index 1 gives 200, 400 and the
    // revision of page 1. A CASE that does not match is NULL, which SUM and MAX skip; COALESCE
    // makes an empty result 0.
    StatementCache::Use measuring = m_database.prepareReused(
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN page_index = ? THEN length(strokes) END), 0), "
                       "COALESCE(SUM(CASE WHEN page_index <> ? THEN length(strokes) END), 0), "
                       "COALESCE(MAX(CASE WHEN page_index = ? THEN revision END), 0) "
                       "FROM %1 WHERE %2 = ?")
            .arg(QLatin1String(table.name), QLatin1String(table.ownerColumn)));
    QSqlQuery &query = measuring.query();
    // Values are bound in the order of the placeholders: three times the page index for the SELECT
    // list, then the owner for the WHERE clause.
    query.addBindValue(pageIndex);
    query.addBindValue(pageIndex);
    query.addBindValue(pageIndex);
    query.addBindValue(owner);
    Database::exec(query, "measuring a board");
    if (!query.next())
        return {};
    return BoardBytes{query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong()};
}

} // namespace server
