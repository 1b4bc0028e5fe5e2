/*
 * Translates a room's status to and from the text kept in storage; both directions must change
 * together, or stored rooms stop being readable.
 */
#include "rooms/room_records.h"

namespace server {

QString roomStatusText(RoomStatus status)
{
    switch (status) {
    case RoomStatus::open:
        return QStringLiteral("open");
    case RoomStatus::ended:
        return QStringLiteral("ended");
    }
    return QString();
}

std::optional<RoomStatus> roomStatusFromText(const QString &text)
{
    if (text == QLatin1String("open"))
        return RoomStatus::open;
    if (text == QLatin1String("ended"))
        return RoomStatus::ended;
    // Callers choose the fallback for unknown text.
    return std::nullopt;
}

} // namespace server
