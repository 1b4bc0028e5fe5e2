#pragma once

#include "lessons/lesson_broadcasts.h"
#include "options/server_options.h"
#include "time/clock.h"
#include "wire/json/json_read.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace server {

class ApiRouter;
class LessonService;
class RoomService;

// The teacher's lesson commands under /api/v0/rooms/{id}: focus, renaming,
// the room's question, questions for one or several students, scores with
// their CSV export, and ending the room. Every one checks "X-Client-Id"
// against the room's teacher (403 otherwise), stores the change, then sends
// its events to their audiences.
//
// Which commands exist depends on the protocol level, decided in one place
// (registerRoutes): level 1 has the room's question and the end of the room;
// level 2 adds focus, renaming, per-student questions and scores; level 3 the
// batch assignment and the CSV export. A command above the server's level is
// not routed, so its path answers 404 like any unknown path.
class LessonApi
{
public:
    LessonApi(RoomService &rooms, LessonService &lessons, const LessonBroadcasts &events, const ServerOptions &options,
              Clock clock = systemClock());
    LessonApi(const LessonApi &) = delete;
    LessonApi &operator=(const LessonApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    QHttpServerResponse setFocus(const QString &roomId, const QHttpServerRequest &request);
    QHttpServerResponse renameMember(const QString &roomId, const QString &memberClientId,
                                     const QHttpServerRequest &request);
    QHttpServerResponse displayQuestion(const QString &roomId, const QHttpServerRequest &request);
    QHttpServerResponse closeQuestion(const QString &roomId, const QHttpServerRequest &request);
    QHttpServerResponse assignQuestion(const QString &roomId, const QString &studentClientId,
                                       const QHttpServerRequest &request);
    QHttpServerResponse assignQuestionBatch(const QString &roomId, const QHttpServerRequest &request);
    QHttpServerResponse submitScore(const QString &roomId, const QHttpServerRequest &request);
    QHttpServerResponse listScores(const QString &roomId, const QHttpServerRequest &request);
    QHttpServerResponse exportScoresCsv(const QString &roomId, const QHttpServerRequest &request);
    QHttpServerResponse endRoom(const QString &roomId, const QHttpServerRequest &request);

    QHttpServerResponse assigned(const QString &roomId, const QList<StudentQuestion> &questions) const;

    RoomService &m_rooms;
    LessonService &m_lessons;
    const LessonBroadcasts &m_events;
    int m_protocolVersion;
    Clock m_clock;
    json::DocumentParser m_parser;
};

} // namespace server
