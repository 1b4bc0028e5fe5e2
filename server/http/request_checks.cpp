/*
 * Ties the client id in the request header to a role in the room, refusing by exception, and reads
 * request bodies as JSON objects.
 */
#include "http/request_checks.h"

#include "http/api_error.h"
#include "rooms/room_service.h"

namespace server {

namespace {

QString callerClientId(const QHttpServerRequest &request)
{
    return QString::fromUtf8(request.value(QByteArrayLiteral("x-client-id")));
}

} // namespace

void checkTeacherRequest(const RoomService &rooms, const QString &roomId, const QHttpServerRequest &request,
                         const QString &studentClientId)
{
    rooms.checkTeacher(roomId, callerClientId(request));
    // The teacher check comes first, so a caller it refuses cannot learn here whether the student
    // exists. Only a null id skips this test; an empty one is still looked up.
    if (!studentClientId.isNull() && !rooms.hasStudent(roomId, studentClientId))
        throw HttpError(ApiError::notFound());
}

void checkTeacherOrStudentRequest(const RoomService &rooms, const QString &roomId, const QHttpServerRequest &request,
                                  const QString &studentClientId)
{
    // Both ids come from the caller, so comparing them tells it nothing new.
    if (callerClientId(request) == studentClientId && rooms.hasStudent(roomId, studentClientId))
        return;
    // Also reached when the ids match but the room has no such student.
    checkTeacherRequest(rooms, roomId, request, studentClientId);
}

simdjson::dom::object requestBodyObject(json::DocumentParser &parser, const QHttpServerRequest &request)
{
    const QByteArray body = request.body();
    return parser.parseObject(body.isEmpty() ? QByteArrayLiteral("{}") : body);
}

} // namespace server
