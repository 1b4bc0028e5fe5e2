#pragma once

#include "http/api_error.h"

#include <QHttpServerRequest>
#include <QString>

#include <exception>
#include <optional>

namespace server {

class RoomService;

// Checks a teacher-only request: throws RoomRefusal (answered 404 or 403)
// unless "X-Client-Id" is the room's teacher, and HttpError(notFound) when a
// student is named that is not a student of the room.
void checkTeacherRequest(const RoomService &rooms, const QString &roomId, const QHttpServerRequest &request,
                         const QString &studentClientId = QString());

// Checks a read of a student's own data: passes for the room's teacher and for
// that student itself ("X-Client-Id" equal to the student's id); throws like
// checkTeacherRequest otherwise.
void checkTeacherOrStudentRequest(const RoomService &rooms, const QString &roomId, const QHttpServerRequest &request,
                                  const QString &studentClientId);

// The answer to a RoomRefusal that a request handler threw; nothing for any
// other error. The router answers the room rules' refusals with it.
std::optional<ApiError> roomRefusalError(const std::exception &error);

} // namespace server
