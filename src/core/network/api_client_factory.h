#pragma once

#include "core/network/api_client.h"

#include <functional>
#include <memory>

// Creates the ApiClient a page or controller owns. The program always uses the
// default (the build's server); tests pass one that points at their own server.
using ApiClientFactory = std::function<std::unique_ptr<ApiClient>()>;

ApiClientFactory defaultApiClientFactory();
