#pragma once

#include "app/app_router.h"

// The program's routes, in declaration order:
//   "/"                           home page
//   "/classroom/teacher/:roomId"  teacher's classroom (attached ClassroomRouteArgs)
//   "/classroom/student/:roomId"  student's classroom (attached ClassroomRouteArgs)
//   "/legal/privacy"              privacy policy
//   "/demo/whiteboard"            whiteboard demo
QList<Route> appRoutes();
