#pragma once

#include "core/network/api_client_factory.h"
#include "ui/app_router.h"

// The program's routes, in declaration order:
//   "/"                           home page (an attached JoinLink is followed once)
//   "/classroom/teacher/:roomId"  teacher's classroom (attached ClassroomRouteArgs)
//   "/classroom/student/:roomId"  student's classroom (attached ClassroomRouteArgs)
//   "/legal/privacy"              privacy policy
//   "/demo/whiteboard"            whiteboard demo
// Pages that call the server create their ApiClient with apiClientFactory.
QList<Route> appRoutes(const ApiClientFactory &apiClientFactory);
