#pragma once

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <functional>
#include <optional>

namespace server {

// Maps a record's author ("" when it has none) to the author it is written
// with ("" for none), or to nullopt to leave the record out.
using AuthorMapping = std::function<std::optional<QString>(const QString &author)>;

// The records as a JSON array, each with every key as it was except
// "author_client_id", which is written as the mapping says. Throws
// json::FormatError when an entry is not an object.
QByteArray rewriteStrokeAuthors(simdjson::dom::array records, const AuthorMapping &mapping);

// A stable per-room stand-in for a client id: HMAC-SHA256 of the id under the
// room's key, formatted as a version 4 UUID, so it reveals nothing of the id.
QString authorAlias(const QByteArray &roomKey, const QString &clientId);

} // namespace server
