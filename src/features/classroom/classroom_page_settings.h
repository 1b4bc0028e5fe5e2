#pragma once

#include "core/network/api_client_factory.h"
#include "features/whiteboard/agora_fastboard_host.h"
#include "session/classroom/classroom_session_controller.h"

// What a classroom page needs beyond its route: how it reaches the server
// and the durations of its room and boards. The program uses the defaults
// with its server's client factory; tests point them at their own server.
struct ClassroomPageSettings
{
    ApiClientFactory apiClientFactory = defaultApiClientFactory();
    ClassroomSessionTiming timing;
    FastboardHostSettings board;
};
