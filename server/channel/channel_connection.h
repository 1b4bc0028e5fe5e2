#pragma once

#include "core/network/ws_envelope.h"
#include "rooms/room_service.h"

#include <QObject>

#include <memory>

class QWebSocket;

namespace server {

// Closes the socket with the code and reason, and aborts it when the peer
// does not finish the closing handshake within a few seconds.
void closeSocket(QWebSocket &socket, int closeCode, const QString &reason);

// The open room channel of one admitted member: decodes its text frames into
// envelopes and sends it frames. Frames that are not JSON objects with a text
// "type" (or a bad "payload" or "ts") and binary frames are dropped; the
// socket's size cap closes the connection on an oversized message.
class ChannelConnection : public QObject
{
    Q_OBJECT

public:
    // Takes over an open socket; the socket's size cap is already set.
    ChannelConnection(std::unique_ptr<QWebSocket> socket, ChannelMember member, QObject *parent = nullptr);
    ~ChannelConnection() override;

    const ChannelMember &member() const { return m_member; }

    void sendFrame(const QString &frame);
    void closeWith(int closeCode, const QString &reason);

signals:
    // frameBytes: the size of the frame's UTF-8 text.
    void messageReceived(const WsEnvelope &envelope, qsizetype frameBytes);
    // The socket is gone; emitted once.
    void closed();

private:
    void decodeFrame(const QString &text);

    std::unique_ptr<QWebSocket> m_socket;
    ChannelMember m_member;
    WsFrameReader m_reader;
};

} // namespace server
