#pragma once

#include "http/api_error.h"
#include "http/api_router.h"
#include "http/websocket_dispatcher.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace server {

class Database;
class RoomLeases;

// The answer to a room served by another process (RoomMoving) or to a
// database away (StorageUnavailable): 503 with Retry-After; nothing for any
// other error.
std::optional<ApiError> leaseRefusalError(const std::exception &error);

// Runs a room's REST requests holding the room's lease, their writes fenced
// by it. A request answered "try again later" (503) has committed nothing, so
// that a client may send it again: one that fails so after a commit of its
// own is answered as an internal error instead.
ApiRouter::RoomRequestRunner leasedRoomRequests(RoomLeases &leases, const Database &database);

// The classroom room a WebSocket path names, if any.
using RoomOfPath = std::function<std::optional<QString>(const QString &path)>;

// A gate that lets an upgrade through only while this process holds (or
// takes) the lease of the room its path names.
WebSocketDispatcher::Gate roomLeaseGate(RoomLeases &leases, RoomOfPath roomOf);

} // namespace server
