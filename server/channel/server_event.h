#pragma once

#include <QByteArray>
#include <QString>

namespace server {

// One event the server sends on the room channel: its name and its payload,
// already written as a JSON object. Events that carry the whole state of one
// thing (a page) name it in a replace key: a newer event with the same key
// supersedes one still waiting in a member's backlog.
struct ServerEvent
{
    explicit ServerEvent(QString type, QByteArray payloadJson = QByteArrayLiteral("{}"), QString replaceKey = {})
        : type(std::move(type))
        , payloadJson(std::move(payloadJson))
        , replaceKey(std::move(replaceKey))
    {
    }

    QString type;
    QByteArray payloadJson;
    QString replaceKey; // empty: never superseded
};

// The frame's UTF-8 text: the room socket's envelope (WsEnvelope::toJson), ts
// being the server's clock in milliseconds since the Unix epoch.
QByteArray eventFrame(const ServerEvent &event, qint64 tsMillis);

} // namespace server
