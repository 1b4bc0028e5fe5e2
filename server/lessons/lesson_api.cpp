/*
 * Answers the teacher's lesson commands: questions, focus, renaming, scores, their export and
 * ending the room. registerRoutes() adds the routes the configured protocol version includes and
 * wraps each handler, so that a LessonRefusal thrown by the lesson rules leaves it as an
 * HttpError. A handler first checks that the teacher is asking, then reads the body if it needs
 * one and calls the service. Lesson changes are announced through m_events only after the service
 * has accepted them, so a refused command reaches nobody else.
 */
#include "lessons/lesson_api.h"

#include "http/api_error.h"
#include "http/api_router.h"
#include "http/request_checks.h"
#include "lessons/lesson_service.h"
#include "lessons/score_records.h"
#include "lessons/scores_csv.h"
#include "rooms/room_request_checks.h"
#include "rooms/room_service.h"
#include "wire/records/protocol_level.h"
#include "wire/records/room_events.h"
#include "wire/records/student_score.h"

namespace server {
namespace {

using Method = QHttpServerRequest::Method;

// The protocol level from which each group of commands exists.
constexpr int kRoomQuestionLevel = protocol_level::roomQuestion; // the room's question, ending the room
constexpr int kStudentCommandsLevel = protocol_level::lessonTools; // focus, renaming, one student's question, scores
constexpr int kBatchAndExportLevel =
    protocol_level::capabilitiesAndExport; // several students' question, the CSV export

// What cannot be found becomes a 404, what is wrong with the request itself a 400.
ApiError lessonError(LessonRefusal::Reason reason)
{
    // The three cases using this share status and error code; only the message tells a client
    // which of them it met.
    const auto notFound = [](const QString &message) {
        return ApiError{StatusCode::NotFound, QStringLiteral("NOT_FOUND"), message};
    };
    // Has no default on purpose of the check it allows: compilers can then warn about a reason
    // that is not listed.
    switch (reason) {
    case LessonRefusal::Reason::unknownStudent:
        return notFound(QStringLiteral("该学生不在房间中"));
    case LessonRefusal::Reason::unknownMember:
        return notFound(QStringLiteral("该成员不在房间中"));
    case LessonRefusal::Reason::unknownItem:
        return notFound(QStringLiteral("题目不存在"));
    case LessonRefusal::Reason::invalidItemId:
        return ApiError::badRequest(QStringLiteral("题目编号不正确"));
    case LessonRefusal::Reason::noStudents:
        return ApiError::badRequest(QStringLiteral("请至少选择一名学生"));
    case LessonRefusal::Reason::emptyDisplayName:
        return ApiError::badRequest(QStringLiteral("名称不能为空"));
    case LessonRefusal::Reason::scoreOutOfRange:
        // The bounds are read from LessonService, so the text follows when the rule changes.
        return ApiError::badRequest(
            QStringLiteral("分数须在 %1 到 %2 之间").arg(LessonService::kMinScore).arg(LessonService::kMaxScore));
    case LessonRefusal::Reason::commentTooLong:
        return ApiError::badRequest(QStringLiteral("评语不能超过 %1 字").arg(LessonService::kMaxCommentLength));
    }
    // Reached only by a value without a case above; it still gets a plain 400 instead of running
    // off the end of the function.
    return ApiError::badRequest();
}

// Turns the lesson rules' refusals into error answers.
ApiRouter::Handler answeringRefusals(ApiRouter::Handler handler)
{
    // The handler is moved into the returned closure, which therefore does not depend on the
    // caller's copy.
    return [handler = std::move(handler)](const QStringList &arguments, const QHttpServerRequest &request) {
        // Only LessonRefusal is translated. Other exceptions, such as the HttpError for a missing
        // score, pass through unchanged.
        try {
            return handler(arguments, request);
        } catch (const LessonRefusal &refusal) {
            throw HttpError(lessonError(refusal.reason()));
        }
    };
}

// For commands with nothing to report: the body is still valid JSON, so a client can parse it like
// the other answers.
QHttpServerResponse emptyObject()
{
    return jsonResponse(QByteArrayLiteral("{}"));
}

// The file name is placed between the quotes as it is, without escaping, so callers must pass one
// that has no quotes or line breaks.
QHttpServerResponse csvResponse(const QByteArray &csv, const QString &fileName)
{
    QHttpServerResponse response(QByteArrayLiteral("text/csv; charset=utf-8"), csv);
    response.setHeader(QByteArrayLiteral("Content-Disposition"),
                       QStringLiteral("attachment; filename=\"%1\"").arg(fileName).toUtf8());
    // The table holds students' names and scores, which caches on the way or in the browser should
    // not keep.
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    // Cells may contain text that people typed; the browser is told to go by the declared type and
    // not to guess one from the content.
    response.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    return response;
}

} // namespace

// Rooms, lessons and events are kept by reference and must outlive this object. The parser's
// capacity is the body limit the server is configured with.
LessonApi::LessonApi(RoomService &rooms, LessonService &lessons, const LessonBroadcasts &events,
                     const ServerOptions &options, Clock clock)
    : m_rooms(rooms)
    , m_lessons(lessons)
    , m_events(events)
    , m_protocolVersion(options.protocolVersion)
    , m_clock(std::move(clock))
    , m_parser(std::size_t(options.maxBodyBytes))
{
}

void LessonApi::registerRoutes(ApiRouter &router)
{
    // A route newer than the configured protocol version is not registered at all, so its handler
    // needs no version check of its own. The comparison includes the level itself: a server
    // exactly at sinceLevel has the route, one a level below does not.
    const auto add = [&](int sinceLevel, Method method, const char *pattern, ApiRouter::Handler handler) {
        if (m_protocolVersion >= sinceLevel)
            router.add(method, QString::fromLatin1(pattern), answeringRefusals(std::move(handler)));
    };
    // The handlers capture this, so the router must not call them after this object is gone. The
    // arguments come in the order of the {} in the pattern.
    add(kRoomQuestionLevel, Method::Post, "/api/v0/rooms/{}/question/display",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return displayQuestion(arguments.at(0), request);
        });
    add(kRoomQuestionLevel, Method::Post, "/api/v0/rooms/{}/question/close",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return closeQuestion(arguments.at(0), request);
        });
    add(kRoomQuestionLevel, Method::Post, "/api/v0/rooms/{}/end",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return endRoom(arguments.at(0), request);
        });
    add(kStudentCommandsLevel, Method::Put, "/api/v0/rooms/{}/focus",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return setFocus(arguments.at(0), request);
        });
    add(kStudentCommandsLevel, Method::Patch, "/api/v0/rooms/{}/members/{}",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return renameMember(arguments.at(0), arguments.at(1), request);
        });
    add(kStudentCommandsLevel, Method::Post, "/api/v0/rooms/{}/students/{}/question",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return assignQuestion(arguments.at(0), arguments.at(1), request);
        });
    // This path also fits the single-student pattern above, with "batch" in the place of the
    // client id, so it relies on the router to tell the literal segment from a placeholder.
    add(kBatchAndExportLevel, Method::Post, "/api/v0/rooms/{}/students/batch/question",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return assignQuestionBatch(arguments.at(0), request);
        });
    add(kStudentCommandsLevel, Method::Put, "/api/v0/rooms/{}/scores",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return submitScore(arguments.at(0), request);
        });
    // Same path as the route above; the method alone separates reading the scores from submitting
    // one.
    add(kStudentCommandsLevel, Method::Get, "/api/v0/rooms/{}/scores",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return listScores(arguments.at(0), request);
        });
    add(kBatchAndExportLevel, Method::Get, "/api/v0/rooms/{}/export/scores.csv",
        [this](const QStringList &arguments, const QHttpServerRequest &request) {
            return exportScoresCsv(arguments.at(0), request);
        });
}

