/*
 * Decides who may write which whiteboard page and turns each accepted write into the next revision
 * of a stored page. A write looks up the open room, checks role and page index, then builds and
 * stores the page inside writePages, which repeats the work when another process got there first.
 * Lecture pages are also held split by author, looked up by page and revision, so that later
 * writes and sends need not parse them again. Stored text is cleaned or split before it is handed
 * out. The parser and both caches are shared without a lock, so calls must not overlap.
 */
#include "boards/board_service.h"

#include "boards/board_repository.h"
#include "rooms/room_repository.h"
#include "storage/database.h"
#include "wire/json/json_numbers.h"
#include "wire/json/json_write.h"
#include "wire/strokes/stroke_record.h"

namespace server {
namespace {

const QByteArray kNoStrokes = QByteArrayLiteral("[]");
// Kept lecture pages: room for the current pages of the busiest rooms.
constexpr qsizetype kKeptLecturePagesKilobytes = 64 * 1024;
// Tries of a page write that another process keeps beating to the page.
constexpr int kWriteAttempts = 3;

// Page 2 of room r1 gives "r1/2"; the index follows the last slash, so two different pages never
// share a key.
QString lecturePageKey(const QString &roomId, int pageIndex)
{
    return roomId + QLatin1Char('/') + QString::number(pageIndex);
}

bool isStudentOf(const ChannelMember &member, const RoomRecord &room)
{
    return member.role == WhiteboardRole::student && member.roomId == room.id;
}

// There is no default case, so that a compiler which checks enum switches can point out a Reason
// added without a text.
const char *refusalText(BoardWriteRefusal::Reason reason)
{
    switch (reason) {
    case BoardWriteRefusal::Reason::undecodableStrokes:
        return "undecodable stroke records";
    case BoardWriteRefusal::Reason::pageTooLarge:
        return "page too large";
    case BoardWriteRefusal::Reason::boardFull:
        return "board full";
    case BoardWriteRefusal::Reason::roomBoardsFull:
        return "room boards full";
    case BoardWriteRefusal::Reason::tooFast:
        return "writing too fast";
    }
    return "refused";
}

} // namespace

BoardWriteRefusal::BoardWriteRefusal(Reason reason)
    : std::runtime_error(refusalText(reason))
    , m_reason(reason)
{
}

BoardService::BoardService(RoomRepository &rooms, BoardRepository &boards, BoardLimits limits)
    : m_rooms(rooms)
    , m_boards(boards)
    , m_limits(limits)
    , m_lecturePages(kKeptLecturePagesKilobytes)
{
}

// Takes 64 bits so that the range is checked before callers narrow with int(): 4294967296 is
// refused here, but narrowed first it would become page 0.
bool BoardService::isValidPageIndex(qint64 pageIndex)
{
    return pageIndex >= 0 && pageIndex < kMaxWhiteboardPages;
}

std::optional<BoardPage> BoardService::writeLecturePage(const ChannelMember &writer, qint64 pageIndex,
                                                        const AuthoredRecords *own)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || !isValidPageIndex(pageIndex))
        return std::nullopt;
    if (writer.role != WhiteboardRole::teacher && !(isStudentOf(writer, *room) && room->collaborationEnabled))
        return std::nullopt;
    // Checked after the writer's rights, so that a member who may not write gets nullopt and not a
    // refusal.
    if (!own)
        throw BoardWriteRefusal(BoardWriteRefusal::Reason::undecodableStrokes);
    BoardPage page;
    SplitLecturePage merged;
    // May run more than once, so each try sets merged and page afresh from what is stored then.
    writePages([&] {
        // One query measures the board and gives the page's revision.
        const BoardRepository::BoardBytes board = m_boards.lectureBoardBytes(room->id, int(pageIndex));
        // If another process stores the page between the measuring and this read, the revision
        // computed below no longer follows the stored one, so storing throws StaleWrite and the
        // merge starts over.
        merged.records =
            splitLecturePage(room->id, int(pageIndex), board.pageRevision).records.withBucket(writer.clientId, *own);
        merged.text = merged.records.write();
        // The caps apply to the merged text, other authors' records included, as that is what gets
        // stored.
        checkCaps(merged.text, m_limits.maxLectureBoardBytes, board, room->id);
        merged.revision = board.pageRevision + 1;
        page = BoardPage{int(pageIndex), merged.revision, merged.text};
        m_boards.storeLecturePage(room->id, page);
    });
    // Kept only after the commit: if it were kept earlier and the transaction failed, another
    // process could store other records under the same revision, and the cache would serve the
    // wrong ones.
    keepLecturePage(room->id, page.pageIndex, std::move(merged));
    return page;
}

