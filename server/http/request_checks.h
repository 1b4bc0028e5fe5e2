#pragma once

#include "wire/json/json_read.h"

#include <QHttpServerRequest>
#include <QString>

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

// The request body as a JSON object; an empty body counts as {}. Throws
// json::FormatError. The object lives until the parser's next parse.
simdjson::dom::object requestBodyObject(json::DocumentParser &parser, const QHttpServerRequest &request);

} // namespace server
