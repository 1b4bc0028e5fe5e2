#pragma once

#include "options/server_options.h"
#include "time/clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QHttpServer;
class QSslConfiguration;

namespace server {

class ApiRouter;
class BoardApi;
class BoardImageApi;
class BoardImageRepository;
class BoardRepository;
class BoardRoomRepository;
class BoardRoomService;
class BoardService;
class Database;
class LessonApi;
class LessonRepository;
class LessonService;
class QuestionBank;
class QuestionBankApi;
class RoomApi;
class RoomChannel;
class RoomRepository;
class RoomService;
class SocketThreads;
class WhiteboardTokenApi;
class WhiteboardTokenRepository;
class WhiteboardTokenService;
class WebSocketDispatcher;

// One running server: storage in the data directory, the room service, the
// REST routes and the listening HTTP server, plus the periodic room sweep.
// Every part reads the time from the one clock; tests pass their own.
class ClassroomServer : public QObject
{
    Q_OBJECT

public:
    explicit ClassroomServer(ServerOptions options, Clock clock = systemClock(), QObject *parent = nullptr);
    ~ClassroomServer() override;

    // Opens storage and starts listening. Returns an error text, empty on success.
    QString start();
    // "http://H:P" (or https) with the port actually bound; valid after start().
    QString listeningUrl() const;
    // The room rules of the running server; valid after a successful start().
    RoomService &rooms() { return *m_rooms; }
    // Where services take WebSocket connections on paths of their own (valid once started).
    WebSocketDispatcher &webSockets() { return *m_webSockets; }

private:
    // Reads the certificate and key of --tls-cert and --tls-key into tls; returns an error text, empty on success.
    QString readTlsIdentity(QSslConfiguration &tls) const;
    void sweepRooms();

    ServerOptions m_options;
    Clock m_clock;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<RoomRepository> m_repository;
    std::unique_ptr<RoomService> m_rooms;
    std::unique_ptr<BoardRepository> m_boardRepository;
    std::unique_ptr<BoardService> m_boards;
    std::unique_ptr<QuestionBank> m_questionBank;
    std::unique_ptr<LessonRepository> m_lessonRepository;
    std::unique_ptr<LessonService> m_lessons;
    std::unique_ptr<WhiteboardTokenRepository> m_whiteboardTokenRepository;
    std::unique_ptr<WhiteboardTokenService> m_whiteboardTokens;
    std::unique_ptr<BoardRoomRepository> m_boardRoomRepository;
    std::unique_ptr<BoardImageRepository> m_boardImages;
    // Where the members' sockets of the room channel and the board rooms run; outlives both.
    std::unique_ptr<SocketThreads> m_socketThreads;
    std::unique_ptr<BoardRoomService> m_boardRooms;
    std::unique_ptr<RoomChannel> m_channel;
    std::unique_ptr<RoomApi> m_roomApi;
    std::unique_ptr<BoardApi> m_boardApi;
    std::unique_ptr<LessonApi> m_lessonApi;
    std::unique_ptr<QuestionBankApi> m_questionBankApi;
    std::unique_ptr<WhiteboardTokenApi> m_whiteboardTokenApi;
    std::unique_ptr<BoardImageApi> m_boardImageApi;
    std::unique_ptr<ApiRouter> m_router;
    std::unique_ptr<QHttpServer> m_httpServer;
    std::unique_ptr<WebSocketDispatcher> m_webSockets;
    QTimer m_sweepTimer;
    quint16 m_port = 0;
};

} // namespace server
