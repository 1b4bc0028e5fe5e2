#include "http/request_checks.h"

#include "http/api_error.h"
#include "rooms/room_service.h"

namespace server {

void checkTeacherRequest(const RoomService &rooms, const QString &roomId, const QHttpServerRequest &request,
                         const QString &studentClientId)
{
    rooms.checkTeacher(roomId, QString::fromUtf8(request.value(QByteArrayLiteral("x-client-id"))));
    if (!studentClientId.isNull() && !rooms.hasStudent(roomId, studentClientId))
        throw HttpError(ApiError::notFound());
}

simdjson::dom::object requestBodyObject(json::DocumentParser &parser, const QHttpServerRequest &request)
{
    const QByteArray body = request.body();
    return parser.parseObject(body.isEmpty() ? QByteArrayLiteral("{}") : body);
}

} // namespace server
