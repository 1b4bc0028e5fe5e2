#pragma once

#include <QDateTime>

#include <functional>

namespace server {

// Current time in milliseconds since the Unix epoch (UTC); tests pass their own.
using Clock = std::function<qint64()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

} // namespace server