std::optional<BoardPage> BoardService::clearLecturePage(const ChannelMember &writer, qint64 pageIndex)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || writer.role != WhiteboardRole::teacher || !isValidPageIndex(pageIndex))
        return std::nullopt;
    BoardPage page;
    writePages([&] {
        // A clear is a write of its own: a page at revision 7 becomes "[]" at revision 8, so the
        // count never restarts.
        page = bumpedLecturePage(room->id, int(pageIndex), kNoStrokes);
        m_boards.storeLecturePage(room->id, page);
    });
    keepLecturePage(room->id, page.pageIndex, SplitLecturePage{page.revision, {}, page.strokesJson});
    return page;
}

bool BoardService::changeLecturePage(const ChannelMember &writer, qint64 pageIndex)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || writer.role != WhiteboardRole::teacher || !isValidPageIndex(pageIndex)
        || room->currentPageIndex == pageIndex) {
        // Also the result when the board is already on this page, which saves a transaction.
        return false;
    }
    m_rooms.transaction([&] { m_boards.setCurrentPageIndex(room->id, int(pageIndex)); });
    return true;
}

std::optional<BoardPage> BoardService::writeAnswerPage(const ChannelMember &writer, qint64 pageIndex,
                                                       QByteArray strokesJson)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || !isStudentOf(writer, *room) || !isValidPageIndex(pageIndex))
        return std::nullopt;
    BoardPage page;
    writePages([&] {
        // The board is found by the writer's own client id, so a student cannot reach another's
        // pages; the room id serves only the room-wide cap.
        const BoardRepository::BoardBytes board = m_boards.answerBoardBytes(writer.clientId, int(pageIndex));
        checkCaps(strokesJson, m_limits.maxAnswerBoardBytes, board, room->id);
        // strokesJson is copied rather than moved, because a repeated try needs it again.
        page = BoardPage{int(pageIndex), board.pageRevision + 1, strokesJson};
        m_boards.storeAnswerPage(writer.clientId, page);
    });
    return page;
}

std::optional<BoardPage> BoardService::clearAnswerPage(const ChannelMember &writer, qint64 pageIndex)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || !isStudentOf(writer, *room) || !isValidPageIndex(pageIndex))
        return std::nullopt;
    BoardPage page;
    writePages([&] {
        page = bumpedAnswerPage(writer.clientId, int(pageIndex), kNoStrokes);
        m_boards.storeAnswerPage(writer.clientId, page);
    });
    return page;
}

// Only tells whether the move is allowed; nothing is stored.
bool BoardService::changeAnswerPage(const ChannelMember &writer, qint64 pageIndex)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    return room && isStudentOf(writer, *room) && isValidPageIndex(pageIndex);
}

// Clears all pages in one transaction. With pages 0 and 2 stored at revisions 4 and 1, it returns
// them empty at revisions 5 and 2; with none stored, it returns page 0 at revision 1. It takes no
// member, so the caller settles who may clear.
QList<BoardPage> BoardService::clearAllAnswerPages(const QString &studentClientId)
{
    QList<BoardPage> cleared;
    writePages([&] {
        // Without this, a repeated try would also return the pages of the failed one.
        cleared.clear();
        // Page 0 always counts, so that a clear is seen even before the first stroke is stored.
        QList<int> indices{0};
        for (const BoardPage &stored : m_boards.answerPages(studentClientId)) {
            if (!indices.contains(stored.pageIndex))
                indices.append(stored.pageIndex);
        }
        for (int pageIndex : indices) {
            const BoardPage page = bumpedAnswerPage(studentClientId, pageIndex, kNoStrokes);
            m_boards.storeAnswerPage(studentClientId, page);
            cleared.append(page);
        }
    });
    return cleared;
}

