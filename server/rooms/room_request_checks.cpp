/*
 * Decides whether an HTTP caller may act on a room, from the client id in its request header, and
 * maps the room rules' refusals to API errors. The checks return normally when access is granted
 * and throw otherwise, so a handler calls them before doing any work.
 */
#include "rooms/room_request_checks.h"

#include "rooms/room_service.h"

namespace server {

namespace {

QString callerClientId(const QHttpServerRequest &request)
{
    return QString::fromUtf8(request.value(QByteArrayLiteral("x-client-id")));
}

// The switch has no default, so compilers can warn when a new reason is not mapped.
ApiError refusalError(RoomRefusal::Reason reason)
{
    switch (reason) {
    case RoomRefusal::Reason::roomNotFound:
        return ApiError::roomNotFound();
    case RoomRefusal::Reason::roomFull:
        return ApiError::roomFull();
    case RoomRefusal::Reason::tooManyOpenRooms:
        return ApiError::tooManyOpenRooms();
    case RoomRefusal::Reason::tooManyRoomsFromAddress:
        return ApiError::tooManyRoomsFromAddress();
    case RoomRefusal::Reason::notMember:
        return ApiError::forbidden();
    }
    return ApiError::internalError();
}

} // namespace

void checkTeacherRequest(const RoomService &rooms, const QString &roomId, const QHttpServerRequest &request,
                         const QString &studentClientId)
{
    // The teacher check comes first, so a caller who is not the teacher gets that refusal whether
    // or not the named student exists.
    rooms.checkTeacher(roomId, callerClientId(request));
    // Only a null id means that no student was named; an empty but non-null id is looked up.
    if (!studentClientId.isNull() && !rooms.hasStudent(roomId, studentClientId))
        throw HttpError(ApiError::notFound());
}

void checkTeacherOrStudentRequest(const RoomService &rooms, const QString &roomId, const QHttpServerRequest &request,
                                  const QString &studentClientId)
{
    // Both ids come from the caller, so comparing them tells it nothing new.
    if (callerClientId(request) == studentClientId && rooms.hasStudent(roomId, studentClientId))
        return;
    checkTeacherRequest(rooms, roomId, request, studentClientId);
}

std::optional<ApiError> roomRefusalError(const std::exception &error)
{
    // The pointer cast yields null for other exception types instead of throwing.
    if (const auto *refusal = dynamic_cast<const RoomRefusal *>(&error))
        return refusalError(refusal->reason());
    return std::nullopt;
}

} // namespace server
