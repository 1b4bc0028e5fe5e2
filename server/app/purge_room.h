#pragma once

#include "options/server_options.h"

#include <QString>

namespace server {

// Deletes the data of the room with the code of --purge-room (the open one,
// else the one created last) from the server's database. Returns the text to
// print and whether it succeeded.
struct PurgeOutcome
{
    bool succeeded = false;
    QString message;
};

PurgeOutcome purgeRoom(const ServerOptions &options);

} // namespace server