QHttpServerResponse LessonApi::setFocus(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    // The student is optional, and a request without one is passed on as it is: service, event and
    // answer all get the same value.
    const std::optional<QString> student = FocusRequest::fromJson(requestBodyObject(m_parser, request)).studentClientId;
    m_lessons.setFocus(roomId, student);
    m_events.focusChanged(roomId, student);
    return jsonResponse(FocusChanged{student}.toJson());
}

QHttpServerResponse LessonApi::renameMember(const QString &roomId, const QString &memberClientId,
                                            const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    const RenameRequest body = RenameRequest::fromJson(requestBodyObject(m_parser, request));
    // The event and the answer carry the name the service returns, not the one in the request, so
    // everybody sees the name the lesson rules settled on.
    const QString displayName = m_lessons.renameMember(roomId, memberClientId, body.displayName);
    m_events.memberRenamed(roomId, memberClientId, displayName);
    return jsonResponse(MemberRenamed{memberClientId, displayName}.toJson());
}

QHttpServerResponse LessonApi::displayQuestion(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    const QuestionRequest body = QuestionRequest::fromJson(requestBodyObject(m_parser, request));
    // The request names only an item id; the service supplies the question that members and the
    // teacher then receive.
    const RoomQuestion question = m_lessons.displayQuestion(roomId, body.itemId);
    m_events.questionDisplayed(roomId, question);
    return jsonResponse(question.displayedJson());
}

