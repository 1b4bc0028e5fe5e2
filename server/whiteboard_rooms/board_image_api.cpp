/*
 * Serves the upload and download of board images over HTTP. Both handlers begin with authorise,
 * which turns three request headers into the board and room that the token grants. An upload is
 * then measured, transcoded, stored under a new random id and answered with that id and the
 * image's size; a download looks up the id and compares boards. Refusals leave as HttpError
 * exceptions, so later steps run only for accepted requests.
 */
#include "whiteboard_rooms/board_image_api.h"

#include "http/api_error.h"
#include "http/api_router.h"
#include "images/image_transcoder.h"
#include "rooms/secrets.h"
#include "whiteboard_rooms/board_image_repository.h"
#include "whiteboard_tokens/whiteboard_token_service.h"
#include "wire/records/board_limits.h"
#include "wire/records/whiteboard_image_upload.h"

namespace server {
namespace {

using Method = QHttpServerRequest::Method;

// 128 random bits per image id.
constexpr int kImageIdBytes = 16;

QString header(const QHttpServerRequest &request, const QByteArray &name)
{
    return QString::fromUtf8(request.value(name));
}

// Shared by a missing bearer prefix and a failed token check, so the answer does not tell the two
// apart.
ApiError tokenRefused()
{
    return {StatusCode::Unauthorized, QStringLiteral("TOKEN_INVALID"),
            QStringLiteral("白板 token 无效或已过期，请重新加入")};
}

} // namespace

BoardImageApi::BoardImageApi(WhiteboardTokenService &tokens, BoardImageRepository &images, Clock clock)
    : m_tokens(tokens)
    , m_images(images)
    , m_clock(std::move(clock))
{
}

void BoardImageApi::registerRoutes(ApiRouter &router)
{
    // With no tokens on offer no caller could be authorised, so neither route is added.
    if (!m_tokens.isOffered())
        return;
    router.add(Method::Post, QStringLiteral("/api/v0/whiteboard/images"),
               [this](const QStringList &, const QHttpServerRequest &request) { return upload(request); });
    router.add(Method::Get, QStringLiteral("/api/v0/whiteboard/images/{}"),
               [this](const QStringList &arguments, const QHttpServerRequest &request) {
                   return download(arguments.at(0), request);
               });
}

BoardImageApi::Caller BoardImageApi::authorise(const QHttpServerRequest &request, bool write)
{
    const QString boardUuid = header(request, QByteArrayLiteral("x-whiteboard-room"));
    const QString authorization = header(request, QByteArrayLiteral("authorization"));
    const QString bearer = QStringLiteral("Bearer ");
    // The comparison is case-sensitive and includes the space; a header starting with "bearer " is
    // refused.
    if (!authorization.startsWith(bearer))
        throw HttpError(tokenRefused());
    // Board and uid come from headers the client chose, so they count only once the token has been
    // checked together with them.
    const WhiteboardTokenCheck checked = m_tokens.check(
        boardUuid, header(request, QByteArrayLiteral("x-whiteboard-uid")), authorization.mid(bearer.size()));
    if (checked.status != WhiteboardTokenCheck::Status::valid)
        throw HttpError(tokenRefused());
    if (write && !checked.grant.writable) {
        throw HttpError(ApiError{StatusCode::Forbidden, QStringLiteral("READ_ONLY"),
                                 QStringLiteral("你当前没有这块白板的书写权限")});
    }
    // The room id is taken from the grant, not from the request.
    return Caller{boardUuid, checked.grant.roomId};
}

QHttpServerResponse BoardImageApi::upload(const QHttpServerRequest &request)
{
    const Caller caller = authorise(request, true);
    const QByteArray body = request.body();
    // Measured before transcoding, so an oversized body is never decoded. A body of exactly the
    // limit passes.
    if (body.size() > board_limits::kMaxImageUploadBytes) {
        throw HttpError(ApiError{StatusCode::PayloadTooLarge, QStringLiteral("IMAGE_TOO_LARGE"),
                                 QStringLiteral("图片过大，请选择 10 MB 以内的图片")});
    }
    const std::variant<TranscodedImage, ImageRefusal> outcome = transcodeImage(body, board_limits::kMaxImagePixels);
    if (const ImageRefusal *refusal = std::get_if<ImageRefusal>(&outcome)) {
        // Too many bytes and too many pixels share a code and differ in the message; every other
        // refusal is answered as an unsupported type.
        if (*refusal == ImageRefusal::tooManyPixels) {
            throw HttpError(ApiError{StatusCode::PayloadTooLarge, QStringLiteral("IMAGE_TOO_LARGE"),
                                     QStringLiteral("图片尺寸过大，请选择 2500 万像素以内的图片")});
        }
        throw HttpError(ApiError{StatusCode::UnsupportedMediaType, QStringLiteral("NOT_AN_IMAGE"),
                                 QStringLiteral("无法识别的图片，请选择 PNG、JPEG、GIF 或 WebP 图片")});
    }
    const TranscodedImage &image = std::get<TranscodedImage>(outcome);
    // Type, dimensions and bytes all come from the transcoder's result; what the client declared
    // about its upload is not used.
    const StoredImage stored{secrets::randomHex(kImageIdBytes),
                             caller.boardUuid,
                             QString::fromLatin1(image.contentType),
                             image.width,
                             image.height,
                             image.data};
    m_images.insert(caller.roomId, stored, m_clock());

    const WhiteboardImageUpload uploaded{stored.id, stored.width, stored.height};
    return jsonResponse(uploaded.toJson(), StatusCode::Created);
}

QHttpServerResponse BoardImageApi::download(const QString &id, const QHttpServerRequest &request)
{
    const Caller caller = authorise(request, false);
    const std::optional<StoredImage> image = m_images.find(id);
    // An unknown id and another board's image get the same answer, so a caller cannot learn that
    // the id exists elsewhere.
    if (!image || image->boardUuid != caller.boardUuid)
        throw HttpError(ApiError::notFound());
    QHttpServerResponse response(image->contentType.toLatin1(), image->data);
    response.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    // Private keeps the image out of shared caches, because access depends on the caller's token;
    // the caller's own cache may reuse it for 3600 seconds, one hour.
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("private, max-age=3600"));
    return response;
}

} // namespace server
