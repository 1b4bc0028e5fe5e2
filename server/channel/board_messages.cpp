/*
 * Takes whiteboard messages from a room member, hands the writes to the board service and sends
 * accepted changes on to the room. handle() sorts a message onto the lecture or the answer path,
 * and each path broadcasts the page the service returns, or nothing when it returns none. Refusals
 * travel as BoardWriteRefusal exceptions up to handle(), which answers the sender alone. Strokes
 * arrive already prepared in the message, so the code here acts on their verdict and does not
 * parse them.
 */
#include "channel/board_messages.h"

#include "boards/board_service.h"
#include "channel/channel_connection.h"
#include "channel/room_broadcaster.h"
#include "wire/json/json_write.h"
#include "wire/records/room_events.h"
#include "wire/records/wire_types.h"
#include "wire/records/ws_envelope.h"

namespace server {
namespace {

// Room for the envelope and the payload's other keys around a page's records.
constexpr qint64 kEnvelopeSlackBytes = 64 * 1024;

// A snapshot's prepared strokes, unless they were of a kind the message cannot
// have: that throws json::FormatError, which drops the message.
template<typename Strokes>
const Strokes &wellFormed(const std::optional<Strokes> &strokes)
{
    // Missing strokes count as the wrong kind, so callers can use the result without a check of
    // their own. The returned reference points into the message.
    if (!strokes || strokes->verdict == StrokesVerdict::wrongKind)
        throw json::FormatError("\"strokes\" must be an array");
    return *strokes;
}

// An answer page's strokes as stored; a record the codec cannot decode refuses the write.
const QByteArray &writtenAnswer(const std::optional<AnswerStrokes> &strokes)
{
    // wellFormed() comes first, so strokes of the wrong kind drop the message silently, while
    // undecodable ones earn the sender an error event.
    if (wellFormed(strokes).verdict == StrokesVerdict::undecodable)
        throw BoardWriteRefusal(BoardWriteRefusal::Reason::undecodableStrokes);
    return strokes->json;
}

struct RefusalText
{
    const char *code;
    QString message;
};

RefusalText refusalText(BoardWriteRefusal::Reason reason)
{
    switch (reason) {
    case BoardWriteRefusal::Reason::undecodableStrokes:
        return {"UNDECODABLE_STROKES", QStringLiteral("笔迹数据无法识别，本次书写未保存")};
    case BoardWriteRefusal::Reason::pageTooLarge:
        return {"PAGE_TOO_LARGE", QStringLiteral("这一页的笔迹已达上限，本次书写未保存")};
    case BoardWriteRefusal::Reason::boardFull:
        return {"BOARD_FULL", QStringLiteral("白板内容已达上限，本次书写未保存，请清空部分页面后再写")};
    case BoardWriteRefusal::Reason::roomBoardsFull:
        return {"ROOM_BOARDS_FULL", QStringLiteral("本房间的白板存储已满，本次书写未保存")};
    case BoardWriteRefusal::Reason::tooFast:
        return {"WRITING_TOO_FAST", QStringLiteral("书写过于频繁，本次书写未保存，请稍后再试")};
    }
    // Reached only by a reason that has no case above; the sender still gets a general refusal.
    return {"WRITE_REFUSED", QStringLiteral("本次书写未保存")};
}

// A page's message for its receivers: its revision, and its strokes when they are given.
QByteArray pagePayload(const std::optional<QString> &studentClientId, const BoardPage &page,
                       const QByteArray *strokesJson)
{
    const StrokePageHeader header{studentClientId, page.pageIndex, page.revision};
    return strokesJson ? header.toJson(json::bytesView(*strokesJson)) : header.toJson();
}

// Snapshots and clears of one page carry its whole state: a newer one supersedes a waiting older one.
QString lecturePageKey(int pageIndex)
{
    // The event type is not part of the key, so a clear and a snapshot of page 3 both get
    // "wb_page/3".
    return QStringLiteral("wb_page/%1").arg(pageIndex);
}

QString answerPageKey(const QString &studentClientId, int pageIndex)
{
    // The client id keeps equal page indexes of different students apart: page 2 of student "a"
    // gives "student_wb_page/a/2".
    return QStringLiteral("student_wb_page/%1/%2").arg(studentClientId).arg(pageIndex);
}

QByteArray pageChangePayload(const std::optional<QString> &studentClientId, qint64 pageIndex)
{
    // The revision stays empty because a page change announces only which page is shown, not new
    // content.
    return StrokePageHeader{studentClientId, pageIndex, std::nullopt}.toJson();
}

} // namespace

// The budget is built from m_maxFrameBytes, which therefore has to stay declared before
// m_writeBudget. With the default limits a frame may take 4194304 + 65536 = 4259840 bytes, and the
// budget's second argument is twice that, 8519680.
BoardMessages::BoardMessages(BoardService &boards, const RoomBroadcaster &broadcaster, Limits limits, Clock clock)
    : m_boards(boards)
    , m_broadcaster(broadcaster)
    , m_maxFrameBytes(limits.maxPageBytes + kEnvelopeSlackBytes)
    , m_writeBudget(limits.memberWriteBytesPerSecond, 2 * m_maxFrameBytes, std::move(clock))
{
}

bool BoardMessages::handle(ChannelConnection &sender, const ChannelMessage &message)
{
    const QString &type = message.envelope.type();
    const bool lecture = type == wire_types::wbSnapshot || type == wire_types::wbClear
        || type == wire_types::wbPageChange;
    const bool answer = type == wire_types::studentWbSnapshot || type == wire_types::studentWbClear
        || type == wire_types::studentWbPageChange;
    if (!lecture && !answer)
        return false;
    // Declared outside the try so that the refusal handler can name the page; it stays 0 until the
    // header has been read.
    qint64 pageIndex = 0;
    try {
        const StrokePageHeader page = StrokePageHeader::fromJson(message.envelope.payloadObject());
        pageIndex = page.pageIndex;
        // The charge comes before any board work, so a snapshot over budget never reaches the
        // service. Clears and page changes are not charged.
        if (type == wire_types::wbSnapshot || type == wire_types::studentWbSnapshot)
            checkWriteBudget(sender.member(), message.frameBytes);
        if (lecture)
            handleLecture(sender.member(), message, pageIndex);
        else
            handleAnswer(sender.member(), message, page);
    } catch (const BoardWriteRefusal &refusal) {
        refuse(sender, type, pageIndex, refusal.reason());
    } catch (const json::FormatError &) {
        // A payload of the wrong form: this message is dropped, nothing else is affected.
    } catch (const std::exception &error) {
        qWarning("whiteboard message failed: %s", error.what());
    }
    // True means the type was recognised, not that anything was stored: dropped, refused and
    // failed messages end here too.
    return true;
}

void BoardMessages::handleLecture(const ChannelMember &member, const ChannelMessage &message, qint64 pageIndex)
{
    const QString &type = message.envelope.type();
    if (type == wire_types::wbPageChange) {
        if (m_boards.changeLecturePage(member, pageIndex)) {
            m_broadcaster.send(member.roomId, Audience::everyone(),
                               ServerEvent{wire_types::wbPageChange, pageChangePayload(std::nullopt, pageIndex)});
        }
        return;
    }
    std::optional<BoardPage> page;
    if (type == wire_types::wbSnapshot) {
        // The wrong kind has already thrown here, so null stands for every remaining verdict but
        // "written". Unlike writtenAnswer(), this path raises no refusal itself and leaves that
        // outcome to the service.
        const LectureStrokes &strokes = wellFormed(message.lectureStrokes);
        page = m_boards.writeLecturePage(member, pageIndex,
                                         strokes.verdict == StrokesVerdict::written ? &strokes.own : nullptr);
    } else
        page = m_boards.clearLecturePage(member, pageIndex);
    if (page)
        broadcastLecturePage(member.roomId, type, *page);
}

// A header without a student id is compared as an empty string, so it is dropped for any member
// with a non-empty id. Past that check the sender and the board's owner are the same, which is why
// member.clientId addresses the broadcasts below.
void BoardMessages::handleAnswer(const ChannelMember &member, const ChannelMessage &message,
                                 const StrokePageHeader &page)
{
    const QString &type = message.envelope.type();
    const qint64 pageIndex = page.pageIndex;
    // Only a student writes, and only its own board.
    if (page.studentClientId.value_or(QString()) != member.clientId)
        return;
    if (type == wire_types::studentWbPageChange) {
        if (m_boards.changeAnswerPage(member, pageIndex)) {
            m_broadcaster.send(
                member.roomId, Audience::studentAndTeacher(member.clientId),
                ServerEvent{wire_types::studentWbPageChange, pageChangePayload(member.clientId, pageIndex)});
        }
        return;
    }
    // writtenAnswer() is evaluated before the service is called, so an undecodable record throws
    // while the stored page is still untouched.
    const std::optional<BoardPage> written = type == wire_types::studentWbSnapshot
        ? m_boards.writeAnswerPage(member, pageIndex, writtenAnswer(message.answerStrokes))
        : m_boards.clearAnswerPage(member, pageIndex);
    if (written)
        broadcastAnswerPage(member.roomId, member.clientId, type, *written);
}

void BoardMessages::checkWriteBudget(const ChannelMember &writer, qsizetype frameBytes)
{
    // The key joins room and client, as in "r1/c1", so writing in one room does not use up the
    // same client's budget in another. The whole frame is charged, not just its strokes.
    if (!m_writeBudget.take(writer.roomId + QLatin1Char('/') + writer.clientId, frameBytes))
        throw BoardWriteRefusal(BoardWriteRefusal::Reason::tooFast);
}

void BoardMessages::refuse(ChannelConnection &sender, const QString &type, qint64 pageIndex,
                           BoardWriteRefusal::Reason reason) const
{
    const RefusalText text = refusalText(reason);
    // The type and page index of the refused message go back with the reason, so the client can
    // tell which write was lost.
    const WriteRefused refused{QString::fromLatin1(text.code), text.message, type, pageIndex};
    m_broadcaster.sendTo(sender, ServerEvent{wire_types::error, refused.toJson()});
}

void BoardMessages::broadcastLecturePage(const QString &roomId, const QString &type, const BoardPage &page)
{
    const QString key = lecturePageKey(page.pageIndex);
    // Without strokes there are no authors to alias, so one event serves the whole room.
    if (type != wire_types::wbSnapshot) {
        m_broadcaster.send(roomId, Audience::everyone(),
                           ServerEvent{type, pagePayload(std::nullopt, page, nullptr), key});
        return;
    }
    // One event per text (each author receiving the page, everybody else), shared by its receivers.
    const AliasedPage aliased = m_boards.aliasedPage(roomId, page);
    // Receivers who wrote on the page each have an entry under their own id, and all others share
    // the one under "". With 30 receivers of whom 2 have records on the page, at most three texts
    // are built. The lambda returns a copy of the event, so later inserts cannot disturb one
    // already handed out.
    QHash<QString, ServerEvent> events; // by form
    m_broadcaster.sendEach(roomId, Audience::everyone(), [&](const ChannelMember &receiver) {
        const QString form = aliased.formFor(receiver.clientId);
        auto event = events.constFind(form);
        if (event == events.cend()) {
            const QByteArray strokes = aliased.text(form);
            event = events.insert(form, ServerEvent{type, pagePayload(std::nullopt, page, &strokes), key});
        }
        return *event;
    });
}

// The student and the teacher share one event, with the strokes as the page holds them and no
// aliasing. Any type but a snapshot goes out with the header alone.
void BoardMessages::broadcastAnswerPage(const QString &roomId, const QString &studentClientId, const QString &type,
                                        const BoardPage &page) const
{
    const bool withStrokes = type == wire_types::studentWbSnapshot;
    m_broadcaster.send(roomId, Audience::studentAndTeacher(studentClientId),
                       ServerEvent{type, pagePayload(studentClientId, page, withStrokes ? &page.strokesJson : nullptr),
                                   answerPageKey(studentClientId, page.pageIndex)});
}

void BoardMessages::broadcastCollaboration(const QString &roomId, bool enabled) const
{
    // No page key is passed, since the setting belongs to the room and not to a page.
    m_broadcaster.send(roomId, Audience::everyone(),
                       ServerEvent{wire_types::wbCollaborationChanged, CollaborationChanged{enabled}.toJson()});
}

} // namespace server
