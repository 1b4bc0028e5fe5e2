/*
 * Parses a request's body as a JSON object, putting {} in place of an empty body.
 */
#include "http/request_checks.h"

namespace server {

simdjson::dom::object requestBodyObject(json::DocumentParser &parser, const QHttpServerRequest &request)
{
    const QByteArray body = request.body();
    return parser.parseObject(body.isEmpty() ? QByteArrayLiteral("{}") : body);
}

} // namespace server
