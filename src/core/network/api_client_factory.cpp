/*
 * Supplies a factory whose calls each build a separate ApiClient owned by the caller.
 */
#include "core/network/api_client_factory.h"

ApiClientFactory defaultApiClientFactory()
{
    return [] { return std::make_unique<ApiClient>(); };
}
