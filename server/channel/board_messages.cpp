#include "channel/board_messages.h"

#include "boards/board_service.h"
#include "channel/channel_connection.h"
#include "channel/room_broadcaster.h"
#include "core/models/json_write.h"
#include "core/network/ws_envelope.h"

namespace server {
namespace {

const QString kSnapshot = QStringLiteral("wb_snapshot");
const QString kClear = QStringLiteral("wb_clear");
const QString kPageChange = QStringLiteral("wb_page_change");
const QString kStudentSnapshot = QStringLiteral("student_wb_snapshot");
const QString kStudentClear = QStringLiteral("student_wb_clear");
const QString kStudentPageChange = QStringLiteral("student_wb_page_change");

// "strokes": an array (absent or null: none); another kind throws json::FormatError.
simdjson::dom::array strokesOf(const json::ObjectReader &payload)
{
    static const simdjson::dom::array kEmpty = [] {
        static simdjson::dom::parser parser;
        return parser.parse(std::string_view("[]")).get_array().value();
    }();
    return payload.optionalArray("strokes").value_or(kEmpty);
}

QByteArray pagePayload(const QString *studentClientId, const BoardPage &page, const QByteArray *strokesJson)
{
    json::Writer writer;
    writer.beginObject();
    if (studentClientId)
        writer.key("student_client_id").value(*studentClientId);
    writer.key("page_index").value(page.pageIndex).key("revision").value(page.revision);
    if (strokesJson)
        writer.key("strokes").raw(*strokesJson);
    writer.endObject();
    return writer.toByteArray();
}

// Snapshots and clears of one page carry its whole state: a newer one supersedes a waiting older one.
QString lecturePageKey(int pageIndex)
{
    return QStringLiteral("wb_page/%1").arg(pageIndex);
}

QString answerPageKey(const QString &studentClientId, int pageIndex)
{
    return QStringLiteral("student_wb_page/%1/%2").arg(studentClientId).arg(pageIndex);
}

QByteArray pageChangePayload(const QString *studentClientId, qint64 pageIndex)
{
    json::Writer writer;
    writer.beginObject();
    if (studentClientId)
        writer.key("student_client_id").value(*studentClientId);
    writer.key("page_index").value(pageIndex).endObject();
    return writer.toByteArray();
}

} // namespace

BoardMessages::BoardMessages(BoardService &boards, const RoomBroadcaster &broadcaster)
    : m_boards(boards)
    , m_broadcaster(broadcaster)
{
}

bool BoardMessages::handle(const ChannelConnection &sender, const WsEnvelope &envelope)
{
    const QString &type = envelope.type();
    const bool lecture = type == kSnapshot || type == kClear || type == kPageChange;
    const bool answer = type == kStudentSnapshot || type == kStudentClear || type == kStudentPageChange;
    if (!lecture && !answer)
        return false;
    try {
        if (lecture)
            handleLecture(sender, envelope);
        else
            handleAnswer(sender, envelope);
    } catch (const json::FormatError &) {
        // A payload of the wrong form: this message is dropped, nothing else is affected.
    } catch (const std::exception &error) {
        qWarning("whiteboard message failed: %s", error.what());
    }
    return true;
}

void BoardMessages::handleLecture(const ChannelConnection &sender, const WsEnvelope &envelope)
{
    const json::ObjectReader payload(envelope.payloadObject());
    const ChannelMember &member = sender.member();
    const qint64 pageIndex = payload.integer("page_index", 0);
    if (envelope.type() == kPageChange) {
        if (m_boards.changeLecturePage(member, pageIndex)) {
            m_broadcaster.send(member.roomId, Audience::everyone(),
                               ServerEvent{kPageChange, pageChangePayload(nullptr, pageIndex)});
        }
        return;
    }
    const bool snapshot = envelope.type() == kSnapshot;
    const std::optional<BoardPage> page = snapshot ? m_boards.writeLecturePage(member, pageIndex, strokesOf(payload))
                                                   : m_boards.clearLecturePage(member, pageIndex);
    if (page)
        broadcastLecturePage(member.roomId, envelope.type(), *page);
}

void BoardMessages::handleAnswer(const ChannelConnection &sender, const WsEnvelope &envelope)
{
    const json::ObjectReader payload(envelope.payloadObject());
    const ChannelMember &member = sender.member();
    // Only a student writes, and only its own board.
    if (payload.text("student_client_id") != member.clientId)
        return;
    const qint64 pageIndex = payload.integer("page_index", 0);
    if (envelope.type() == kStudentPageChange) {
        if (m_boards.changeAnswerPage(member, pageIndex)) {
            m_broadcaster.send(member.roomId, Audience::studentAndTeacher(member.clientId),
                               ServerEvent{kStudentPageChange, pageChangePayload(&member.clientId, pageIndex)});
        }
        return;
    }
    const bool snapshot = envelope.type() == kStudentSnapshot;
    const std::optional<BoardPage> page = snapshot
        ? m_boards.writeAnswerPage(member, pageIndex, strokesOf(payload))
        : m_boards.clearAnswerPage(member, pageIndex);
    if (page)
        broadcastAnswerPage(member.roomId, member.clientId, envelope.type(), *page);
}

void BoardMessages::broadcastLecturePage(const QString &roomId, const QString &type, const BoardPage &page)
{
    const QString key = lecturePageKey(page.pageIndex);
    if (type != kSnapshot) {
        m_broadcaster.send(roomId, Audience::everyone(), ServerEvent{type, pagePayload(nullptr, page, nullptr), key});
        return;
    }
    // Decoded once; one event per text (each author receiving the page, everybody else), shared by its receivers.
    const AliasedPage aliased = m_boards.aliasedPage(roomId, page.strokesJson);
    QHash<QString, ServerEvent> events; // by form
    m_broadcaster.sendEach(roomId, Audience::everyone(), [&](const ChannelMember &receiver) {
        const QString form = aliased.formFor(receiver.clientId);
        auto event = events.constFind(form);
        if (event == events.cend()) {
            const QByteArray strokes = aliased.text(form);
            event = events.insert(form, ServerEvent{type, pagePayload(nullptr, page, &strokes), key});
        }
        return *event;
    });
}

void BoardMessages::broadcastAnswerPage(const QString &roomId, const QString &studentClientId,
                                        const QString &type, const BoardPage &page) const
{
    const bool withStrokes = type == kStudentSnapshot;
    m_broadcaster.send(roomId, Audience::studentAndTeacher(studentClientId),
                       ServerEvent{type, pagePayload(&studentClientId, page, withStrokes ? &page.strokesJson : nullptr),
                                   answerPageKey(studentClientId, page.pageIndex)});
}

void BoardMessages::broadcastCollaboration(const QString &roomId, bool enabled) const
{
    json::Writer writer;
    writer.beginObject().key("enabled").value(enabled).endObject();
    m_broadcaster.send(roomId, Audience::everyone(),
                       ServerEvent{QStringLiteral("wb_collaboration_changed"), writer.toByteArray()});
}

} // namespace server
