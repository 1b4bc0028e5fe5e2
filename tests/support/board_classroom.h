#pragma once

#include "channel_client.h"
#include "http_client.h"
#include "support/test_server.h"

#include "fastboard/fast_room_controller.h"
#include "wire/json/json_read.h"

#include <QString>
#include <QUuid>

#include <memory>

// A classroom room on a real sorvaly-server with its teacher on the room
// channel and one student: the rig of the interactive board's tests.
class BoardClassroom
{
public:
    // Starts the server, creates the room and joins the student; false on any failure.
    bool open();

    // The lecture board's room options for a member, as the token service issues them now.
    FastRoomOptions lectureBoardFor(const QString &clientId);
    // The student's answer board's room options for a member (the student, or the teacher patrolling).
    FastRoomOptions answerBoardFor(const QString &clientId);
    // A room engine joining the lecture board as that member, rejoining quickly.
    std::unique_ptr<FastRoomController> join(const QString &clientId);
    // Timing that rejoins quickly after a lost connection.
    static FastRoomController::Timing quickTiming();

    // Students may write on the lecture board (with tokens issued from now on), or not.
    bool setCollaboration(bool enabled);

    // Where the teacher's first join of the lecture board goes so that it ends
    // as `failure` says: "" joins, "dead origin" finds no server listening,
    // "bad token" is refused.
    struct JoinTarget
    {
        FastRoomOptions options;
        QString origin;
    };
    JoinTarget firstJoinTarget(const QString &failure);
    // An origin on a loopback port that was free a moment ago.
    static QString deadOrigin();
    // The table's rows (columns "failure" and "phase"): each failure with the
    // phase the first join attempt leaves the engine in.
    static void addFirstJoinRows();

    // An uploaded image as a member of the board reads it back.
    HttpAnswer downloadImage(const FastRoomOptions &member, const QString &imageId);

    TestServer server;
    QString roomId;
    QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString studentId;

private:
    QString api(const QString &path) const { return server.apiBaseUrl() + path; }
    FastRoomOptions boardFor(const QString &clientId, const QString &query);

    HttpClient m_http;
    json::DocumentParser m_parser;
    ChannelClient m_teacherChannel;
};
