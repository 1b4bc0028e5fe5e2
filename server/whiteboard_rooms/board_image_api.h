#pragma once

#include "time/clock.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace server {

class ApiRouter;
class BoardImageRepository;
class WhiteboardTokenService;

// Images of interactive boards: POST /api/v0/whiteboard/images stores an
// upload for one board, GET /api/v0/whiteboard/images/<id> serves it. Both are
// authorised by the board's room token in the headers "X-Whiteboard-Room",
// "X-Whiteboard-Uid" and "Authorization: Bearer …": an upload needs a writable
// token; a download any valid token of the image's own board (another board's
// image is unknown, 404). Uploads are decoded and encoded again and stored
// under a random 128-bit id; answers are never sniffed as another type.
class BoardImageApi
{
public:
    BoardImageApi(WhiteboardTokenService &tokens, BoardImageRepository &images, Clock clock = systemClock());
    BoardImageApi(const BoardImageApi &) = delete;
    BoardImageApi &operator=(const BoardImageApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    // The board the request's token grants, checked for the write right when asked.
    struct Caller
    {
        QString boardUuid;
        QString roomId;
    };
    Caller authorise(const QHttpServerRequest &request, bool write);
    QHttpServerResponse upload(const QHttpServerRequest &request);
    QHttpServerResponse download(const QString &id, const QHttpServerRequest &request);

    WhiteboardTokenService &m_tokens;
    BoardImageRepository &m_images;
    Clock m_clock;
};

} // namespace server
