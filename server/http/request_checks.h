#pragma once

#include "wire/json/json_read.h"

#include <QHttpServerRequest>

namespace server {

// The request body as a JSON object; an empty body counts as {}. Throws
// json::FormatError. The object lives until the parser's next parse.
simdjson::dom::object requestBodyObject(json::DocumentParser &parser, const QHttpServerRequest &request);

} // namespace server
