#include "boards/board_service.h"

#include "core/whiteboard/stroke_merge.h"
#include "storage/board_repository.h"
#include "storage/room_repository.h"

namespace server {
namespace {

const QByteArray kNoStrokes = QByteArrayLiteral("[]");

bool isStudentOf(const ChannelMember &member, const RoomRecord &room)
{
    return member.role == MemberRole::student && member.roomId == room.id;
}

} // namespace

BoardService::BoardService(RoomRepository &rooms, BoardRepository &boards)
    : m_rooms(rooms)
    , m_boards(boards)
{
}

bool BoardService::isValidPageIndex(qint64 pageIndex)
{
    return pageIndex >= 0 && pageIndex < kMaxWhiteboardPages;
}

std::optional<BoardPage> BoardService::writeLecturePage(const ChannelMember &writer, qint64 pageIndex,
                                                        simdjson::dom::array strokes)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || !isValidPageIndex(pageIndex))
        return std::nullopt;
    if (writer.role != MemberRole::teacher && !(isStudentOf(writer, *room) && room->collaborationEnabled))
        return std::nullopt;
    // Records of other authors (real ids or aliases) are left out: nobody writes another's bucket.
    const QByteArray own = rewriteStrokeAuthors(strokes, [&](const QString &author) -> std::optional<QString> {
        if (author.isEmpty() || author == writer.clientId)
            return writer.clientId;
        return std::nullopt;
    });
    BoardPage page;
    m_rooms.transaction([&] {
        page = bumpedLecturePage(room->id, int(pageIndex),
                                 mergedLecturePage(room->id, int(pageIndex), writer.clientId, own));
        m_boards.storeLecturePage(room->id, page);
    });
    return page;
}

std::optional<BoardPage> BoardService::clearLecturePage(const ChannelMember &writer, qint64 pageIndex)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || writer.role != MemberRole::teacher || !isValidPageIndex(pageIndex))
        return std::nullopt;
    BoardPage page;
    m_rooms.transaction([&] {
        page = bumpedLecturePage(room->id, int(pageIndex), kNoStrokes);
        m_boards.storeLecturePage(room->id, page);
    });
    return page;
}

bool BoardService::changeLecturePage(const ChannelMember &writer, qint64 pageIndex)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || writer.role != MemberRole::teacher || !isValidPageIndex(pageIndex))
        return false;
    m_rooms.transaction([&] { m_boards.setCurrentPageIndex(room->id, int(pageIndex)); });
    return true;
}

std::optional<BoardPage> BoardService::writeAnswerPage(const ChannelMember &writer, qint64 pageIndex,
                                                       simdjson::dom::array strokes)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    if (!room || !isStudentOf(writer, *room) || !isValidPageIndex(pageIndex))
        return std::nullopt;
    // Checks every entry is an object and re-encodes the records unchanged.
    QByteArray strokesJson = rewriteStrokeAuthors(strokes, [](const QString &author) { return author; });
    BoardPage page;
    m_rooms.transaction([&] {
        page = bumpedAnswerPage(writer.clientId, int(pageIndex), std::move(strokesJson));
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
    m_rooms.transaction([&] {
        page = bumpedAnswerPage(writer.clientId, int(pageIndex), kNoStrokes);
        m_boards.storeAnswerPage(writer.clientId, page);
    });
    return page;
}

bool BoardService::changeAnswerPage(const ChannelMember &writer, qint64 pageIndex)
{
    const std::optional<RoomRecord> room = openRoom(writer.roomId);
    return room && isStudentOf(writer, *room) && isValidPageIndex(pageIndex);
}

QList<BoardPage> BoardService::clearAllAnswerPages(const QString &studentClientId)
{
    QList<BoardPage> cleared;
    m_rooms.transaction([&] {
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

QList<BoardPage> BoardService::answerPages(const QString &studentClientId) const
{
    QList<BoardPage> pages = m_boards.answerPages(studentClientId);
    return pages.isEmpty() ? initialBoard() : pages;
}

BoardPage BoardService::answerPage(const QString &studentClientId, int pageIndex) const
{
    BoardPage empty;
    empty.pageIndex = pageIndex;
    return m_boards.answerPage(studentClientId, pageIndex).value_or(empty);
}

QList<BoardPage> BoardService::lecturePagesFor(const QString &roomId, const QString &receiverClientId)
{
    QList<BoardPage> pages = m_boards.lecturePages(roomId);
    if (pages.isEmpty())
        return initialBoard();
    for (BoardPage &page : pages) {
        const AliasedPage aliased = aliasedPage(roomId, page.strokesJson);
        page.strokesJson = aliased.text(aliased.formFor(receiverClientId));
    }
    return pages;
}

AliasedPage BoardService::aliasedPage(const QString &roomId, const QByteArray &strokesJson)
{
    const QByteArray key = aliasKey(roomId);
    return AliasedPage(m_parser.parse(strokesJson).get_array().value(), key);
}

void BoardService::setCollaborationEnabled(const QString &roomId, bool enabled)
{
    m_rooms.transaction([&] { m_boards.setCollaborationEnabled(roomId, enabled); });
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
    BoardPage page{pageIndex, 1, std::move(strokesJson)};
    if (const std::optional<BoardPage> stored = m_boards.lecturePage(roomId, pageIndex))
        page.revision = stored->revision + 1;
    return page;
}

BoardPage BoardService::bumpedAnswerPage(const QString &studentClientId, int pageIndex, QByteArray strokesJson) const
{
    BoardPage page{pageIndex, 1, std::move(strokesJson)};
    if (const std::optional<BoardPage> stored = m_boards.answerPage(studentClientId, pageIndex))
        page.revision = stored->revision + 1;
    return page;
}

QByteArray BoardService::mergedLecturePage(const QString &roomId, int pageIndex, const QString &writerClientId,
                                           const QByteArray &writerStrokesJson)
{
    // Decoded one after the other: the parser's elements last only until its next parse.
    const StrokeList written = StrokeList::fromJson(m_parser.parse(writerStrokesJson).get_array().value());
    const std::optional<BoardPage> stored = m_boards.lecturePage(roomId, pageIndex);
    AuthorStrokeBuckets buckets;
    if (stored)
        buckets = groupStrokesByAuthor(StrokeList::fromJson(m_parser.parse(stored->strokesJson).get_array().value()));
    buckets.setBucket(writerClientId, std::vector<StrokeRecord>(written.begin(), written.end()));
    return mergeAuthorStrokeBuckets(buckets).toJson();
}

QByteArray BoardService::aliasKey(const QString &roomId)
{
    auto cached = m_aliasKeys.constFind(roomId);
    if (cached != m_aliasKeys.cend())
        return *cached;
    QByteArray key;
    m_rooms.transaction([&] { key = QByteArray::fromHex(m_boards.aliasKey(roomId).toLatin1()); });
    if (!key.isEmpty())
        m_aliasKeys.insert(roomId, key);
    return key;
}

} // namespace server
