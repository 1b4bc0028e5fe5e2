/*
 * Runs the server process: the parsed command line decides between printing help, reporting bad
 * options, deleting one room's data and serving until the event loop ends. The exit code is 0 for
 * help or a finished purge, 1 for a purge or start that failed, 2 for unusable options, and
 * otherwise what the event loop returns.
 */
#include "app/classroom_server.h"
#include "app/purge_room.h"
#include "app/termination_signals.h"
#include "options/server_options.h"
#include "wire/util/large_buffer_reuse.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kExitBadOptions = 2;

void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.trimmed().toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    keepLargeBuffersForReuse();
    QCoreApplication app(argc, argv);
    // Set before the options are read, since the default data directory is built from this name.
    QCoreApplication::setApplicationName(QStringLiteral("sorvaly-server"));

    const server::CommandLine commandLine = server::parseCommandLine(QCoreApplication::arguments());
    switch (commandLine.outcome) {
    case server::CommandLine::Outcome::showHelp:
        printLine(stdout, commandLine.text);
        return 0;
    case server::CommandLine::Outcome::invalid:
        printLine(stderr, QStringLiteral("sorvaly-server: ") + commandLine.text);
        return kExitBadOptions;
    case server::CommandLine::Outcome::run:
        break;
    }
    const server::ServerOptions &options = commandLine.options;

    if (!options.purgeRoomCode.isEmpty()) {
        const server::PurgeOutcome outcome = server::purgeRoom(options);
        printLine(outcome.succeeded ? stdout : stderr, outcome.message);
        return outcome.succeeded ? 0 : 1;
    }

    server::ClassroomServer classroomServer(options);
    if (const QString error = classroomServer.start(); !error.isEmpty()) {
        printLine(stderr, QStringLiteral("sorvaly-server: ") + error);
        return 1;
    }
    // Declared after the server, so it is destroyed first once the event loop has returned.
    const server::TerminationSignals terminationSignals;
    printLine(stdout, QStringLiteral("listening on ") + classroomServer.listeningUrl());
    return app.exec();
}
