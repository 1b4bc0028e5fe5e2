#include "options/server_options.h"

#include <QTest>

using namespace server;
using Outcome = CommandLine::Outcome;

class TestServerOptions : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const CommandLine commandLine = parseCommandLine({QStringLiteral("sorvaly-server")});
        QCOMPARE(commandLine.outcome, Outcome::run);
        const ServerOptions &options = commandLine.options;
        QCOMPARE(options.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(options.port, quint16(8787));
        QCOMPARE(options.protocolVersion, 3);
        QCOMPARE(options.whiteboardProvider, WhiteboardProvider::agora);
        QCOMPARE(options.capacity, 60);
        QCOMPARE(options.maxBodyBytes, qint64(16 * 1024 * 1024));
        QCOMPARE(options.maxPageBytes, qint64(4 * 1024 * 1024));
        QCOMPARE(options.maxLectureBoardBytes, qint64(8 * 1024 * 1024));
        QCOMPARE(options.maxAnswerBoardBytes, qint64(4 * 1024 * 1024));
        QCOMPARE(options.maxMemberBacklogBytes, qint64(64 * 1024 * 1024));
        QCOMPARE(options.roomIdleTimeout, std::chrono::hours(12));
        QCOMPARE(options.seatClaimTimeout, std::chrono::seconds(60));
        QCOMPARE(options.unclaimedRoomTimeout, std::chrono::minutes(10));
        QCOMPARE(options.maxOpenRoomsPerAddress, 20);
        QCOMPARE(options.requestTimeout, std::chrono::milliseconds(30000));
        QVERIFY(!options.dataDirectory.isEmpty());
        QVERIFY(options.purgeRoomCode.isEmpty());
        QVERIFY(options.trustedProxies.isEmpty());
    }

    // The numbers given differ from those in defaults(), so an option that is read but not stored
    // would show up.
    void givenValues()
    {
        const CommandLine commandLine = parseCommandLine({QStringLiteral("sorvaly-server"),
                                                          QStringLiteral("--port"),
                                                          QStringLiteral("0"),
                                                          QStringLiteral("--data-dir"),
                                                          QStringLiteral("/tmp/d"),
                                                          QStringLiteral("--protocol-version"),
                                                          QStringLiteral("2"),
                                                          QStringLiteral("--whiteboard-provider"),
                                                          QStringLiteral("none"),
                                                          QStringLiteral("--capacity"),
                                                          QStringLiteral("5"),
                                                          QStringLiteral("--room-idle-hours"),
                                                          QStringLiteral("1"),
                                                          QStringLiteral("--seat-claim-seconds"),
                                                          QStringLiteral("5"),
                                                          QStringLiteral("--unclaimed-room-minutes"),
                                                          QStringLiteral("2"),
                                                          QStringLiteral("--max-open-rooms-per-address"),
                                                          QStringLiteral("3"),
                                                          QStringLiteral("--purge-room"),
                                                          QStringLiteral("123456")});
        QCOMPARE(commandLine.outcome, Outcome::run);
        const ServerOptions &options = commandLine.options;
        // Port 0 is a valid request: the system then picks a free port. It must not be treated as
        // a missing value.
        QCOMPARE(options.port, quint16(0));
        QCOMPARE(options.dataDirectory, QStringLiteral("/tmp/d"));
        QCOMPARE(options.protocolVersion, 2);
        QCOMPARE(options.whiteboardProvider, WhiteboardProvider::none);
        QCOMPARE(options.capacity, 5);
        QCOMPARE(options.roomIdleTimeout, std::chrono::hours(1));
        QCOMPARE(options.seatClaimTimeout, std::chrono::seconds(5));
        QCOMPARE(options.unclaimedRoomTimeout, std::chrono::minutes(2));
        QCOMPARE(options.maxOpenRoomsPerAddress, 3);
        QCOMPARE(options.purgeRoomCode, QStringLiteral("123456"));
    }

    void outcome_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Outcome>("expected");

        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << Outcome::showHelp;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")} << Outcome::invalid;
        QTest::newRow("stray argument") << QStringList{QStringLiteral("serve")} << Outcome::invalid;
        QTest::newRow("port too large") << QStringList{QStringLiteral("--port"), QStringLiteral("65536")}
                                        << Outcome::invalid;
        QTest::newRow("port not a number")
            << QStringList{QStringLiteral("--port"), QStringLiteral("http")} << Outcome::invalid;
        QTest::newRow("protocol 0") << QStringList{QStringLiteral("--protocol-version"), QStringLiteral("0")}
                                    << Outcome::invalid;
        QTest::newRow("protocol 4") << QStringList{QStringLiteral("--protocol-version"), QStringLiteral("4")}
                                    << Outcome::invalid;
        QTest::newRow("provider unknown")
            << QStringList{QStringLiteral("--whiteboard-provider"), QStringLiteral("other")} << Outcome::invalid;
        QTest::newRow("capacity 0") << QStringList{QStringLiteral("--capacity"), QStringLiteral("0")}
                                    << Outcome::invalid;
        QTest::newRow("seat claim 0") << QStringList{QStringLiteral("--seat-claim-seconds"), QStringLiteral("0")}
                                      << Outcome::invalid;
        QTest::newRow("unclaimed room 0")
            << QStringList{QStringLiteral("--unclaimed-room-minutes"), QStringLiteral("0")} << Outcome::invalid;
        QTest::newRow("rooms per address 0")
            << QStringList{QStringLiteral("--max-open-rooms-per-address"), QStringLiteral("0")} << Outcome::invalid;
        QTest::newRow("body cap negative")
            << QStringList{QStringLiteral("--max-body-bytes"), QStringLiteral("-1")} << Outcome::invalid;
        // Both full boards and the rest of a "room_joined" must fit in one frame.
        QTest::newRow("boards fill the frame")
            << QStringList{QStringLiteral("--max-body-bytes"), QStringLiteral("65536"),
                           QStringLiteral("--max-lecture-board-bytes"), QStringLiteral("40000")}
            << Outcome::invalid;
        QTest::newRow("boards leave a quarter")
            << QStringList{QStringLiteral("--max-body-bytes"),          QStringLiteral("65536"),
                           QStringLiteral("--max-lecture-board-bytes"), QStringLiteral("32768"),
                           QStringLiteral("--max-answer-board-bytes"),  QStringLiteral("16384")}
            << Outcome::run;
        QTest::newRow("request timeout below 100 ms")
            << QStringList{QStringLiteral("--request-timeout-ms"), QStringLiteral("10")} << Outcome::invalid;
        QTest::newRow("backlog below the frame cap")
            << QStringList{QStringLiteral("--max-body-bytes"), QStringLiteral("4096"),
                           QStringLiteral("--max-member-backlog-bytes"), QStringLiteral("4095")}
            << Outcome::invalid;
        QTest::newRow("backlog of one frame")
            << QStringList{QStringLiteral("--max-body-bytes"), QStringLiteral("4096"),
                           QStringLiteral("--max-member-backlog-bytes"), QStringLiteral("4096")}
            << Outcome::run;
        QTest::newRow("host name") << QStringList{QStringLiteral("--host"), QStringLiteral("example.com")}
                                   << Outcome::invalid;
        QTest::newRow("localhost") << QStringList{QStringLiteral("--host"), QStringLiteral("localhost")}
                                   << Outcome::run;
        QTest::newRow("IPv6 loopback") << QStringList{QStringLiteral("--host"), QStringLiteral("::1")} << Outcome::run;
        QTest::newRow("LAN without TLS") << QStringList{QStringLiteral("--host"), QStringLiteral("0.0.0.0")}
                                         << Outcome::invalid;
        QTest::newRow("LAN with TLS") << QStringList{QStringLiteral("--host"),     QStringLiteral("192.168.1.10"),
                                                     QStringLiteral("--tls-cert"), QStringLiteral("c.pem"),
                                                     QStringLiteral("--tls-key"),  QStringLiteral("k.pem")}
                                      << Outcome::run;
        QTest::newRow("certificate without key")
            << QStringList{QStringLiteral("--tls-cert"), QStringLiteral("c.pem")} << Outcome::invalid;
        QTest::newRow("trusted proxies") << QStringList{QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1"),
                                                        QStringLiteral("--trusted-proxy"), QStringLiteral("::1")}
                                         << Outcome::run;
        QTest::newRow("trusted proxy by name")
            << QStringList{QStringLiteral("--trusted-proxy"), QStringLiteral("proxy.example")} << Outcome::invalid;
        QTest::newRow("empty purge code")
            << QStringList{QStringLiteral("--purge-room"), QStringLiteral(" ")} << Outcome::invalid;
    }

    void outcome()
    {
        // QFETCH finds a column by the variable's name, so the names and types must match those in
        // outcome_data().
        QFETCH(QStringList, arguments);
        QFETCH(Outcome, expected);
        const CommandLine commandLine = parseCommandLine(QStringList{QStringLiteral("sorvaly-server")} + arguments);
        QCOMPARE(commandLine.outcome, expected);
        // Both showHelp and invalid end the program early, so there must be some text to show the
        // user.
        if (expected != Outcome::run)
            QVERIFY(!commandLine.text.isEmpty());
    }

    // --database names PostgreSQL (without it, SQLite in the data directory);
    // a refusal never quotes the value, which may hold a password.
    void databaseOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("database");
        QTest::newRow("absent") << QStringList() << QString();
        QTest::newRow("connection string")
            << QStringList{QStringLiteral("--database"), QStringLiteral("host=/run/pg dbname=sorvaly")}
            << QStringLiteral("host=/run/pg dbname=sorvaly");
        QTest::newRow("URI") << QStringList{QStringLiteral("--database"), QStringLiteral("postgresql://db/sorvaly")}
                             << QStringLiteral("postgresql://db/sorvaly");
        QTest::newRow("empty") << QStringList{QStringLiteral("--database"), QStringLiteral(" ")} << QString();
        QTest::newRow("neither form") << QStringList{QStringLiteral("--database"), QStringLiteral("s3cret-word")}
                                      << QString();
        QTest::newRow("unknown setting") << QStringList{QStringLiteral("--database"),
                                                        QStringLiteral("dbname=a password=s3cret-word colour=red")}
                                         << QString();
        QTest::newRow("unquoted password") << QStringList{QStringLiteral("--database"), QStringLiteral("dbname=a"),
                                                          QStringLiteral("password=s3cret-word")}
                                           << QString();
    }
    void databaseOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, database);
        const bool refused = arguments.size() > 1 && database.isEmpty();
        const CommandLine commandLine = parseCommandLine(QStringList{QStringLiteral("sorvaly-server")} + arguments);
        QCOMPARE(commandLine.outcome, refused ? Outcome::invalid : Outcome::run);
        QCOMPARE(commandLine.options.database, database);
        QVERIFY(!commandLine.text.contains(QLatin1String("s3cret")));
    }
};

// Provides a main without a GUI, so the tests also run where there is no display. The moc file
// must be included because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestServerOptions)
#include "test_server_options.moc"
