/*
 * Turns the command line into checked server options, or into a text and an outcome for the caller
 * to print. The parser only splits the arguments; the values are then read one after another, and
 * the first bad one throws, which ends the reading and becomes the message. The order of reading
 * matters, because several defaults and limits are computed from options read earlier. Nothing is
 * printed here and the process is not ended here.
 */
#include "options/server_options.h"

#include "storage/postgres_connection.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QStandardPaths>

#include <optional>

namespace server {
namespace {

// Thrown by the reading functions and caught in parseCommandLine, so that each check can stop the
// whole reading without passing an error back through every call. The message reaches the user as
// it is, so it must not repeat a value that may be secret.
struct InvalidOption
{
    QString message;
};

std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    // Spaces around the number are accepted, but the rest must be a whole decimal number: "16MB",
    // an empty text and a number too large for 64 bits all give nullopt.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The option's value as an integer in [minimum, maximum], or its default when not given.
qint64 integerOption(const QCommandLineParser &parser, const QString &name, qint64 fallback, qint64 minimum,
                     qint64 maximum)
{
    // The fallback is returned as it is, without the range check, so callers must pass one that
    // makes sense by itself.
    if (!parser.isSet(name))
        return fallback;
    // When an option is repeated, the parser gives its last value.
    const std::optional<qint64> value = parseInteger(parser.value(name));
    // Both limits are allowed values: for the port, 0 and 65535 pass and 65536 is refused.
    if (!value || *value < minimum || *value > maximum) {
        throw InvalidOption{
            QStringLiteral("--%1 must be an integer from %2 to %3").arg(name).arg(minimum).arg(maximum)};
    }
    return *value;
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The per-user data directory; main() names the application "sorvaly-server".
QString defaultDataDirectory()
{
    // May be empty when the platform offers no such place; readOptions refuses that.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The whiteboard caps, defaults following --max-body-bytes, checked so that a
// "room_joined" with both full boards still fits in one frame.
void readBoardCaps(const QCommandLineParser &parser, ServerOptions &options)
{
    // Must already hold the final --max-body-bytes, as the defaults below are fractions of it.
    // With 16 MB, a page may take 4 MB, the lecture board 8 MB, an answer board 4 MB, and a member
    // may write 8 MB per second.
    const qint64 body = options.maxBodyBytes;
    const qint64 most = qint64(1) << 40;
    options.maxPageBytes = integerOption(parser, QStringLiteral("max-page-bytes"), body / 4, 256, most);
    options.maxLectureBoardBytes = integerOption(parser, QStringLiteral("max-lecture-board-bytes"), body / 2, 256,
                                                 most);
    options.maxAnswerBoardBytes = integerOption(parser, QStringLiteral("max-answer-board-bytes"), body / 4, 256, most);
    // Unlike its neighbours, this default is a fixed one from ServerOptions and does not follow
    // the body size.
    options.maxRoomBoardBytes = integerOption(parser, QStringLiteral("max-room-board-bytes"), options.maxRoomBoardBytes,
                                              256, most);
    options.memberWriteBytesPerSecond = integerOption(parser, QStringLiteral("member-write-rate"), body / 2, 1024,
                                                      most);
    // The defaults just fit: with 16 MB, 8 + 4 = 12 is not more than 16 - 4 = 12. Raising one
    // board's cap alone by a single byte is refused, so it takes a smaller cap for the other or a
    // larger body. The sum cannot overflow, since each cap is at most 2^40.
    if (options.maxLectureBoardBytes + options.maxAnswerBoardBytes > body - body / 4) {
        throw InvalidOption{QStringLiteral("--max-lecture-board-bytes and --max-answer-board-bytes together "
                                           "must leave a quarter of --max-body-bytes free")};
    }
}

ServerOptions readOptions(const QCommandLineParser &parser)
{
    ServerOptions options;
    if (parser.isSet(QStringLiteral("host")))
        options.host = parser.value(QStringLiteral("host")).trimmed();
    // Host names other than localhost are refused, so the loopback check further down can decide
    // without a name lookup.
    if (options.host != QLatin1String("localhost") && QHostAddress(options.host).isNull())
        throw InvalidOption{QStringLiteral("--host must be an IP address or localhost")};

    // The range keeps the value within 16 bits, so the cast loses nothing.
    options.port = quint16(integerOption(parser, QStringLiteral("port"), options.port, 0, 65535));
    options.dataDirectory = parser.isSet(QStringLiteral("data-dir")) ? parser.value(QStringLiteral("data-dir"))
                                                                     : defaultDataDirectory();
    // Catches both an empty --data-dir and a default directory that could not be determined. The
    // check applies even when --database is given.
    if (options.dataDirectory.isEmpty())
        throw InvalidOption{QStringLiteral("--data-dir must not be empty")};

    if (parser.isSet(QStringLiteral("database"))) {
        // Never quoted back: the value may hold a password.
        options.database = parser.value(QStringLiteral("database")).trimmed();
        QString problem;
        if (options.database.isEmpty())
            throw InvalidOption{QStringLiteral("--database must not be empty")};
        // Parsed here only to refuse a bad connection at startup; the parsed result is dropped and
        // the text itself is kept in the options.
        if (!parsePostgresConnection(options.database, &problem))
            throw InvalidOption{QStringLiteral("--database is unusable: %1").arg(problem)};
    }

    options.protocolVersion = int(
        integerOption(parser, QStringLiteral("protocol-version"), options.protocolVersion, 1, 3));

    if (parser.isSet(QStringLiteral("whiteboard-provider"))) {
        const QString provider = parser.value(QStringLiteral("whiteboard-provider"));
        // The match is exact, so "Agora" is refused. Without the option, the provider set in
        // ServerOptions stays.
        if (provider == QLatin1String("agora"))
            options.whiteboardProvider = WhiteboardProvider::agora;
        else if (provider == QLatin1String("none"))
            options.whiteboardProvider = WhiteboardProvider::none;
        else
            throw InvalidOption{QStringLiteral("--whiteboard-provider must be agora or none")};
    }

    options.capacity = int(integerOption(parser, QStringLiteral("capacity"), options.capacity, 1, 10000));
    // Read before the board caps and the backlog limit, which are both derived from it. At most 1
    // GiB, so the default backlog of four bodies is at most 4 GiB, well within its own limit of 16
    // GiB.
    options.maxBodyBytes = integerOption(parser, QStringLiteral("max-body-bytes"), options.maxBodyBytes, 1024,
                                         qint64(1) << 30);
    readBoardCaps(parser, options);
    // The fallback is the field's bare count, so the field must be kept in the unit of the option.
    // Were this field changed to milliseconds, a default of 60 seconds would be read here as 60000
    // seconds. The same holds for the other durations below.
    options.seatClaimTimeout = std::chrono::seconds(
        integerOption(parser, QStringLiteral("seat-claim-seconds"), options.seatClaimTimeout.count(), 1, 24 * 3600));
    options.unclaimedRoomTimeout = std::chrono::minutes(integerOption(
        parser, QStringLiteral("unclaimed-room-minutes"), options.unclaimedRoomTimeout.count(), 1, 24 * 60));
    options.requestTimeout = std::chrono::milliseconds(
        integerOption(parser, QStringLiteral("request-timeout-ms"), options.requestTimeout.count(), 100, 3600 * 1000));
    // At least one frame of the largest size must fit in a member's backlog.
    options.maxMemberBacklogBytes = integerOption(parser, QStringLiteral("max-member-backlog-bytes"),
                                                  4 * options.maxBodyBytes, options.maxBodyBytes, qint64(1) << 34);
    options.roomIdleTimeout = std::chrono::hours(
        integerOption(parser, QStringLiteral("room-idle-hours"), options.roomIdleTimeout.count(), 1, 24 * 365));
    // The option counts days and the field hours, so the default is divided by 24 and the result
    // multiplied again: 168 hours become 7 days and then 168 hours. A default that is not a whole
    // number of days would be rounded down. Zero days is allowed here, while the other durations
    // start above zero.
    options.endedRoomRetention = std::chrono::hours(
        24 * integerOption(parser, QStringLiteral("retention-days"), options.endedRoomRetention.count() / 24, 0, 3650));
    options.leaseDuration = std::chrono::seconds(
        integerOption(parser, QStringLiteral("lease-seconds"), options.leaseDuration.count(), 1, 3600));
    options.leaseIdleRelease = std::chrono::seconds(
        integerOption(parser, QStringLiteral("lease-idle-seconds"), options.leaseIdleRelease.count(), 1, 24 * 3600));
    // The upper limits of these counts fit in an int, so the casts keep the value; raising a limit
    // past the int range would break that.
    options.maxOpenRooms = int(
        integerOption(parser, QStringLiteral("max-open-rooms"), options.maxOpenRooms, 1, 1000000));
    options.maxOpenRoomsPerAddress = int(integerOption(parser, QStringLiteral("max-open-rooms-per-address"),
                                                       options.maxOpenRoomsPerAddress, 1, 1000000));
    options.createRoomsPerMinute = int(
        integerOption(parser, QStringLiteral("create-rate-limit"), options.createRoomsPerMinute, 1, 1000000));
    options.joinsPerMinute = int(
        integerOption(parser, QStringLiteral("join-rate-limit"), options.joinsPerMinute, 1, 1000000));

    // The option may be repeated, and each value adds one address; without it the loop does not
    // run. A single value that lists several addresses does not parse and is refused.
    for (const QString &proxy : parser.values(QStringLiteral("trusted-proxy"))) {
        const QHostAddress address(proxy.trimmed());
        if (address.isNull())
            throw InvalidOption{QStringLiteral("--trusted-proxy must be an IP address")};
        options.trustedProxies.append(address);
    }

    // An option not given reads as an empty text, so a missing path and an empty one are treated
    // alike.
    options.tlsCertificatePath = parser.value(QStringLiteral("tls-cert"));
    options.tlsKeyPath = parser.value(QStringLiteral("tls-key"));
    // True when exactly one of the two is empty; both or neither pass.
    if (options.tlsCertificatePath.isEmpty() != options.tlsKeyPath.isEmpty())
        throw InvalidOption{QStringLiteral("--tls-cert and --tls-key must be given together")};
    if (!isLoopbackHost(options.host) && !options.usesTls()) {
        throw InvalidOption{QStringLiteral("listening on a non-loopback address requires --tls-cert and --tls-key")};
    }

    // Read last, so a purge also needs every other option to be valid, the TLS rule included.
    if (parser.isSet(QStringLiteral("purge-room"))) {
        options.purgeRoomCode = parser.value(QStringLiteral("purge-room")).trimmed();
        // main() recognises a purge by a code that is not empty. A blank code must fail here, or a
        // command meant to delete a room would start the server instead.
        if (options.purgeRoomCode.isEmpty())
            throw InvalidOption{QStringLiteral("--purge-room needs a room code")};
    }
    return options;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sorvaly local classroom server."));
    const QCommandLineOption help = parser.addHelpOption();
    // The names must match those used in readOptions: asking the parser about an undeclared name
    // counts as not set. The defaults quoted in these texts are plain words, not taken from the
    // values in force, so a changed default has to be changed here too. Each option names a value,
    // so giving one without its value is a parse error.
    parser.addOptions({
        {QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("H")},
        {QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free port (default 8787)."),
         QStringLiteral("P")},
        {QStringLiteral("data-dir"),
         QStringLiteral("Directory of the server's data (default: per-user data directory)."), QStringLiteral("D")},
        {QStringLiteral("database"),
         QStringLiteral("PostgreSQL database shared by the server's processes, as a URI (postgresql://user@host/db) "
                        "or a connection string (host=... dbname=... user=...); give its password through "
                        "PGPASSWORD or ~/.pgpass, not here (default: SQLite in the data directory)."),
         QStringLiteral("CONNECTION")},
        {QStringLiteral("protocol-version"),
         QStringLiteral("Protocol level offered to clients: 1, 2 or 3 (default 3)."), QStringLiteral("N")},
        {QStringLiteral("whiteboard-provider"),
         QStringLiteral("Interactive whiteboard: agora or none (default agora)."), QStringLiteral("X")},
        {QStringLiteral("capacity"), QStringLiteral("Students per room (default 60)."), QStringLiteral("N")},
        {QStringLiteral("max-body-bytes"), QStringLiteral("Largest accepted request body (default 16 MB)."),
         QStringLiteral("BYTES")},
        {QStringLiteral("max-page-bytes"),
         QStringLiteral("Largest stored whiteboard page (default a quarter of --max-body-bytes)."),
         QStringLiteral("BYTES")},
        {QStringLiteral("max-lecture-board-bytes"),
         QStringLiteral("Most stored on a room's lecture board (default half of --max-body-bytes)."),
         QStringLiteral("BYTES")},
        {QStringLiteral("max-answer-board-bytes"),
         QStringLiteral("Most stored on one student's answer board (default a quarter of --max-body-bytes)."),
         QStringLiteral("BYTES")},
        {QStringLiteral("max-room-board-bytes"),
         QStringLiteral("Most stored on all boards of one room (default 256 MB)."), QStringLiteral("BYTES")},
        {QStringLiteral("member-write-rate"),
         QStringLiteral("Whiteboard bytes one member may write per second (default half of --max-body-bytes)."),
         QStringLiteral("BYTES")},
        {QStringLiteral("seat-claim-seconds"),
         QStringLiteral("Seconds a joined student has to connect before its seat is released (default 60)."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("unclaimed-room-minutes"),
         QStringLiteral("Minutes after which a room its teacher never connected to expires (default 10)."),
         QStringLiteral("MINUTES")},
        {QStringLiteral("request-timeout-ms"),
         QStringLiteral(
             "Milliseconds a request head may take, or a body or idle connection stay silent (default 30000)."),
         QStringLiteral("MS")},
        {QStringLiteral("max-member-backlog-bytes"),
         QStringLiteral("Most bytes waiting to be sent to one member before it is disconnected to rejoin "
                        "(default four times --max-body-bytes)."),
         QStringLiteral("BYTES")},
        {QStringLiteral("room-idle-hours"), QStringLiteral("Hours after which an idle room expires (default 12)."),
         QStringLiteral("HOURS")},
        {QStringLiteral("retention-days"), QStringLiteral("Days ended rooms are kept before deletion (default 7)."),
         QStringLiteral("DAYS")},
        {QStringLiteral("lease-seconds"),
         QStringLiteral("Seconds a process's lease on a room lasts when processes share PostgreSQL; renewed every "
                        "third of it (default 6)."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("lease-idle-seconds"),
         QStringLiteral("Seconds without anyone on a room's channel and boards before its lease is given up "
                        "(default 30)."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("max-open-rooms"), QStringLiteral("Most rooms open at once; beyond, 503 (default 1000)."),
         QStringLiteral("N")},
        {QStringLiteral("max-open-rooms-per-address"),
         QStringLiteral("Most open rooms created from one address, IPv6 per /64; beyond, 429 (default 20)."),
         QStringLiteral("N")},
        {QStringLiteral("create-rate-limit"), QStringLiteral("Rooms one address may create per minute (default 60)."),
         QStringLiteral("N")},
        {QStringLiteral("join-rate-limit"), QStringLiteral("Joins one address may make per minute (default 600)."),
         QStringLiteral("N")},
        {QStringLiteral("trusted-proxy"),
         QStringLiteral("Address of a proxy in front (nginx) whose X-Forwarded-For names the client for rate limits "
                        "and room caps; repeat for several (default none: the peer address counts)."),
         QStringLiteral("ADDRESS")},
        {QStringLiteral("tls-cert"), QStringLiteral("PEM certificate; required for a non-loopback --host."),
         QStringLiteral("FILE")},
        {QStringLiteral("tls-key"), QStringLiteral("PEM private key of --tls-cert."), QStringLiteral("FILE")},
        {QStringLiteral("purge-room"), QStringLiteral("Delete the data of the room with this code and exit."),
         QStringLiteral("CODE")},
    });

    // Only help and errors set the outcome; a successful run returns it as constructed.
    CommandLine result;
    // Unlike process(), parse() does not print or exit by itself, which leaves both to the caller.
    // An unknown option fails here even when --help is also given.
    if (!parser.parse(arguments)) {
        result.outcome = CommandLine::Outcome::invalid;
        result.text = parser.errorText();
        return result;
    }
    // Checked before any value is read, so --help works next to a bad value such as --port abc.
    if (parser.isSet(help)) {
        result.outcome = CommandLine::Outcome::showHelp;
        result.text = parser.helpText();
        return result;
    }
    // None of the options is positional, so a leftover word is a mistake and not something to
    // ignore. Unquoted, --database host=db user=me leaves "user=me" over.
    if (!parser.positionalArguments().isEmpty()) {
        result.outcome = CommandLine::Outcome::invalid;
        // Not quoted back: a stray word may be part of an unquoted --database, password and all.
        result.text = QStringLiteral("unexpected argument after the options (is a value with spaces unquoted?)");
        return result;
    }
    try {
        // When reading throws, nothing is assigned, so result.options keeps its initial values and
        // no half-read set of options gets out.
        result.options = readOptions(parser);
    } catch (const InvalidOption &invalid) {
        result.outcome = CommandLine::Outcome::invalid;
        result.text = invalid.message;
    }
    return result;
}

} // namespace server
