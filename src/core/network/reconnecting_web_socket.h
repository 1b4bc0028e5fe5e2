#pragma once

#include "core/network/event_stream.h"
#include "core/network/ws_connection_state.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QWebSocket;

// A WebSocket connection to one fixed URL that stays up on its own: it waits
// for each handshake, reconnects after a loss or a failed attempt with a short
// bounded back-off (1, 2, 4 and 8 times the first delay, then `failed`; its
// owner decides when to start over with retry()), asks
// its owner for a heartbeat at a fixed interval while connected, and announces
// every state change on a broadcast stream. A server that answers the
// handshake with 503 (its room is moving to another server process, or its
// storage is away for a moment) is up and asks to be tried again: such
// answers are tried again after the first delay instead of backing off or
// giving up, for at most `tryAgainPatience` since the first of them. Received frames go to the owner
// untouched through signals; what they mean is the owner's business.
class ReconnectingWebSocket : public QObject
{
    Q_OBJECT

public:
    // Fixed durations of the connection; tests shorten them.
    struct Timing
    {
        std::chrono::milliseconds heartbeatInterval = std::chrono::seconds(30);
        // Reconnections wait 1, 2, 4 and 8 times this after each failure.
        std::chrono::milliseconds firstReconnectDelay = std::chrono::seconds(1);
        // How long handshakes answered 503 are tried again before giving up.
        std::chrono::milliseconds tryAgainPatience = std::chrono::seconds(15);
    };

    // A received message larger than maxMessageBytes closes the connection
    // (as a loss, so reconnection follows) instead of being handed on.
    ReconnectingWebSocket(QUrl url, Timing timing, quint64 maxMessageBytes, QObject *parent = nullptr);

    // Every announced state (no replay of the current one).
    EventStream<WsConnectionState> &connectionState() { return m_connectionState; }
    WsConnectionState currentState() const { return m_state; }
    // True while a connection is open for sending.
    bool isOpen() const { return m_channel != nullptr; }

    // Runs one connection attempt and completes when it has succeeded or failed
    // (a failure schedules reconnection and still completes normally). Does
    // nothing more while a connection is open or an attempt is waiting.
    QCoro::Task<> connect();
    // Starts a new attempt sequence at once (back-off from the first delay
    // again), announcing `reconnecting`, when the connection has given up
    // (`failed`) or waits for a scheduled reconnection. Does nothing while a
    // connection is open, an attempt is waiting or after disconnect().
    QCoro::Task<> retry();
    // Sends a text frame when open; otherwise drops it.
    void sendText(const QString &text);
    // Closes the connection for good (an attempt still in its handshake is
    // aborted) and ends with the state `disconnected`.
    QCoro::Task<> disconnect();
    // Starts disconnect() without waiting and closes the state stream.
    void dispose();

signals:
    // A connection has just opened, before any of its frames is handed on: the
    // place for a message that must go first on every connection.
    void opened();
    void textMessageReceived(const QString &text);
    void binaryMessageReceived(const QByteArray &data);
    // Time to send the owner's keep-alive message (only while open).
    void heartbeatDue();

private:
    // One attempt, announcing `announced` first.
    QCoro::Task<> connectInternal(WsConnectionState announced);
    QWebSocket *createSocket();
    void listenTo(QWebSocket *channel);
    void onChannelLost(QWebSocket *channel);
    // askedToWait: the server answered the handshake with 503.
    void handleDisconnect(bool askedToWait = false);
    void abandonPendingAttempt();
    void setState(WsConnectionState state);

    const QUrl m_url;
    const Timing m_timing;
    const quint64 m_maxMessageBytes;

    EventStream<WsConnectionState> m_connectionState;

    QWebSocket *m_channel = nullptr; // the open connection
    QWebSocket *m_pendingChannel = nullptr; // an attempt waiting for its handshake
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
    int m_reconnectAttempts = 0;
    // Since when the handshakes of this attempt sequence are answered 503.
    std::optional<std::chrono::steady_clock::time_point> m_askedToWaitSince;
    WsConnectionState m_state = WsConnectionState::disconnected;
};
