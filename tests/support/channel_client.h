#pragma once

#include "wire/records/ws_envelope.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QWebSocket>

// A room channel client for tests: a real QWebSocket that keeps every
// envelope it receives, in order, as text and decoded, and how the server closed it.
class ChannelClient : public QObject
{
    Q_OBJECT

public:
    ChannelClient();

    // Opens ws://<origin><path>?client_id=…&role=… and waits (up to 10 s) for
    // the handshake; false when it does not complete.
    bool open(const QString &origin, const QString &path, const QString &clientId, const QString &role);
    // Waits (up to 10 s) until an envelope of this type has arrived since the
    // last one taken, and takes it; envelopes before it are skipped.
    std::optional<WsEnvelope> next(const QString &type);
    // Waits (up to 10 s) for the server to close the connection; false if it stays open.
    bool waitForClose();

    // The largest message the client accepts; a larger one closes the connection.
    void setMaxIncomingMessageBytes(qint64 bytes) { m_socket.setMaxAllowedIncomingMessageSize(quint64(bytes)); }
    void sendText(const QString &text) { m_socket.sendTextMessage(text); }
    void sendBinary(const QByteArray &data) { m_socket.sendBinaryMessage(data); }
    void sendEvent(const QString &type);
    void close() { m_socket.close(); }

    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    int closeCode() const { return int(m_socket.closeCode()); }
    QString closeReason() const { return m_socket.closeReason(); }
    // Every envelope received so far, taken or not.
    const QList<WsEnvelope> &received() const { return m_received; }
    // The text of each, as the server sent it.
    const QStringList &receivedTexts() const { return m_texts; }

private:
    QWebSocket m_socket;
    QList<WsEnvelope> m_received;
    QStringList m_texts;
    qsizetype m_taken = 0;
    bool m_closed = false;
};
