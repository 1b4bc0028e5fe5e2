/*
 * Turns lease failures into client answers on both ways into a room. A REST request runs its whole
 * handler inside the lease scope, while a WebSocket upgrade takes the lease only for the check.
 * leaseRefusalError decides for both which exceptions mean "try again later".
 */
#include "rooms/room_lease_answers.h"

#include "rooms/room_leases.h"
#include "storage/database.h"

namespace server {

std::optional<ApiError> leaseRefusalError(const std::exception &error)
{
    if (dynamic_cast<const RoomMoving *>(&error))
        return ApiError::roomMoving();
    if (dynamic_cast<const StorageUnavailable *>(&error))
        return ApiError::storageUnavailable();
    return std::nullopt;
}

ApiRouter::RoomRequestRunner leasedRoomRequests(RoomLeases &leases, const Database &database)
{
    // Both references are kept in the runner, so leases and database must outlive it.
    return [&leases, &database](const QString &roomId, const std::function<QHttpServerResponse()> &handle) {
        const FenceScope lease = leases.enter(roomId);
        // Read after enter, so nothing committed while taking the lease counts as the request's
        // own.
        const quint64 committedBefore = database.committedTransactions();
        try {
            return handle();
        } catch (const std::exception &error) {
            // If the count was 7 and is now 8, a StorageUnavailable becomes a StorageError; if it
            // is still 7, the exception passes on unchanged.
            if (leaseRefusalError(error) && database.committedTransactions() != committedBefore)
                throw StorageError("storage: a request failed after part of it was committed");
            throw;
        }
    };
}

WebSocketDispatcher::Gate roomLeaseGate(RoomLeases &leases, RoomOfPath roomOf)
{
    return [&leases, roomOf = std::move(roomOf)](const QString &path) -> std::optional<ApiError> {
        const std::optional<QString> roomId = roomOf(path);
        if (!roomId)
            return std::nullopt;
        try {
            const FenceScope lease = leases.enter(*roomId);
        } catch (const std::exception &error) {
            if (std::optional<ApiError> refusal = leaseRefusalError(error))
                return refusal;
            // The connection's own checks answer for the room after the handshake.
            qWarning("taking a room's lease failed: %s", error.what());
        }
        return std::nullopt;
    };
}

} // namespace server
