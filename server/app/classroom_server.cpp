/*
 * Builds the server's objects layer by layer in start() and runs them: storage first, then the
 * services over it, then the socket channels and REST APIs, and last the listening socket. Each
 * layer is handed references to earlier ones, so the order of construction follows the
 * dependencies and cannot be shuffled freely. Failures come back from start() as text, whether
 * storage threw, the TLS identity could not be read or the port was refused. Once it listens, HTTP
 * requests reach the APIs through the router, WebSocket connections go through the dispatcher, and
 * a timer sweeps the rooms.
 */
#include "app/classroom_server.h"

#include "app/data_directory.h"
#include "boards/board_api.h"
#include "boards/board_repository.h"
#include "boards/board_service.h"
#include "channel/room_channel.h"
#include "http/api_router.h"
#include "http/guarded_server.h"
#include "http/websocket_dispatcher.h"
#include "lessons/lesson_api.h"
#include "lessons/lesson_repository.h"
#include "lessons/lesson_service.h"
#include "net/socket_threads.h"
#include "questions/question_bank.h"
#include "questions/question_bank_api.h"
#include "rooms/room_api.h"
#include "rooms/room_repository.h"
#include "rooms/room_request_checks.h"
#include "rooms/room_service.h"
#include "storage/database.h"
#include "whiteboard_rooms/board_image_api.h"
#include "whiteboard_rooms/board_image_repository.h"
#include "whiteboard_rooms/board_room_repository.h"
#include "whiteboard_rooms/board_room_service.h"
#include "whiteboard_tokens/whiteboard_token_api.h"
#include "whiteboard_tokens/whiteboard_token_repository.h"
#include "whiteboard_tokens/whiteboard_token_service.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

