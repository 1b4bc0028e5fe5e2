#pragma once

#include "boards/stroke_authors.h"
#include "core/models/json_read.h"
#include "rooms/board_page.h"
#include "rooms/room_service.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace server {

class BoardRepository;
class RoomRepository;

// The rules of the whiteboards: who may write which page, author buckets of the
// lecture board, revisions that only grow, and author aliases. Each accepted
// write is committed in one transaction before it returns; a refused one
// returns nothing and changes nothing.
class BoardService
{
public:
    BoardService(RoomRepository &rooms, BoardRepository &boards);

    static bool isValidPageIndex(qint64 pageIndex);

    // The writer's records (its own author or none) replace its bucket of the
    // page; the teacher always writes, a student only while collaboration is on.
    // Throws json::FormatError when an entry is not an object.
    std::optional<BoardPage> writeLecturePage(const ChannelMember &writer, qint64 pageIndex,
                                              simdjson::dom::array strokes);
    // Only the teacher clears the lecture board.
    std::optional<BoardPage> clearLecturePage(const ChannelMember &writer, qint64 pageIndex);
    // Only the teacher moves the lecture board.
    bool changeLecturePage(const ChannelMember &writer, qint64 pageIndex);

    // Only the student itself writes, clears and moves its answer board.
    std::optional<BoardPage> writeAnswerPage(const ChannelMember &writer, qint64 pageIndex,
                                             simdjson::dom::array strokes);
    std::optional<BoardPage> clearAnswerPage(const ChannelMember &writer, qint64 pageIndex);
    bool changeAnswerPage(const ChannelMember &writer, qint64 pageIndex);
    // The teacher's clear of a student's board: every stored page emptied, its revision bumped.
    QList<BoardPage> clearAllAnswerPages(const QString &studentClientId);

    // Stored pages, or the empty page 0 when none is.
    QList<BoardPage> answerPages(const QString &studentClientId) const;
    BoardPage answerPage(const QString &studentClientId, int pageIndex) const;
    // The lecture pages as the receiver sees them: its own records with its id,
    // every other author aliased (everyone aliased for an empty receiver id).
    QList<BoardPage> lecturePagesFor(const QString &roomId, const QString &receiverClientId);
    // One stored lecture page's records, decoded once, as each receiver sees them.
    AliasedPage aliasedPage(const QString &roomId, const QByteArray &strokesJson);

    void setCollaborationEnabled(const QString &roomId, bool enabled);

private:
    // The open room; nullopt when it is unknown or ended.
    std::optional<RoomRecord> openRoom(const QString &roomId) const;
    BoardPage bumpedLecturePage(const QString &roomId, int pageIndex, QByteArray strokesJson) const;
    BoardPage bumpedAnswerPage(const QString &studentClientId, int pageIndex, QByteArray strokesJson) const;
    // The stored page with the writer's bucket replaced, in the clients' merge order.
    QByteArray mergedLecturePage(const QString &roomId, int pageIndex, const QString &writerClientId,
                                 const QByteArray &writerStrokesJson);
    QByteArray aliasKey(const QString &roomId);

    RoomRepository &m_rooms;
    BoardRepository &m_boards;
    json::DocumentParser m_parser;
    QHash<QString, QByteArray> m_aliasKeys; // by room id
};

} // namespace server
