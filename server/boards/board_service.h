#pragma once

#include "boards/board_repository.h"
#include "boards/stroke_authors.h"
#include "rooms/board_page.h"
#include "rooms/room_service.h"
#include "wire/json/json_read.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class StrokeList;

namespace server {

class RoomRepository;

// Caps on stored stroke text (JSON bytes), chosen so that every page, board and
// "room_joined" fits in a frame members accept.
struct BoardLimits
{
    qint64 maxPageBytes = 4 * 1024 * 1024;
    qint64 maxLectureBoardBytes = 8 * 1024 * 1024;
    qint64 maxAnswerBoardBytes = 4 * 1024 * 1024;
    qint64 maxRoomBoardBytes = qint64(256) * 1024 * 1024;
};

// A write its writer may make that is not stored; the writer is told why.
class BoardWriteRefusal : public std::runtime_error
{
public:
    enum class Reason { undecodableStrokes, pageTooLarge, boardFull, roomBoardsFull, tooFast };

    explicit BoardWriteRefusal(Reason reason);
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The rules of the whiteboards: who may write which page, author buckets of the
// lecture board, revisions that only grow, caps on what is stored, and author
// aliases. Each accepted write is committed in one transaction before it
// returns. A write its writer may not make returns nothing; one that breaks a
// cap throws BoardWriteRefusal. Either way nothing changes. Records stored
// before the server decoded every write are dropped when read if the clients'
// codec cannot decode them, so that one bad record never spoils a page; and
// what is read is sent on with numbers a copy keeps (json::isKeptNumberText):
// lecture pages are split into records written anew from their parsed form,
// answer pages stored as sent by an earlier server are written anew when they
// hold another number.
class BoardService
{
public:
    BoardService(RoomRepository &rooms, BoardRepository &boards, BoardLimits limits = {});

    static bool isValidPageIndex(qint64 pageIndex);

    // The writer's own records, as LectureStrokes prepared them, replace its
    // bucket of the page, merged on their texts; the teacher always writes, a
    // student only while collaboration is on. Null `own`: a record the
    // clients cannot decode, which refuses a write the writer may make.
    std::optional<BoardPage> writeLecturePage(const ChannelMember &writer, qint64 pageIndex,
                                              const AuthoredRecords *own);
    // Only the teacher clears the lecture board.
    std::optional<BoardPage> clearLecturePage(const ChannelMember &writer, qint64 pageIndex);
    // Only the teacher moves the lecture board, and only to another page.
    bool changeLecturePage(const ChannelMember &writer, qint64 pageIndex);

    // Only the student itself writes, clears and moves its answer board.
    // strokesJson: the page's records as AnswerStrokes wrote them.
    std::optional<BoardPage> writeAnswerPage(const ChannelMember &writer, qint64 pageIndex, QByteArray strokesJson);
    std::optional<BoardPage> clearAnswerPage(const ChannelMember &writer, qint64 pageIndex);
    bool changeAnswerPage(const ChannelMember &writer, qint64 pageIndex);
    // The teacher's clear of a student's board: every stored page emptied, its revision bumped.
    QList<BoardPage> clearAllAnswerPages(const QString &studentClientId);

    // Stored pages, or the empty page 0 when none is.
    QList<BoardPage> answerPages(const QString &studentClientId);
    BoardPage answerPage(const QString &studentClientId, int pageIndex);
    // The lecture pages as the receiver sees them: its own records with its id,
    // every other author aliased (everyone aliased for an empty receiver id).
    QList<BoardPage> lecturePagesFor(const QString &roomId, const QString &receiverClientId);
    // One stored lecture page's records as each receiver sees them.
    AliasedPage aliasedPage(const QString &roomId, const BoardPage &page);

    void setCollaborationEnabled(const QString &roomId, bool enabled);

private:
    // A stored lecture page split by author, with its text (real authors, no
    // record the clients cannot decode) as written from the records.
    struct SplitLecturePage
    {
        qint64 revision = 0;
        AuthoredRecords records;
        QByteArray text = QByteArrayLiteral("[]");
    };

    // Runs the work in one transaction. When another process wrote a page it
    // read meanwhile (StaleWrite), runs it again on what is stored now.
    void writePages(const std::function<void()> &work);
    // The open room; nullopt when it is unknown or ended.
    std::optional<RoomRecord> openRoom(const QString &roomId) const;
    BoardPage bumpedLecturePage(const QString &roomId, int pageIndex, QByteArray strokesJson) const;
    BoardPage bumpedAnswerPage(const QString &studentClientId, int pageIndex, QByteArray strokesJson) const;
    // A stored lecture page, split by author once per revision and kept for
    // later writes and broadcasts of the page.
    SplitLecturePage splitLecturePage(const QString &roomId, const BoardPage &stored);
    // The same for the page at that revision, read from storage only when it is not kept.
    SplitLecturePage splitLecturePage(const QString &roomId, int pageIndex, qint64 revision);
    const SplitLecturePage *keptLecturePage(const QString &roomId, int pageIndex, qint64 revision);
    void keepLecturePage(const QString &roomId, int pageIndex, SplitLecturePage page);
    // The stored records that the clients' codec decodes; dropped tells whether any was left out.
    StrokeList decodableRecords(const QByteArray &strokesJson, bool *dropped = nullptr);
    // The stored text without records the clients cannot decode, written anew
    // when it has such records or a number in a form a copy does not keep
    // (json::isKeptNumberText); else unchanged.
    QByteArray cleanedStrokes(const QByteArray &strokesJson);
    QList<BoardPage> cleanedPages(QList<BoardPage> pages);
    // Throws BoardWriteRefusal when storing this text on a page of a board
    // (its bytes as stored) would break a cap.
    void checkCaps(const QByteArray &pageText, qint64 boardCap, BoardRepository::BoardBytes stored,
                   const QString &roomId) const;
    QByteArray aliasKey(const QString &roomId);

    RoomRepository &m_rooms;
    BoardRepository &m_boards;
    BoardLimits m_limits;
    // Reads stored pages: the server's own text, so no cap beyond simdjson's.
    json::DocumentParser m_parser{simdjson::SIMDJSON_MAXSIZE_BYTES};
    QHash<QString, QByteArray> m_aliasKeys; // by room id
    // By "<room id>/<page index>", costs in KB of text. A page's revision only grows and
    // room ids are never reused, so an entry of the stored revision holds the stored records.
    QCache<QString, SplitLecturePage> m_lecturePages;
};

} // namespace server
