#pragma once

#include <QString>

namespace server {

// Creates the data directory (owner-only, 0700) when missing. Returns an error
// text, empty on success.
QString prepareDataDirectory(const QString &path);

// The database file inside the data directory.
QString databasePath(const QString &dataDirectory);

} // namespace server
