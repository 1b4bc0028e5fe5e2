#pragma once

#include <QHttpServerResponse>
#include <QString>

#include <exception>

namespace server {

using StatusCode = QHttpServerResponder::StatusCode;

// A refused request: its HTTP status and the error object of the body (ApiErrorBody).
struct ApiError
{
    StatusCode status;
    QString code;
    QString message;
    // The "Retry-After" header (seconds) when above zero: when to ask again.
    int retryAfterSeconds = 0;

    static ApiError notFound();
    static ApiError methodNotAllowed();
    static ApiError forbidden();
    static ApiError badRequest(const QString &message = QStringLiteral("请求格式不正确"));
    static ApiError payloadTooLarge();
    static ApiError lengthRequired();
    static ApiError headersTooLarge();
    static ApiError rateLimited();
    static ApiError internalError();
    static ApiError roomNotFound();
    static ApiError roomFull();
    // The cap on open rooms in total: 503, the server is full.
    static ApiError tooManyOpenRooms();
    // The cap on open rooms created from one address: 429, with Retry-After.
    static ApiError tooManyRoomsFromAddress();
    // The room is served by another process, or is moving to one: 503, ask again in a second.
    static ApiError roomMoving();
    // The database is away: 503, ask again in a second.
    static ApiError storageUnavailable();
};

// Thrown by request handlers to refuse a request; the router answers with its error body.
class HttpError : public std::exception
{
public:
    explicit HttpError(ApiError error);
    const ApiError &error() const { return m_error; }
    const char *what() const noexcept override { return "request refused"; }

private:
    ApiError m_error;
};

// A JSON answer (UTF-8, not cached, never sniffed as another type).
QHttpServerResponse jsonResponse(const QByteArray &json, StatusCode status = StatusCode::Ok);
// The error's body (ApiErrorBody) with its status and Retry-After.
QHttpServerResponse errorResponse(const ApiError &error);
// The same answer as a whole HTTP/1.1 message that closes the connection, for
// refusals written before the HTTP server has read the request.
QByteArray closingErrorMessage(const ApiError &error);

} // namespace server
