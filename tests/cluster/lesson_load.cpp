/*
 * Plays the members of a lesson against a server and keeps the evidence of what it stored.
 * LoadRoom::open creates a room over HTTP, waits for the teacher's channel, then joins the
 * students one by one and gives each member its board. LoadMember::write sends a member's whole
 * page over the channel and draws on the board; onEnvelope compares the pages that come back with
 * the tags written, and the acknowledgement queries read what it recorded. joinBoard has to come
 * before write and the board queries, which use m_board directly.
 */
#include "lesson_load.h"

#include "core/config/app_config.h"
#include "pen_record.h"
#include "wire/records/agora_whiteboard_token.h"

#include <QDateTime>
#include <QTest>
#include <QUuid>

#include <algorithm>

namespace {

// Each name is used both to send a page and to pick out the pages that come back, so write() and
// onEnvelope() must agree on them.
const QString kLecturePage = QStringLiteral("wb_snapshot");
const QString kAnswerPage = QStringLiteral("student_wb_snapshot");

// The tags of a page's stroke records, in order.
QStringList tagsOf(const json::Value &payload)
{
    QStringList tags;
    const json::Value *strokes = payload.member(QStringLiteral("strokes"));
    if (!strokes)
        return tags;
    for (const json::Value &record : strokes->elements()) {
        const json::Value *tag = record.member(QStringLiteral("tag"));
        // A record without a text tag still takes a place in the list, as an empty string. Written
        // tags end in a number and are never empty, so such a page fails the comparison in
        // onEnvelope instead of shifting the later tags.
        tags.append(tag ? tag->toText().value_or(QString()) : QString());
    }
    return tags;
}

FastRoomController::Timing boardTiming()
{
    FastRoomController::Timing timing;
    // The client's own rejoin timing, with a quicker first retry after its back-off gave up.
    timing.rejoin = ConnectionRetry::Timing{std::chrono::seconds(2), std::chrono::seconds(1)};
    return timing;
}

} // namespace

// Members are initialised in the order the header declares them, so m_clientId and m_origin are
// already filled when m_channel is built from them. The parameters they were moved from must not
// be read here.
LoadMember::LoadMember(QString origin, QString clientId, WhiteboardRole role, const QString &wsPath, QString tagPrefix)
    : m_clientId(std::move(clientId))
    , m_role(role)
    , m_origin(std::move(origin))
    , m_channel(m_clientId, role, AppConfig::wsUrlFromPath(m_origin, wsPath))
    , m_tagPrefix(std::move(tagPrefix))
{
    // Subscribing before connect() means that no page arriving on the new connection goes unseen.
    m_messages = m_channel.messages().subscribe([this](const WsEnvelope &envelope) { onEnvelope(envelope); });
    m_channel.connect();
}

void LoadMember::joinBoard(FastRoomOptions board)
{
    m_board = std::make_unique<FastRoomController>(std::move(board), m_origin, boardTiming());
}

void LoadMember::write()
{
    // The number is the count before the append, so a prefix "r0-s3-" gives r0-s3-0, then r0-s3-1.
    // The tag is added before the page is built, which puts the new stroke in the page sent below.
    m_tags.append(m_tagPrefix + QString::number(m_tags.size()));
    QStringList records;
    for (const QString &tag : std::as_const(m_tags))
        records.append(penRecord(tag, m_clientId));
    const QString strokes = QStringLiteral("\"strokes\":[") + records.join(QLatin1Char(',')) + QLatin1Char(']');
    if (m_role == WhiteboardRole::teacher) {
        m_channel.sendPayloadText(kLecturePage, (QLatin1Char('{') + strokes + QLatin1Char('}')).toUtf8());
    } else {
        m_channel.sendPayloadText(
            kAnswerPage,
            (QStringLiteral("{\"student_client_id\":\"%1\",").arg(m_clientId) + strokes + QLatin1Char('}')).toUtf8());
    }

    // Spreads the strokes over 50 columns: the first write starts at x = 10, the 49th at 490, the
    // 50th at 0, and the 51st at 10 again. Strokes may therefore coincide, which is why boards are
    // compared by element id.
    const double x = double(m_tags.size() % 50) * 10.0;
    m_board->pointerBegin(QPointF(x, 0));
    m_board->pointerMove(QPointF(x + 5, 20));
    m_board->pointerMove(QPointF(x + 10, 40));
    m_board->pointerEnd();
}

void LoadMember::onEnvelope(const WsEnvelope &envelope)
{
    if (envelope.type() != (m_role == WhiteboardRole::teacher ? kLecturePage : kAnswerPage))
        return;
    // With a0, a1, a2 written, a page of a0, a1 is accepted, while a0, a2 or a page of four
    // strokes is dropped before it can count. The size test has to come first, because std::equal
    // reads as many entries of m_tags as the page has.
    const QStringList tags = tagsOf(envelope.payload());
    // Only this member writes its page, so the page holds its first tags.
    if (tags.size() > m_tags.size() || !std::equal(tags.cbegin(), tags.cend(), m_tags.cbegin()))
        return;
    const json::Value *revisionValue = envelope.payload().member(QStringLiteral("revision"));
    // Pages with no integer revision all share the key -1.
    const qint64 revision = revisionValue ? revisionValue->toInteger().value_or(-1) : -1;
    // emplace keeps the first size seen for a revision. Accepted pages are all beginnings of the
    // same tag list, so equal sizes mean equal tags: revision 7 arriving twice with 3 strokes is
    // fine, but with 3 and then 4 it is reported. Only the first such case is kept.
    const auto [stored, inserted] = m_pageSizeByRevision.emplace(revision, tags.size());
    if (!inserted && stored->second != tags.size() && m_reusedRevision.isEmpty()) {
        m_reusedRevision = QStringLiteral("revision %1 of %2's page came with %3 strokes and with %4")
                               .arg(revision)
                               .arg(m_tagPrefix)
                               .arg(stored->second)
                               .arg(tags.size());
    }
    // An older page arriving late never lowers the count. One page can acknowledge several writes
    // at once: going from 2 to 5 adds a single time, so there may be fewer times than acknowledged
    // strokes.
    if (tags.size() > m_acknowledged) {
        m_acknowledged = tags.size();
        m_acknowledgedAt.push_back(QDateTime::currentMSecsSinceEpoch());
    }
}

