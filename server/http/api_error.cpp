#include "http/api_error.h"

#include "core/models/json_write.h"

namespace server {

ApiError ApiError::notFound()
{
    return {StatusCode::NotFound, QStringLiteral("NOT_FOUND"), QStringLiteral("请求的内容不存在")};
}

ApiError ApiError::methodNotAllowed()
{
    return {StatusCode::MethodNotAllowed, QStringLiteral("METHOD_NOT_ALLOWED"),
            QStringLiteral("不支持该请求方式")};
}

ApiError ApiError::forbidden()
{
    return {StatusCode::Forbidden, QStringLiteral("FORBIDDEN"), QStringLiteral("没有权限执行此操作")};
}

ApiError ApiError::badRequest(const QString &message)
{
    return {StatusCode::BadRequest, QStringLiteral("BAD_REQUEST"), message};
}

ApiError ApiError::payloadTooLarge()
{
    return {StatusCode::PayloadTooLarge, QStringLiteral("PAYLOAD_TOO_LARGE"), QStringLiteral("请求内容过大")};
}

ApiError ApiError::rateLimited()
{
    return {StatusCode::TooManyRequests, QStringLiteral("RATE_LIMITED"),
            QStringLiteral("请求过于频繁，请稍后再试")};
}

ApiError ApiError::internalError()
{
    return {StatusCode::InternalServerError, QStringLiteral("INTERNAL_ERROR"),
            QStringLiteral("服务器内部错误，请稍后重试")};
}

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

HttpError::HttpError(ApiError error)
    : m_error(std::move(error))
{
}

QHttpServerResponse jsonResponse(const QByteArray &json, StatusCode status)
{
    QHttpServerResponse response(QByteArrayLiteral("application/json; charset=utf-8"), json, status);
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    response.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    return response;
}

QHttpServerResponse errorResponse(const ApiError &error)
{
    json::Writer writer;
    writer.beginObject()
        .key("error").beginObject()
        .key("code").value(error.code)
        .key("message").value(error.message)
        .endObject()
        .endObject();
    return jsonResponse(writer.toByteArray(), error.status);
}

} // namespace server