// Reads no body: the room id in the path says all there is to know.
QHttpServerResponse LessonApi::closeQuestion(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    m_lessons.closeQuestion(roomId);
    m_events.questionClosed(roomId);
    return emptyObject();
}

QHttpServerResponse LessonApi::assignQuestion(const QString &roomId, const QString &studentClientId,
                                              const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    const QuestionRequest body = QuestionRequest::fromJson(requestBodyObject(m_parser, request));
    // One student is handled as a list of one, so the rules, the events and the list form of the
    // answer are the same as for a batch.
    return assigned(roomId, m_lessons.assignQuestion(roomId, {studentClientId}, body.itemId));
}

QHttpServerResponse LessonApi::assignQuestionBatch(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    const QuestionRequest body = QuestionRequest::batchFromJson(requestBodyObject(m_parser, request));
    return assigned(roomId, m_lessons.assignQuestion(roomId, body.studentClientIds, body.itemId));
}

// The common end of both assignments. Each student's question is an event of its own, while the
// teacher gets a single answer: three students make three events and one list of three.
QHttpServerResponse LessonApi::assigned(const QString &roomId, const QList<StudentQuestion> &questions) const
{
    for (const StudentQuestion &question : questions)
        m_events.studentQuestionDisplayed(roomId, question);
    return jsonResponse(StudentQuestion::listAnswerJson(questions));
}

QHttpServerResponse LessonApi::submitScore(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    const ScoreSubmitRequest body = ScoreSubmitRequest::fromJson(requestBodyObject(m_parser, request));
    // Tests whether a score was sent, not its value: a score of 0 passes here and is left to the
    // range rule of the lesson service. Without this check the dereference below would have no
    // value to read.
    if (!body.score)
        throw HttpError(ApiError::badRequest(QStringLiteral("缺少分数")));
    ScoreSubmission submission;
    submission.studentClientId = body.studentClientId;
    submission.itemId = body.itemId;
    submission.score = *body.score;
    submission.comment = body.comment;

    // The stored record, not the submission, is the source of both the event and the answer, so
    // they agree with what a later listScores() reads.
    const ScoreRecord stored = m_lessons.submitScore(roomId, submission);
    m_events.scoreSubmitted(roomId, stored);
    return jsonResponse(studentScoreOf(stored).toJson());
}

QHttpServerResponse LessonApi::listScores(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    // The stored records are first turned into the form used on the wire, the same one
    // submitScore() answers with.
    return jsonResponse(StudentScore::listAnswerJson(studentScoresOf(m_lessons.scores(roomId))));
}

QHttpServerResponse LessonApi::exportScoresCsv(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    const RoomView view = m_rooms.roomView(roomId);
    // Maps client ids to display names for the table. It covers the students in the room view,
    // under the names they have at the time of the export.
    QHash<QString, QString> names;
    for (const MemberRecord &student : view.students)
        names.insert(student.clientId, student.displayName);
    // The room's code and the current time go into the file name; the time comes from the injected
    // clock, so a test can fix it.
    return csvResponse(scoresCsv(m_lessons.scores(roomId), names), scoresCsvFileName(view.room.code, m_clock()));
}

// Unlike the other commands that change something, this one goes to the room service and sends
// nothing through m_events.
QHttpServerResponse LessonApi::endRoom(const QString &roomId, const QHttpServerRequest &request)
{
    checkTeacherRequest(m_rooms, roomId, request);
    // Ending an ended room changes nothing; the channel tells everyone and closes.
    m_rooms.endRoom(roomId);
    return emptyObject();
}

} // namespace server