namespace server {
namespace {

// Often enough that rooms no teacher connected to end within a minute of expiring.
constexpr std::chrono::minutes kSweepInterval{1};

// QHostAddress parses numeric addresses and does no name lookup, so "localhost" is mapped by hand
// to 127.0.0.1. Any other host name gives a null address.
QHostAddress listenAddress(const QString &host)
{
    return host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
}

RoomSettings roomSettings(const ServerOptions &options)
{
    RoomSettings settings;
    settings.capacity = options.capacity;
    settings.seatClaimTimeout = options.seatClaimTimeout;
    settings.idleTimeout = options.roomIdleTimeout;
    settings.unclaimedRoomTimeout = options.unclaimedRoomTimeout;
    settings.endedRoomRetention = options.endedRoomRetention;
    settings.maxOpenRooms = options.maxOpenRooms;
    settings.maxOpenRoomsPerAddress = options.maxOpenRoomsPerAddress;
    return settings;
}

BoardLimits boardLimits(const ServerOptions &options)
{
    // The values are matched to BoardLimits by position, not by name, so they must keep its order:
    // page, lecture board, answer board, whole room.
    return BoardLimits{options.maxPageBytes, options.maxLectureBoardBytes, options.maxAnswerBoardBytes,
                       options.maxRoomBoardBytes};
}

BoardRoomSettings boardRoomSettings(const ServerOptions &options)
{
    BoardRoomSettings settings;
    settings.connection.joinTimeout = options.boardJoinTimeout;
    settings.connection.idleTimeout = options.boardIdleTimeout;
    settings.connection.closingTimeout = options.closingHandshakeTimeout;
    settings.connection.maxBacklogBytes = options.maxMemberBacklogBytes;
    return settings;
}

// A file that cannot be opened gives an empty array, just like an empty file. readTlsIdentity
// turns both into its "cannot read" texts.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

ClassroomServer::ClassroomServer(ServerOptions options, Clock clock, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(std::move(clock))
{
    // The timer is only set up here and starts at the end of start(), so sweepRooms() does not run
    // before m_rooms exists.
    m_sweepTimer.setInterval(kSweepInterval);
    connect(&m_sweepTimer, &QTimer::timeout, this, &ClassroomServer::sweepRooms);
}

// Defaulted here because unique_ptr needs the complete types, which the header only
// forward-declares. Members are destroyed in reverse order of declaration: the HTTP server and
// router first, then the APIs, the channels, the services and at last the database.
ClassroomServer::~ClassroomServer() = default;

QString ClassroomServer::start()
{
    // The path of a file database lies inside this directory, so the directory has to be there
    // before the database is opened.
    if (const QString error = prepareDataDirectory(m_options.dataDirectory); !error.isEmpty())
        return error;
    try {
        m_database = std::make_unique<Database>(
            DatabaseLocation::fromOption(m_options.database, databasePath(m_options.dataDirectory)));
        m_repository = std::make_unique<RoomRepository>(*m_database);
        m_rooms = std::make_unique<RoomService>(*m_repository, roomSettings(m_options), m_clock);
        // Sweeps once before anything listens, so rooms that expired while the server was down do
        // not wait for the first timer tick. An exception here fails the start, unlike one in
        // sweepRooms().
        m_rooms->sweep();
        m_boardRepository = std::make_unique<BoardRepository>(*m_database);
        m_boards = std::make_unique<BoardService>(*m_repository, *m_boardRepository, boardLimits(m_options));
        m_questionBank = std::make_unique<QuestionBank>();
        m_lessonRepository = std::make_unique<LessonRepository>(*m_database);
        m_lessons = std::make_unique<LessonService>(*m_rooms, *m_repository, *m_lessonRepository, *m_questionBank,
                                                    m_clock);
        m_whiteboardTokenRepository = std::make_unique<WhiteboardTokenRepository>(*m_database);
        m_whiteboardTokens = std::make_unique<WhiteboardTokenService>(*m_rooms, *m_whiteboardTokenRepository,
                                                                      whiteboardTokenSettings(m_options), m_clock);
        m_boardRoomRepository = std::make_unique<BoardRoomRepository>(*m_database);
        m_boardImages = std::make_unique<BoardImageRepository>(*m_database);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }

    m_socketThreads = std::make_unique<SocketThreads>(SocketThreads::defaultCount());
    // Built before the REST APIs, which take its presence, board messages and lesson events as
    // constructor arguments. That is how a change made over REST gets to the room channel.
    m_channel = std::make_unique<RoomChannel>(*m_rooms, *m_boards, *m_lessons, m_options, *m_socketThreads, m_clock);
    m_boardRooms = std::make_unique<BoardRoomService>(*m_whiteboardTokens, *m_rooms, *m_boardRoomRepository,
                                                      *m_boardImages, *m_socketThreads, boardRoomSettings(m_options),
                                                      m_clock);
    // Both lambdas capture this and look up the services when called, so they hold only while this
    // object lives. They give RoomApi the lecture pages and the current question without passing
    // it the two services.
    RoomSnapshotParts snapshotParts{
        [this](const QString &roomId) { return m_boards->lecturePagesFor(roomId, QString()); },
        [this](const QString &roomId) { return m_lessons->currentQuestion(roomId); }};
    m_roomApi = std::make_unique<RoomApi>(*m_rooms, std::move(snapshotParts), m_channel->presence(), m_options,
                                          m_clock);
    m_boardApi = std::make_unique<BoardApi>(*m_rooms, *m_boards, *m_whiteboardTokens, *m_boardRooms,
                                            m_channel->boardMessages(), m_options);
    m_lessonApi = std::make_unique<LessonApi>(*m_rooms, *m_lessons, m_channel->lessonEvents(), m_options, m_clock);
    m_questionBankApi = std::make_unique<QuestionBankApi>(*m_questionBank);
    m_router = std::make_unique<ApiRouter>(roomRefusalError);
    m_roomApi->registerRoutes(*m_router);
    m_boardApi->registerRoutes(*m_router);
    m_lessonApi->registerRoutes(*m_router);
    m_questionBankApi->registerRoutes(*m_router);
    m_whiteboardTokenApi = std::make_unique<WhiteboardTokenApi>(*m_whiteboardTokens);
    m_whiteboardTokenApi->registerRoutes(*m_router);
    m_boardImageApi = std::make_unique<BoardImageApi>(*m_whiteboardTokens, *m_boardImages, m_clock);
    m_boardImageApi->registerRoutes(*m_router);
    m_httpServer = std::make_unique<QHttpServer>();
    // Comes after the last registerRoutes() call, so the HTTP server gets the full set of routes.
    m_router->installOn(*m_httpServer);
    m_webSockets = std::make_unique<WebSocketDispatcher>(*m_httpServer);
    m_channel->registerOn(*m_webSockets);
    // When tokens are not offered, the board rooms take no WebSocket connections. The object is
    // built all the same, because BoardApi needs a reference to it.
    if (m_whiteboardTokens->isOffered())
        m_boardRooms->registerOn(*m_webSockets);

    // Our own listening socket: every connection passes the request guard before the HTTP server reads it.
    const GuardSettings guard{m_options.maxBodyBytes, m_options.requestTimeout};
    // Held as the common base class, so that TLS and plain servers share the listen and bind steps
    // below. An early return deletes the listener.
    std::unique_ptr<QTcpServer> listener;
    if (m_options.usesTls()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (const QString error = readTlsIdentity(tls); !error.isEmpty())
            return error;
        auto sslServer = std::make_unique<GuardedServer<QSslServer>>(guard);
        // Set before listen(), because accepted connections take their certificate and key from
        // the server's configuration.
        sslServer->setSslConfiguration(tls);
        listener = std::move(sslServer);
    } else {
        listener = std::make_unique<GuardedServer<QTcpServer>>(guard);
    }
    if (!listener->listen(listenAddress(m_options.host), m_options.port))
        return QStringLiteral("cannot listen on %1 port %2").arg(m_options.host).arg(m_options.port);
    // The port is read back because option value 0 lets the system choose one: if it picks 50123,
    // that is what listeningUrl() shows.
    m_port = listener->serverPort();
    // bind() makes the HTTP server the listener's parent, which deletes it from then on; hence
    // release() and not get().
    m_httpServer->bind(listener.release());
    m_sweepTimer.start();
    return QString();
}

QString ClassroomServer::listeningUrl() const
{
    const QHostAddress address = listenAddress(m_options.host);
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(address.toString())
        : address.toString();
    const QString scheme = m_options.usesTls() ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(m_port);
}

QString ClassroomServer::readTlsIdentity(QSslConfiguration &tls) const
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(readFile(m_options.tlsCertificatePath),
                                                                          QSsl::Pem);
    if (certificates.isEmpty())
        return QStringLiteral("cannot read a PEM certificate from --tls-cert");
    const QByteArray keyData = readFile(m_options.tlsKeyPath);
    // QSslKey has to be told the algorithm and gives a null key when the data does not fit it, so
    // RSA is tried first and EC second.
    QSslKey key(keyData, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyData, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        return QStringLiteral("cannot read a PEM private key (RSA or EC) from --tls-key");
    // The server's own certificate has to come first in the file, as it is the one paired with the
    // key. tls is changed only after both were read.
    tls.setLocalCertificate(certificates.first());
    tls.setPrivateKey(key);
    return QString();
}

void ClassroomServer::sweepRooms()
{
    // This runs as a slot, and Qt does not support exceptions leaving one. A failed sweep is
    // logged and the timer tries again at the next interval.
    try {
        m_rooms->sweep();
    } catch (const std::exception &error) {
        qWarning("room sweep failed: %s", error.what());
    }
}

} // namespace server