qint64 LoadMember::firstAcknowledgementAt(qint64 since) const
{
    // The binary search relies on times being appended in order of arrival. With 100, 250 and 400
    // stored, since = 200 gives 250 and since = 401 gives -1.
    const auto found = std::lower_bound(m_acknowledgedAt.cbegin(), m_acknowledgedAt.cend(), since);
    return found == m_acknowledgedAt.cend() ? -1 : *found;
}

bool LoadMember::isChannelConnected() const
{
    return m_channel.currentState() == WsConnectionState::connected;
}

bool LoadMember::isConnected() const
{
    return isChannelConnected() && m_board->phase() == QLatin1String("connected");
}

bool LoadMember::isSettled() const
{
    // A member that has written nothing counts as settled once connected. While writes go on the
    // result can change at any moment, so stop them before waiting for it.
    return isConnected() && m_acknowledged == m_tags.size() && m_board->scene().pendingOps().empty();
}

QSet<QString> LoadMember::boardElementIds() const
{
    QSet<QString> ids;
    // Covers only the page the board currently shows.
    for (const BoardElementPtr &element : m_board->scene().elements(m_board->pageIndex()))
        ids.insert(element->id);
    return ids;
}

bool LoadRoom::open(const QString &origin, int studentCount, const QString &name)
{
    m_origin = origin;
    const HttpAnswer created = m_http.post(origin + QStringLiteral("/api/v0/rooms"), "{}");
    if (created.status != 200)
        return false;
    const json::ObjectReader room(m_parser.parseObject(created.body));
    roomId = room.requiredText("room_id");
    const QString code = room.requiredText("code");
    const QString teacherPath = room.requiredText("ws_url");
    teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    teacher = std::make_unique<LoadMember>(origin, teacherId, WhiteboardRole::teacher, teacherPath,
                                           name + QStringLiteral("-t"));
    // The room's teacher is whoever connects first on its path; only then are its tokens issued.
    if (!QTest::qWaitFor([&] { return teacher->isChannelConnected(); }, 30000))
        return false;
    teacher->joinBoard(teacherBoard());
    // A refused join leaves the members made so far in this object, so after false the caller
    // should drop the whole room.
    for (int i = 0; i < studentCount; ++i) {
        const HttpAnswer joined = m_http.post(origin + QStringLiteral("/api/v0/rooms/") + code
                                                  + QStringLiteral("/join"),
                                              R"({"role":"student","display_name":"学生"})");
        if (joined.status != 200)
            return false;
        const json::ObjectReader student(m_parser.parseObject(joined.body));
        const QString studentId = student.requiredText("client_id");
        const QString studentPath = student.requiredText("ws_url");
        // The closing dash keeps tags unique: without it, stroke 10 of student 1 and stroke 0 of
        // student 11 would both end in "s110".
        students.push_back(std::make_unique<LoadMember>(origin, studentId, WhiteboardRole::student, studentPath,
                                                        name + QStringLiteral("-s") + QString::number(i) + '-'));
        students.back()->joinBoard(
            boardFor(studentId, QStringLiteral("scope=student_answer&student_client_id=") + studentId));
    }
    return true;
}

std::vector<LoadMember *> LoadRoom::members() const
{
    // The pointers are borrowed and last only as long as this room keeps its members.
    std::vector<LoadMember *> all{teacher.get()};
    for (const auto &student : students)
        all.push_back(student.get());
    return all;
}

FastRoomOptions LoadRoom::teacherBoard(const QString &studentClientId)
{
    if (studentClientId.isEmpty())
        return boardFor(teacherId, QStringLiteral("scope=shared"));
    // The request still carries the teacher's id; only the query names the student whose board is
    // wanted.
    return boardFor(teacherId, QStringLiteral("scope=student_answer&student_client_id=") + studentClientId);
}

FastRoomOptions LoadRoom::boardFor(const QString &clientId, const QString &query)
{
    const HttpAnswer answer = m_http.send("GET",
                                          m_origin + QStringLiteral("/api/v0/rooms/") + roomId
                                              + QStringLiteral("/agora/whiteboard/token?") + query,
                                          QByteArray(), {{"X-Client-Id", clientId.toUtf8()}});
    FastRoomOptions options =
        AgoraWhiteboardToken::fromJson(m_parser.parseObject(answer.body)).toFastRoomOptions(std::nullopt);
    options.classroomRoomId = roomId;
    return options;
}

HttpAnswer LoadRoom::lecturePage()
{
    return m_http.get(m_origin + QStringLiteral("/api/v0/rooms/") + roomId + QStringLiteral("/snapshot"));
}

HttpAnswer LoadRoom::answerPage(const QString &studentClientId)
{
    // Read under the teacher's id, so the check does not depend on the student's own connection.
    return m_http.send("GET",
                       m_origin + QStringLiteral("/api/v0/rooms/") + roomId + QStringLiteral("/students/")
                           + studentClientId + QStringLiteral("/whiteboard"),
                       QByteArray(), {{"X-Client-Id", teacherId.toUtf8()}});
}
