#pragma once

#include <QPointer>
#include <QString>

class ClassroomSessionController;

// What the scoreboard's route carries: the classroom whose scores it shows.
// The classroom page that owns the controller stays on the stack underneath.
struct ScoreboardRouteArgs
{
    QPointer<ClassroomSessionController> controller;
};

// The location of a room's scoreboard, above the teacher's classroom page.
QString scoreboardLocation(const QString &roomId);
