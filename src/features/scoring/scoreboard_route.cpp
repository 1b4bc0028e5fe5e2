/*
 * Puts the room id into the path: "r7" gives "/classroom/teacher/r7/scoreboard".
 */
#include "features/scoring/scoreboard_route.h"

QString scoreboardLocation(const QString &roomId)
{
    return QStringLiteral("/classroom/teacher/") + roomId + QStringLiteral("/scoreboard");
}