QList<BoardPage> BoardService::answerPages(const QString &studentClientId)
{
    QList<BoardPage> pages = cleanedPages(m_boards.answerPages(studentClientId));
    return pages.isEmpty() ? initialBoard() : pages;
}

BoardPage BoardService::answerPage(const QString &studentClientId, int pageIndex)
{
    BoardPage page;
    // Set first, so that a page never written still comes back with the index asked for.
    page.pageIndex = pageIndex;
    if (std::optional<BoardPage> stored = m_boards.answerPage(studentClientId, pageIndex)) {
        page = std::move(*stored);
        page.strokesJson = cleanedStrokes(page.strokesJson);
    }
    return page;
}

QList<BoardPage> BoardService::lecturePagesFor(const QString &roomId, const QString &receiverClientId)
{
    QList<BoardPage> pages = m_boards.lecturePages(roomId);
    if (pages.isEmpty())
        return initialBoard();
    for (BoardPage &page : pages) {
        // The split is looked up by the stored revision, so a page still kept is not parsed again
        // for the next receiver; only the aliased text is made each time.
        const AliasedPage aliased = aliasedPage(roomId, page);
        page.strokesJson = aliased.text(aliased.formFor(receiverClientId));
    }
    return pages;
}

AliasedPage BoardService::aliasedPage(const QString &roomId, const BoardPage &page)
{
    SplitLecturePage split = splitLecturePage(roomId, page);
    return AliasedPage(std::move(split.records), std::move(split.text), aliasKey(roomId));
}

void BoardService::setCollaborationEnabled(const QString &roomId, bool enabled)
{
    m_rooms.transaction([&] { m_boards.setCollaborationEnabled(roomId, enabled); });
}

// The work must be fit to run again from the start. Only StaleWrite leads to another try; the
// third one goes to the caller, as does any other exception, such as BoardWriteRefusal, at once.
void BoardService::writePages(const std::function<void()> &work)
{
    for (int attempt = 1;; ++attempt) {
        try {
            m_rooms.transaction(work);
            return;
        } catch (const StaleWrite &) {
            if (attempt == kWriteAttempts)
                throw;
        }
    }
}

std::optional<RoomRecord> BoardService::openRoom(const QString &roomId) const
{
    std::optional<RoomRecord> room = m_rooms.findRoom(roomId);
    if (!room || room->status != RoomStatus::open)
        return std::nullopt;
    return room;
}

BoardPage BoardService::bumpedLecturePage(const QString &roomId, int pageIndex, QByteArray strokesJson) const
{
    return BoardPage{pageIndex, m_boards.lectureRevision(roomId, pageIndex) + 1, std::move(strokesJson)};
}

BoardPage BoardService::bumpedAnswerPage(const QString &studentClientId, int pageIndex, QByteArray strokesJson) const
{
    return BoardPage{pageIndex, m_boards.answerRevision(studentClientId, pageIndex) + 1, std::move(strokesJson)};
}

BoardService::SplitLecturePage BoardService::splitLecturePage(const QString &roomId, const BoardPage &stored)
{
    // Returned as a copy, because the cache owns the object and a later insert may delete it.
    if (const SplitLecturePage *kept = keptLecturePage(roomId, stored.pageIndex, stored.revision))
        return *kept;
    // Records the clients' codec cannot decode are left out, so that one bad record never spoils a page.
    SplitLecturePage split;
    split.revision = stored.revision;
    const simdjson::dom::array entries = m_parser.parse(stored.strokesJson).get_array().value();
    for (simdjson::dom::element entry : entries) {
        simdjson::dom::object object;
        if (entry.get_object().get(object) == simdjson::SUCCESS && StrokeRecord::fromJson(object).element())
            split.records.append(object);
    }
    // Written from the kept records, not taken from storage, so that text and records agree even
    // when some were left out.
    split.text = split.records.write();
    keepLecturePage(roomId, stored.pageIndex, split);
    return split;
}

BoardService::SplitLecturePage BoardService::splitLecturePage(const QString &roomId, int pageIndex, qint64 revision)
{
    if (const SplitLecturePage *kept = keptLecturePage(roomId, pageIndex, revision))
        return *kept;
    BoardPage stored;
    stored.pageIndex = pageIndex;
    if (std::optional<BoardPage> found = m_boards.lecturePage(roomId, pageIndex))
        stored = std::move(*found);
    return splitLecturePage(roomId, stored);
}

