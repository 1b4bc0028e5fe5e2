#pragma once

#include <QByteArray>
#include <QString>

namespace server {

// One event the server sends on the room channel: its name and its payload,
// already written as a JSON object.
struct ServerEvent
{
    QString type;
    QByteArray payloadJson = QByteArrayLiteral("{}");
};

// The frame text {"type":…,"payload":…,"ts":…}, ts being the server's clock in
// milliseconds since the Unix epoch.
QString eventFrame(const ServerEvent &event, qint64 tsMillis);

} // namespace server
