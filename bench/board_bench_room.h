#pragma once

// What the interactive board's benchmarks share: pen strokes and their op
// frames, a classroom whose members may all write the lecture board, raw
// members of a board room, and writers that fill a board.

#include "channel_client.h"
#include "event_loop_wait.h"
#include "http_client.h"
#include "support/test_server.h"

#include "fastboard/board_history.h"
#include "wire/board/board_frame_writer.h"
#include "wire/json/json_read.h"
#include "wire/records/agora_room_options.h"
#include "wire/records/agora_whiteboard_token.h"

#include <QStringList>
#include <QUuid>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace board_bench {

constexpr int kPointsPerStroke = 100;
constexpr int kStrokeShapes = 500; // distinct strokes, drawn in turn
// Each writer sends one stroke per interval, just under the service's 60
// operations a second per member, and waits while this many are unanswered.
constexpr auto kWriteInterval = std::chrono::milliseconds(18);
constexpr int kMaxUnanswered = 60;

inline const QString kWsPath = QStringLiteral("/api/v0/whiteboard/ws");

// Pen strokes as the tools make them; the same every run.
const std::vector<StrokeShape> &strokeShapes();
// The op frame of a stroke with the given id.
QString strokeFrame(const QString &id, const QString &uid, const StrokeShape &shape);

// A classroom room where everybody may write the lecture board: its teacher
// on the room channel (which makes it the teacher), students joined over
// REST, collaboration on, and lecture-board tokens for each member.
class Classroom
{
public:
    explicit Classroom(const TestServer &server)
        : m_server(server)
    {
    }

    // Opens the room with its teacher and students and switches collaboration on;
    // false when any step is refused.
    bool open(int students)
    {
        const json::ObjectReader created(m_parser.parseObject(m_http.post(api("/rooms"), "{}").body));
        m_roomId = created.requiredText("room_id");
        const QString joinPath = QStringLiteral("/rooms/") + created.requiredText("code") + QStringLiteral("/join");
        m_members = {QUuid::createUuid().toString(QUuid::WithoutBraces)};
        if (!m_teacherChannel.open(m_server.origin(), created.requiredText("ws_url"), m_members.front(),
                                   QStringLiteral("teacher"))
            || !m_teacherChannel.next(QStringLiteral("room_joined")))
            return false;
        for (int i = 0; i < students; ++i) {
            const HttpAnswer joined = m_http.post(m_server.apiBaseUrl() + joinPath,
                                                  R"({"role":"student","display_name":"学生"})");
            if (joined.status != 200)
                return false;
            m_members.append(json::ObjectReader(m_parser.parseObject(joined.body)).requiredText("client_id"));
        }
        // Students' tokens fetched from now on carry the write right.
        return m_http
                   .send("PATCH", api("/rooms/") + m_roomId + QStringLiteral("/whiteboard/collaboration"),
                         R"({"enabled":true})", {{"X-Client-Id", m_members.front().toUtf8()}})
                   .status
            == 200;
    }

    // Client ids, the teacher's first.
    const QStringList &members() const { return m_members; }

    // A member's lecture-board token as the token service issues it now.
    FastRoomOptions lectureBoardFor(const QString &clientId)
    {
        const HttpAnswer answer = m_http.send(
            "GET", api("/rooms/") + m_roomId + QStringLiteral("/agora/whiteboard/token?scope=shared"), QByteArray(),
            {{"X-Client-Id", clientId.toUtf8()}});
        return AgoraWhiteboardToken::fromJson(m_parser.parseObject(answer.body)).toFastRoomOptions(std::nullopt);
    }

private:
    QString api(const char *path) const { return m_server.apiBaseUrl() + QLatin1String(path); }

    const TestServer &m_server;
    HttpClient m_http;
    json::DocumentParser m_parser;
    ChannelClient m_teacherChannel;
    QString m_roomId;
    QStringList m_members;
};

// A board room member on a raw WebSocket: it joins with the member's token
// and hands every frame it receives to onFrame.
class RawBoardMember
{
public:
    explicit RawBoardMember(FastRoomOptions options)
        : m_options(std::move(options))
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            m_synced = m_synced || text.startsWith(QLatin1String(R"({"t":"synced")"));
            if (onFrame)
                onFrame(text);
        });
    }

    // Opens the connection and joins; true once the join is synced.
    bool join(QString origin)
    {
        QObject::connect(&m_socket, &QWebSocket::connected, [this] {
            m_socket.sendTextMessage(QString::fromUtf8(frameJson(board_frame::Join{
                board_frame::kProtocolVersion, m_options.roomUuid, m_options.uid, m_options.roomToken, std::nullopt})));
        });
        m_socket.open(QUrl(origin.replace(0, 4, QStringLiteral("ws")) + kWsPath));
        return waitUntil([this] { return m_synced; }, std::chrono::seconds(30));
    }

    void send(const QString &frame) { m_socket.sendTextMessage(frame); }
    const QString &uid() const { return m_options.uid; }
    const FastRoomOptions &options() const { return m_options; }

    std::function<void(const QString &)> onFrame;

private:
    const FastRoomOptions m_options;
    QWebSocket m_socket;
    bool m_synced = false;
};

// A member writing strokes into its board, one per write(), with at most
// kMaxUnanswered awaiting an answer.
class StrokeWriter
{
public:
    StrokeWriter(FastRoomOptions options, int strokes)
        : m_member(std::move(options))
        , m_ids(m_member.uid())
        , m_strokes(strokes)
    {
        m_member.onFrame = [this](const QString &text) {
            if (text.startsWith(QLatin1String(R"({"t":"ack")")))
                ++m_acknowledged;
            else if (text.startsWith(QLatin1String(R"({"t":"error")")))
                m_refusal = text;
        };
    }

    bool join(const QString &origin) { return m_member.join(origin); }

    void write()
    {
        if (m_sent == m_strokes || m_sent - m_acknowledged >= kMaxUnanswered)
            return;
        const StrokeShape &shape = strokeShapes()[std::size_t(m_sent) % strokeShapes().size()];
        m_member.send(strokeFrame(m_ids.nextId(), m_member.uid(), shape));
        ++m_sent;
    }

    bool done() const { return m_acknowledged == m_strokes; }
    // The first refusal's frame, empty while none came.
    const QString &refusal() const { return m_refusal; }

private:
    RawBoardMember m_member;
    BoardHistory m_ids;
    const int m_strokes;
    int m_sent = 0;
    int m_acknowledged = 0;
    QString m_refusal;
};

// Joins a writer per member of the room, each with its share of `strokes`.
bool joinWriters(const TestServer &server, Classroom &room, int strokes,
                 std::vector<std::unique_ptr<StrokeWriter>> &writers);
// Lets every writer write all its strokes at once; the seconds it took, or a
// negative figure when a stroke was refused or answers stopped coming.
double writeAll(const std::vector<std::unique_ptr<StrokeWriter>> &writers);

} // namespace board_bench