// An entry of another revision counts as missing and is replaced when the page is next kept. The
// pointer holds only until the cache next changes.
const BoardService::SplitLecturePage *BoardService::keptLecturePage(const QString &roomId, int pageIndex,
                                                                    qint64 revision)
{
    const SplitLecturePage *kept = m_lecturePages.object(lecturePageKey(roomId, pageIndex));
    return kept && kept->revision == revision ? kept : nullptr;
}

void BoardService::keepLecturePage(const QString &roomId, int pageIndex, SplitLecturePage page)
{
    // The added 1 gives even "[]" a cost. A page of 4 MiB costs 4097, so 15 of them fit in the
    // limit of 65536.
    const qsizetype kilobytes = page.text.size() / 1024 + 1;
    // QCache takes ownership and evicts the least recently used pages to make room; a page that
    // alone exceeds the limit is deleted at once, so callers cannot count on finding it later.
    m_lecturePages.insert(lecturePageKey(roomId, pageIndex), new SplitLecturePage(std::move(page)), kilobytes);
}

StrokeList BoardService::decodableRecords(const QByteArray &strokesJson, bool *dropped)
{
    std::vector<StrokeRecord> kept;
    bool droppedAny = false;
    const simdjson::dom::array stored = m_parser.parse(strokesJson).get_array().value();
    for (simdjson::dom::element entry : stored) {
        simdjson::dom::object object;
        StrokeRecord record;
        if (entry.get_object().get(object) == simdjson::SUCCESS)
            record = StrokeRecord::fromJson(object);
        // An entry that is no object leaves record as default-constructed, so this one test covers
        // it too.
        if (record.element())
            kept.push_back(std::move(record));
        else
            droppedAny = true;
    }
    if (dropped)
        *dropped = droppedAny;
    return StrokeList(std::move(kept));
}

QByteArray BoardService::cleanedStrokes(const QByteArray &strokesJson)
{
    bool dropped = false;
    // The whole "or" is the condition: either reason alone has the text written anew.
    const StrokeList kept = decodableRecords(strokesJson, &dropped);
    // A page stored as sent by an earlier server may hold numbers as their sender spelt them.
    return dropped || !json::hasOnlyKeptNumbers(json::bytesView(strokesJson)) ? kept.toJson() : strokesJson;
}

QList<BoardPage> BoardService::cleanedPages(QList<BoardPage> pages)
{
    for (BoardPage &page : pages)
        page.strokesJson = cleanedStrokes(page.strokesJson);
    return pages;
}

void BoardService::checkCaps(const QByteArray &pageText, qint64 boardCap, BoardRepository::BoardBytes stored,
                             const QString &roomId) const
{
    const qint64 size = pageText.size();
    // A write that does not grow its page never breaks a cap that held before.
    if (size <= stored.page)
        return;
    if (size > m_limits.maxPageBytes)
        throw BoardWriteRefusal(BoardWriteRefusal::Reason::pageTooLarge);
    // With the default lecture cap of 8 MiB and 5 MiB on the other pages, a page may grow to
    // exactly 3 MiB.
    if (stored.otherPages + size > boardCap)
        throw BoardWriteRefusal(BoardWriteRefusal::Reason::boardFull);
    // Comes last, as only this check queries storage. The room's total still counts the page's old
    // text, which is taken out: at 255 MiB, a page growing from 1 to 3 MiB makes 257, over the
    // default 256.
    if (m_boards.roomBoardBytes(roomId) - stored.page + size > m_limits.maxRoomBoardBytes)
        throw BoardWriteRefusal(BoardWriteRefusal::Reason::roomBoardsFull);
}

QByteArray BoardService::aliasKey(const QString &roomId)
{
    auto cached = m_aliasKeys.constFind(roomId);
    if (cached != m_aliasKeys.cend())
        return *cached;
    QByteArray key;
    // Needs a transaction although it reads, since the first use of a room's key also stores it.
    m_rooms.transaction([&] { key = QByteArray::fromHex(m_boards.aliasKey(roomId).toLatin1()); });
    // An empty key is not cached, so the next call asks storage again.
    if (!key.isEmpty())
        m_aliasKeys.insert(roomId, key);
    return key;
}

} // namespace server
