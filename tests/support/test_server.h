#pragma once

#include "test_database.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A real sorvaly-server process on a free loopback port with its own data
// directory and database (TestDatabase: SQLite there, or a PostgreSQL schema
// of its own), for tests that talk to the server over HTTP and WebSocket.
class TestServer
{
public:
    struct Options
    {
        int protocolVersion = 3;
        QString whiteboardProvider = QStringLiteral("agora");
        int capacity = 60;
        // Tests open many rooms, all from the one loopback address.
        int maxOpenRoomsPerAddress = 1000;
        QStringList extraArguments;
        // Another server's database, shared with it instead of one of its own.
        const TestDatabase *sharedDatabase = nullptr;
    };

    TestServer();
    explicit TestServer(Options options);
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Starts the process and waits until it reports "listening on ..." (http or https).
    // The first start picks a free port; later starts reuse that port and the data directory.
    [[nodiscard]] bool start();
    // Stops the process (SIGTERM, then SIGKILL) and waits for it to exit.
    void stop();
    // Ends the process at once with SIGKILL, as a crash would: nothing is
    // flushed or closed first. Waits for it to exit.
    void kill();
    [[nodiscard]] bool restart();

    bool isRunning() const;
    quint16 port() const { return m_port; }
    // The running process's id, 0 when it is not running.
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    QString origin() const; // http://127.0.0.1:<port>
    QString apiBaseUrl() const; // origin() + "/api/v0"
    QString dataDirectory() const { return m_dataDir.path(); }
    const TestDatabase &database() const { return m_options.sharedDatabase ? *m_options.sharedDatabase : *m_database; }
    // Everything the process printed so far (stdout and stderr), for failure messages.
    QByteArray output() const { return m_output; }

private:
    Options m_options;
    QTemporaryDir m_dataDir;
    std::optional<TestDatabase> m_database; // unless shared
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QByteArray m_output;
};

// Hands a room's lease to another server process for `milliseconds` from now,
// as a process that took the room over holds it (PostgreSQL only; the room
// must be leased already). False when no lease row was changed.
bool leaseRoomToAnotherProcess(const TestServer &server, const QString &roomId, int milliseconds);
