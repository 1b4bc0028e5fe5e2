#pragma once

#include "wire/records/protocol_level.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace server {

enum class WhiteboardProvider { agora, none };

// Every setting of one server process, as given on the command line.
struct ServerOptions
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 8787;
    QString dataDirectory;
    // The PostgreSQL database (a URI or connection string); empty for SQLite in
    // the data directory. It may hold a password, so it is never logged or shown.
    QString database;
    int protocolVersion = protocol_level::current;
    WhiteboardProvider whiteboardProvider = WhiteboardProvider::agora;
    int capacity = 60;
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    // Caps on stored whiteboard text. A "room_joined" carries the lecture board,
    // a student's own answer board and the lesson, and must fit in one frame of
    // maxBodyBytes: the two board caps together leave a quarter of it for the rest.
    // Defaults follow maxBodyBytes: a page and an answer board a quarter, the
    // lecture board a half.
    qint64 maxPageBytes = maxBodyBytes / 4;
    qint64 maxLectureBoardBytes = maxBodyBytes / 2;
    qint64 maxAnswerBoardBytes = maxBodyBytes / 4;
    // Everything stored on the boards of one room (its lecture board and every answer board).
    qint64 maxRoomBoardBytes = qint64(256) * 1024 * 1024;
    // Whiteboard bytes one member may write per second, with bursts of two full pages.
    qint64 memberWriteBytesPerSecond = maxBodyBytes / 2;
    std::chrono::seconds seatClaimTimeout{60};
    // How long a request head may take to arrive, and a body may stall, before the connection closes.
    std::chrono::milliseconds requestTimeout{30000};
    // A member whose outgoing backlog (queued and unsent bytes) passes this is
    // closed to rejoin; by default four times the frame cap.
    qint64 maxMemberBacklogBytes = 4 * maxBodyBytes;
    // How long a closed connection may take to finish the closing handshake
    // before it is aborted (not on the command line; tests lengthen it).
    std::chrono::milliseconds closingHandshakeTimeout{5000};
    // How long an interactive-whiteboard connection may take to join, and
    // stay silent once joined (not on the command line; tests shorten them).
    std::chrono::milliseconds boardJoinTimeout{10000};
    std::chrono::milliseconds boardIdleTimeout{45000};
    std::chrono::hours roomIdleTimeout{12};
    std::chrono::minutes unclaimedRoomTimeout{10};
    std::chrono::hours endedRoomRetention{7 * 24};
    // How long a room's lease lasts on a shared database (renewed every third
    // of it), and how long a room without members keeps it.
    std::chrono::seconds leaseDuration{6};
    std::chrono::seconds leaseIdleRelease{30};
    int maxOpenRooms = 1000;
    int maxOpenRoomsPerAddress = 20;
    int createRoomsPerMinute = 60;
    int joinsPerMinute = 600;
    // Peers whose X-Forwarded-For names the client (nginx in front), for rate limits and room caps.
    QList<QHostAddress> trustedProxies;
    QString tlsCertificatePath;
    QString tlsKeyPath;
    // When set, the process deletes this room's data and exits instead of serving.
    QString purgeRoomCode;

    bool usesTls() const { return !tlsCertificatePath.isEmpty(); }
};

// What the command line asks for: serve (or purge) with the options, or stop at
// once with a text for stdout (--help) or stderr (a bad value).
struct CommandLine
{
    enum class Outcome { run, showHelp, invalid };

    Outcome outcome = Outcome::run;
    ServerOptions options;
    QString text;
};

// Parses the arguments (the program name first, as in QCoreApplication::arguments()).
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace server
