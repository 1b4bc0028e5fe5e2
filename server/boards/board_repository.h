#pragma once

#include "rooms/board_page.h"

#include <QList>
#include <QString>

#include <optional>

namespace server {

class Database;

// Whiteboard pages in storage: the lecture board's pages per room and each
// student's answer-board pages, each with its revision; and the room state
// the boards change. Callers group the writes of one accepted message with
// the room repository's transaction() (the same connection).
class BoardRepository
{
public:
    explicit BoardRepository(Database &database);

    // Stored pages in ascending index; pages never written are absent.
    QList<BoardPage> lecturePages(const QString &roomId) const;
    std::optional<BoardPage> lecturePage(const QString &roomId, int pageIndex) const;
    // Stores the page as the stored page's next revision, which the database
    // assigns: page.revision must be the stored revision plus one (1 for a
    // page never written). Throws StaleWrite when another process wrote the
    // page meanwhile, so that no two writes ever get one revision.
    void storeLecturePage(const QString &roomId, const BoardPage &page);

    QList<BoardPage> answerPages(const QString &studentClientId) const;
    std::optional<BoardPage> answerPage(const QString &studentClientId, int pageIndex) const;
    // As storeLecturePage().
    void storeAnswerPage(const QString &studentClientId, const BoardPage &page);

    // The stored revision of one page; 0 for a page never written.
    qint64 lectureRevision(const QString &roomId, int pageIndex) const;
    qint64 answerRevision(const QString &studentClientId, int pageIndex) const;
    // Bytes of stroke text stored on one page of a board and on its other pages.
    struct BoardBytes
    {
        qint64 page = 0;
        qint64 otherPages = 0;
        qint64 pageRevision = 0; // 0 while the page is not stored
    };
    BoardBytes lectureBoardBytes(const QString &roomId, int pageIndex) const;
    BoardBytes answerBoardBytes(const QString &studentClientId, int pageIndex) const;
    // Bytes of stroke text stored on every board of the room.
    qint64 roomBoardBytes(const QString &roomId) const;

    void setCurrentPageIndex(const QString &roomId, int pageIndex);
    void setCollaborationEnabled(const QString &roomId, bool enabled);

    // The room's secret key for author aliases (hexadecimal), created on first use.
    QString aliasKey(const QString &roomId);

private:
    // A table of stored pages and its column naming the board a page is of:
    // storage names, which happen to equal keys of the room protocol.
    struct PageTable
    {
        const char *name;
        const char *ownerColumn;
    };
    static const PageTable kLecturePages;
    static const PageTable kAnswerPages;

    QList<BoardPage> pages(const PageTable &table, const QString &owner) const;
    std::optional<BoardPage> page(const PageTable &table, const QString &owner, int pageIndex) const;
    void storePage(const PageTable &table, const QString &owner, const BoardPage &page);
    qint64 revision(const PageTable &table, const QString &owner, int pageIndex) const;
    BoardBytes boardBytes(const PageTable &table, const QString &owner, int pageIndex) const;

    Database &m_database;
};

} // namespace server
