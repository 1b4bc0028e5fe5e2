#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWebSocket>

#include <optional>

// The credentials of one interactive board, as the token route answers them.
struct BoardToken
{
    QString uuid;
    QString uid;
    QString roomToken;
    bool writable = false;
};

// A raw client of the board-room WebSocket for tests: it speaks the protocol
// frame by frame and keeps every frame it receives, in order, as text and as
// an object, and how the server closed it.
class BoardClient : public QObject
{
    Q_OBJECT

public:
    BoardClient();

    // Opens ws://<origin>/api/v0/whiteboard/ws and waits (up to 10 s) for the handshake.
    bool open(const QString &origin);
    // Opens, sends the join and waits for "synced"; false when it does not come.
    bool join(const QString &origin, const BoardToken &token, std::optional<qint64> since = std::nullopt);
    QString joinFrame(const BoardToken &token, std::optional<qint64> since = std::nullopt) const;

    void send(const QJsonObject &frame);
    void sendText(const QString &text) { m_socket.sendTextMessage(text); }
    void sendBinary(const QByteArray &data) { m_socket.sendBinaryMessage(data); }

    // Waits (up to 10 s) until a frame with this "t" has arrived since the last
    // one taken, and takes it; frames before it are skipped.
    std::optional<QJsonObject> next(const QString &type);
    // Waits until the server has handled everything sent before (a ping's pong).
    bool drained();
    bool waitForClose();

    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    int closeCode() const { return int(m_socket.closeCode()); }
    const QList<QJsonObject> &received() const { return m_received; }
    const QStringList &receivedTexts() const { return m_texts; }
    // Frames with this "t" received so far, taken or not.
    QList<QJsonObject> receivedOf(const QString &type) const;

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_received;
    QStringList m_texts;
    qsizetype m_taken = 0;
    bool m_closed = false;
};
