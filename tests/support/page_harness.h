#pragma once

#include "core/network/api_client.h"
#include "core/network/api_client_factory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <memory>

// Lets queued work and deferred deletions run, so that a page's start-up or
// a widget's removal has taken effect. Header-only.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Creates API clients for a server and counts them: the pages create their
// client on their first request, so no client means no request.
struct CountingClients
{
    QString baseUrl;
    int created = 0;

    ApiClientFactory factory()
    {
        return [this] {
            ++created;
            return std::make_unique<ApiClient>(baseUrl);
        };
    }
};
