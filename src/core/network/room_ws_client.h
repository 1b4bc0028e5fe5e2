#pragma once

#include "wire/json/json_read.h"
#include "wire/json/json_value.h"
#include "core/network/event_stream.h"
#include "wire/records/ws_envelope.h"
#include "wire/records/whiteboard_role.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

class QWebSocket;

// The one WebSocket connection of a classroom page to its room. It opens the
// connection with the client's identity and role, keeps it alive with a
// heartbeat, reconnects after a loss with a short bounded back-off, sends
// envelopes and publishes every received envelope and every state change on
// two broadcast streams. It knows nothing of what the messages mean.
class RoomWsClient : public QObject
{
    Q_OBJECT

public:
    // Fixed durations of the protocol; tests shorten them.
    struct Timing
    {
        std::chrono::milliseconds heartbeatInterval = std::chrono::seconds(30);
        // Reconnections wait 1, 2, 4 and 8 times this after each failure.
        std::chrono::milliseconds firstReconnectDelay = std::chrono::seconds(1);
    };

    RoomWsClient(QString clientId, WhiteboardRole role, QString wsUrl, QObject *parent = nullptr);
    RoomWsClient(QString clientId, WhiteboardRole role, QString wsUrl, Timing timing,
                 QObject *parent = nullptr);

    // Every decoded incoming envelope, from the time of subscription on.
    EventStream<WsEnvelope> &messages() { return m_messages; }
    // Every announced state (no replay of the current one).
    EventStream<WsConnectionState> &connectionState() { return m_connectionState; }
    WsConnectionState currentState() const { return m_state; }

    // Runs one connection attempt and completes when it has succeeded or failed
    // (a failure schedules reconnection and still completes normally). Does
    // nothing more while a connection is open or an attempt is waiting.
    QCoro::Task<> connect();
    // Sends an envelope when connected; otherwise drops it. A null payload is
    // sent as an empty object.
    void send(const QString &type, const json::Value &payload);
    // The same for a payload already written as a JSON object text (large
    // payloads such as stroke pages are written once, straight to text).
    void sendPayloadText(const QString &type, const QByteArray &payloadJson);
    // Closes the connection for good (an attempt still in its handshake is
    // aborted) and ends with the state `disconnected`.
    QCoro::Task<> disconnect();
    // Starts disconnect() without waiting and closes both streams.
    void dispose();

private:
    QCoro::Task<> connectInternal();
    QUrl connectionUrl() const;
    QWebSocket *createSocket();
    void listenTo(QWebSocket *channel);
    void onChannelLost(QWebSocket *channel);
    void handleDisconnect();
    void abandonPendingAttempt();
    void onTextMessage(const QString &text);
    void setState(WsConnectionState state);

    const QString m_clientId;
    const WhiteboardRole m_role;
    const QString m_wsUrl;
    const Timing m_timing;

    EventStream<WsEnvelope> m_messages;
    EventStream<WsConnectionState> m_connectionState;
    WsFrameReader m_frameReader;

    QWebSocket *m_channel = nullptr;        // the open connection
    QWebSocket *m_pendingChannel = nullptr; // an attempt waiting for its handshake
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
    int m_reconnectAttempts = 0;
    WsConnectionState m_state = WsConnectionState::disconnected;
};
