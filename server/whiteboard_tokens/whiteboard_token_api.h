#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace server {

class ApiRouter;
class WhiteboardTokenService;

// GET /api/v0/rooms/{roomId}/agora/whiteboard/token?scope=shared|student_answer
// [&student_client_id=…] with "X-Client-Id": a fresh interactive-whiteboard
// token for one board. Registered only when the service is offered, so the
// path is unknown (404) otherwise.
class WhiteboardTokenApi
{
public:
    explicit WhiteboardTokenApi(WhiteboardTokenService &tokens);
    WhiteboardTokenApi(const WhiteboardTokenApi &) = delete;
    WhiteboardTokenApi &operator=(const WhiteboardTokenApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    QHttpServerResponse token(const QString &roomId, const QHttpServerRequest &request);

    WhiteboardTokenService &m_tokens;
};

} // namespace server
