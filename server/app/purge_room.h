#pragma once

#include <QString>

namespace server {

// Deletes the data of the room with this code (the open one, else the one
// created last) from the data directory. Returns the text to print and whether
// it succeeded.
struct PurgeOutcome
{
    bool succeeded = false;
    QString message;
};

PurgeOutcome purgeRoom(const QString &dataDirectory, const QString &code);

} // namespace server
