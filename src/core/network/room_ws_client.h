#pragma once

#include "core/network/event_stream.h"
#include "core/network/reconnecting_web_socket.h"
#include "wire/json/json_value.h"
#include "wire/records/whiteboard_role.h"
#include "wire/records/ws_envelope.h"
#include "wire/util/freed_memory_return.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// The one WebSocket connection of a classroom page to its room: the room's
// protocol on top of a ReconnectingWebSocket. It opens the connection with the
// client's identity and role, sends a heartbeat envelope when due, sends
// envelopes and publishes every received envelope and every state change on
// two broadcast streams. It knows nothing of what the messages mean.
class RoomWsClient : public QObject
{
    Q_OBJECT

public:
    // Fixed durations of the protocol; tests shorten them.
    using Timing = ReconnectingWebSocket::Timing;

    RoomWsClient(QString clientId, WhiteboardRole role, QString wsUrl, QObject *parent = nullptr);
    RoomWsClient(QString clientId, WhiteboardRole role, QString wsUrl, Timing timing, QObject *parent = nullptr);

    // Every decoded incoming envelope, from the time of subscription on.
    EventStream<WsEnvelope> &messages() { return m_messages; }
    // Every announced state (no replay of the current one).
    EventStream<WsConnectionState> &connectionState() { return m_socket.connectionState(); }
    WsConnectionState currentState() const { return m_socket.currentState(); }

    // Runs one connection attempt and completes when it has succeeded or failed
    // (a failure schedules reconnection and still completes normally). Does
    // nothing more while a connection is open or an attempt is waiting.
    QCoro::Task<> connect() { return m_socket.connect(); }
    // After the connection gave up (`failed`), or while a reconnection waits:
    // a new attempt sequence at once. Nothing otherwise.
    QCoro::Task<> retry() { return m_socket.retry(); }
    // Sends an envelope when connected; otherwise drops it. A null payload is
    // sent as an empty object.
    void send(const QString &type, const json::Value &payload);
    // The same for a payload already written as a JSON object text (large
    // payloads such as stroke pages are written once, straight to text).
    void sendPayloadText(const QString &type, const QByteArray &payloadJson);
    // Closes the connection for good (an attempt still in its handshake is
    // aborted) and ends with the state `disconnected`.
    QCoro::Task<> disconnect() { return m_socket.disconnect(); }
    // Starts disconnect() without waiting and closes both streams.
    void dispose();

private:
    void onTextMessage(const QString &text);

    EventStream<WsEnvelope> m_messages;
    WsFrameReader m_frameReader;
    FreedMemoryReturn m_freedMemory;
    ReconnectingWebSocket m_socket;
};
