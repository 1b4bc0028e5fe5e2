#include "http/api_error.h"

#include "wire/records/room_events.h"

#include <utility>

namespace server {
namespace {

// A room of the address ends when its teacher ends it or it expires (one
// nobody connected to within minutes); a minute is a fair wait before asking again.
constexpr int kRoomCapRetryAfterSeconds = 60;
// A room moves to another process within a lease time; the database comes back on its own.
constexpr int kRetrySoonSeconds = 1;

} // namespace

ApiError ApiError::notFound()
{
    return {StatusCode::NotFound, QStringLiteral("NOT_FOUND"), QStringLiteral("请求的内容不存在")};
}

ApiError ApiError::methodNotAllowed()
{
    return {StatusCode::MethodNotAllowed, QStringLiteral("METHOD_NOT_ALLOWED"), QStringLiteral("不支持该请求方式")};
}

ApiError ApiError::forbidden()
{
    return {StatusCode::Forbidden, QStringLiteral("FORBIDDEN"), QStringLiteral("没有权限执行此操作")};
}

// The message reaches the client as given, while the code stays BAD_REQUEST whatever the cause, so
// only the text tells one cause from another.
ApiError ApiError::badRequest(const QString &message)
{
    return {StatusCode::BadRequest, QStringLiteral("BAD_REQUEST"), message};
}

ApiError ApiError::payloadTooLarge()
{
    return {StatusCode::PayloadTooLarge, QStringLiteral("PAYLOAD_TOO_LARGE"), QStringLiteral("请求内容过大")};
}

ApiError ApiError::lengthRequired()
{
    return {StatusCode::LengthRequired, QStringLiteral("LENGTH_REQUIRED"), QStringLiteral("请求须注明内容长度")};
}

ApiError ApiError::headersTooLarge()
{
    return {StatusCode::RequestHeaderFieldsTooLarge, QStringLiteral("HEADERS_TOO_LARGE"), QStringLiteral("请求头过大")};
}

ApiError ApiError::rateLimited()
{
    return {StatusCode::TooManyRequests, QStringLiteral("RATE_LIMITED"), QStringLiteral("请求过于频繁，请稍后再试")};
}

ApiError ApiError::internalError()
{
    return {StatusCode::InternalServerError, QStringLiteral("INTERNAL_ERROR"),
            QStringLiteral("服务器内部错误，请稍后重试")};
}

// Has the same status as notFound(); a client tells a missing or ended room from an unknown path
// by the code.
ApiError ApiError::roomNotFound()
{
    return {StatusCode::NotFound, QStringLiteral("ROOM_NOT_FOUND"), QStringLiteral("房间不存在或已结束")};
}

ApiError ApiError::roomFull()
{
    return {StatusCode::Conflict, QStringLiteral("ROOM_FULL"), QStringLiteral("房间已满")};
}

ApiError ApiError::tooManyOpenRooms()
{
    return {StatusCode::ServiceUnavailable, QStringLiteral("TOO_MANY_ROOMS"),
            QStringLiteral("当前开放的房间过多，请稍后再试")};
}

ApiError ApiError::tooManyRoomsFromAddress()
{
    return {StatusCode::TooManyRequests, QStringLiteral("TOO_MANY_ROOMS_FROM_ADDRESS"),
            QStringLiteral("从同一网络地址开放的房间过多，请先结束不再使用的房间，或稍后再试"),
            kRoomCapRetryAfterSeconds};
}

ApiError ApiError::roomMoving()
{
    return {StatusCode::ServiceUnavailable, QStringLiteral("ROOM_MOVING"), QStringLiteral("课堂正在切换服务器，请稍候"),
            kRetrySoonSeconds};
}

ApiError ApiError::storageUnavailable()
{
    return {StatusCode::ServiceUnavailable, QStringLiteral("STORAGE_UNAVAILABLE"),
            QStringLiteral("服务器存储暂时不可用，请稍后再试"), kRetrySoonSeconds};
}

HttpError::HttpError(ApiError error)
    : m_error(std::move(error))
{
}

namespace {

const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");
// Headers of every JSON answer besides its type: never cached, never sniffed as another type.
const std::pair<QByteArray, QByteArray> kJsonHeaders[] = {
    {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")},
    {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")},
};

const QByteArray kRetryAfter = QByteArrayLiteral("Retry-After");

QByteArray errorBody(const ApiError &error)
{
    return ApiErrorBody{error.code, error.message}.toJson();
}

} // namespace

QHttpServerResponse jsonResponse(const QByteArray &json, StatusCode status)
{
    QHttpServerResponse response(kJsonType, json, status);
    for (const auto &[name, value] : kJsonHeaders)
        response.setHeader(name, value);
    return response;
}

QHttpServerResponse errorResponse(const ApiError &error)
{
    // Set on the response itself: the router answers through a responder, which
    // afterRequest() hooks never reach.
    QHttpServerResponse response = jsonResponse(errorBody(error), error.status);
    if (error.retryAfterSeconds > 0)
        response.setHeader(kRetryAfter, QByteArray::number(error.retryAfterSeconds));
    return response;
}

QByteArray closingErrorMessage(const ApiError &error)
{
    const QByteArray body = errorBody(error);
    // The reason phrase is optional in HTTP/1.1; clients read the status code.
    QByteArray message = "HTTP/1.1 " + QByteArray::number(int(error.status)) + " \r\n" + "Content-Type: " + kJsonType
        + "\r\n" + "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + "Connection: close\r\n";
    for (const auto &[name, value] : kJsonHeaders)
        message += name + ": " + value + "\r\n";
    if (error.retryAfterSeconds > 0)
        message += kRetryAfter + ": " + QByteArray::number(error.retryAfterSeconds) + "\r\n";
    return message + "\r\n" + body;
}

} // namespace server
