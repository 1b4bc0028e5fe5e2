#include "core/network/room_ws_client.h"

#include "core/uncaught_error.h"
#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"
#include "wire/records/wire_types.h"

#include <QDateTime>
#include <QUrl>

#include <exception>
#include <utility>

namespace {

// The room's URL with the query replaced by exactly these two parameters, in
// this order; the client id is fully percent-encoded so that it cannot add
// parameters.
QUrl connectionUrl(const QString &wsUrl, const QString &clientId, WhiteboardRole role)
{
    QUrl url(wsUrl);
    url.setQuery(QLatin1String(room_key::clientId) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(clientId))
                 + u'&' + QLatin1String(room_key::role) + u'=' + whiteboardRoleToWire(role));
    return url;
}

} // namespace

RoomWsClient::RoomWsClient(QString clientId, WhiteboardRole role, QString wsUrl, QObject *parent)
    : RoomWsClient(std::move(clientId), role, std::move(wsUrl), Timing(), parent)
{
}

RoomWsClient::RoomWsClient(QString clientId, WhiteboardRole role, QString wsUrl, Timing timing, QObject *parent)
    : QObject(parent)
    // A teacher receives answer pages without pause for a whole lesson, so the
    // memory goes back at the latest every 5 s.
    , m_freedMemory(std::chrono::seconds(1), std::chrono::seconds(5),
                    [this] {
                        m_frameReader.releaseIdleMemory();
                        FreedMemoryReturn::returnFreeHeapPages();
                    })
    , m_socket(connectionUrl(wsUrl, clientId, role), timing, json::kMaxDocumentBytes)
{
    // Binary frames are not listened to: they are dropped.
    QObject::connect(&m_socket, &ReconnectingWebSocket::textMessageReceived, this, &RoomWsClient::onTextMessage);
    QObject::connect(&m_socket, &ReconnectingWebSocket::heartbeatDue, this,
                     [this] { send(wire_types::heartbeat, json::Value()); });
}

void RoomWsClient::send(const QString &type, const json::Value &payload)
{
    if (!m_socket.isOpen())
        return;
    const QByteArray text = WsEnvelope(type, payload).toJson(QDateTime::currentMSecsSinceEpoch());
    m_socket.sendText(QString::fromUtf8(text));
}

void RoomWsClient::sendPayloadText(const QString &type, const QByteArray &payloadJson)
{
    if (!m_socket.isOpen())
        return;
    const QByteArray text = WsEnvelope::toJson(type, json::bytesView(payloadJson), QDateTime::currentMSecsSinceEpoch());
    m_socket.sendText(QString::fromUtf8(text));
}

void RoomWsClient::dispose()
{
    m_socket.dispose();
    m_messages.close();
}

void RoomWsClient::onTextMessage(const QString &text)
{
    // Large frames (stroke pages) leave megabytes of copies free once handled.
    m_freedMemory.frameArrived(text.size());
    try {
        m_messages.add(m_frameReader.read(text));
    } catch (const json::FormatError &) {
        // Malformed frames are dropped one by one; the connection stays up.
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}
