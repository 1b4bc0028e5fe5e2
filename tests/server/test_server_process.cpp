#include "http_client.h"
#include "support/test_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

struct Run
{
    // Stays -1 unless the process ended by itself, so a run that crashed or was killed cannot pass
    // for exit code 0 or 2.
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Blocks until the program ends, at most 15 seconds before it is killed. Meant for runs that stop
// by themselves: a server that starts listening instead is killed and reported as -1.
Run runServer(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SORVALY_SERVER_EXECUTABLE), arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        // Waits for the killed process to be gone, so that its exit status is settled and its
        // remaining output can be read below.
        process.waitForFinished();
    }
    return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
               QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestServerProcess : public QObject
{
    Q_OBJECT

private slots:
    void helpListsEveryOption()
    {
        const Run run = runServer({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        const QStringList options{QStringLiteral("--host"),
                                  QStringLiteral("--port"),
                                  QStringLiteral("--data-dir"),
                                  QStringLiteral("--protocol-version"),
                                  QStringLiteral("--whiteboard-provider"),
                                  QStringLiteral("--capacity"),
                                  QStringLiteral("--max-body-bytes"),
                                  QStringLiteral("--max-page-bytes"),
                                  QStringLiteral("--max-lecture-board-bytes"),
                                  QStringLiteral("--max-answer-board-bytes"),
                                  QStringLiteral("--max-room-board-bytes"),
                                  QStringLiteral("--member-write-rate"),
                                  QStringLiteral("--room-idle-hours"),
                                  QStringLiteral("--seat-claim-seconds"),
                                  QStringLiteral("--unclaimed-room-minutes"),
                                  QStringLiteral("--max-open-rooms"),
                                  QStringLiteral("--max-open-rooms-per-address"),
                                  QStringLiteral("--request-timeout-ms"),
                                  QStringLiteral("--max-member-backlog-bytes"),
                                  QStringLiteral("--lease-seconds"),
                                  QStringLiteral("--lease-idle-seconds"),
                                  QStringLiteral("--purge-room"),
                                  QStringLiteral("--tls-cert"),
                                  QStringLiteral("--tls-key"),
                                  QStringLiteral("--help")};
        for (const QString &option : options)
            QVERIFY2(run.standardOutput.contains(option), qPrintable(option));
        // The operator's help is English throughout.
        const auto nonAscii = std::find_if(run.standardOutput.cbegin(), run.standardOutput.cend(),
                                           [](QChar c) { return c.unicode() > 0x7f; });
        QVERIFY2(nonAscii == run.standardOutput.cend(), qPrintable(run.standardOutput));
    }

    void badOptionsExitWithCode2_data()
    {
        QTest::addColumn<QStringList>("arguments");

        // Each row holds only the offending arguments; the test adds a valid data directory and
        // port to them.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")};
        QTest::newRow("protocol version") << QStringList{QStringLiteral("--protocol-version"), QStringLiteral("9")};
        QTest::newRow("LAN address without TLS") << QStringList{QStringLiteral("--host"), QStringLiteral("0.0.0.0")};
    }

    void badOptionsExitWithCode2()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dataDirectory;
        // A fresh directory and port 0, which lets the system pick a free port, leave the row's
        // own arguments as the only reason to refuse.
        const Run run = runServer(arguments
                                  + QStringList{QStringLiteral("--data-dir"), dataDirectory.path(),
                                                QStringLiteral("--port"), QStringLiteral("0")});
        // Had the server accepted the arguments it would keep running until runServer kills it,
        // giving -1 rather than 2.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.standardError.trimmed().isEmpty());
        QVERIFY(!run.standardOutput.contains(QStringLiteral("listening")));
    }

    // A server without its database stops at once, naming the failure but not the password.
    void anUnreachableDatabaseStopsTheServerWithoutShowingItsPassword()
    {
        QTemporaryDir dataDirectory;
        const Run run = runServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
                                   dataDirectory.path(), QStringLiteral("--database"),
                                   QStringLiteral("postgresql://sorvaly:s3cret-word@127.0.0.1:1/sorvaly")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.standardError.contains(QStringLiteral("PostgreSQL")));
        QVERIFY(!(run.standardError + run.standardOutput).contains(QStringLiteral("s3cret")));
    }

    void terminationSignalStopsCleanly()
    {
        QTemporaryDir dataDirectory;
        QProcess process;
        process.start(
            QStringLiteral(SORVALY_SERVER_EXECUTABLE),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dataDirectory.path()});
        // The signal must not be sent before the server is up, so the test first waits for its
        // output.
        QVERIFY(process.waitForReadyRead(15000));
        QVERIFY(process.readLine().startsWith("listening on http://127.0.0.1:"));

        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        // A process that dies from the signal itself reports CrashExit; NormalExit with code 0
        // needs a server that catches the signal and returns.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    void purgeRoomDeletesItsData()
    {
        TestServer server;
        QVERIFY(server.start());
        HttpClient http;
        const HttpAnswer created = http.post(server.apiBaseUrl() + QStringLiteral("/rooms"), "{}");
        QCOMPARE(created.status, 200);
        const QString code = QString::fromUtf8(created.body).section(QLatin1String("\"code\":\""), 1).left(6);
        const QString joinUrl = server.apiBaseUrl() + QStringLiteral("/rooms/%1/join").arg(code);
        const QByteArray student = R"({"role":"student"})";
        QCOMPARE(http.post(joinUrl, student).status, 200);
        server.stop();

        QStringList purge{QStringLiteral("--data-dir"), server.dataDirectory(), QStringLiteral("--purge-room"), code};
        if (server.database().isPostgres())
            purge += {QStringLiteral("--database"), server.database().connection()};
        QCOMPARE(runServer(purge).exitCode, 0);
        QVERIFY(runServer(purge).exitCode != 0); // nothing left to delete

        QVERIFY(server.start());
        QCOMPARE(http.post(joinUrl, student).status, 404);
    }
};

// A QCoreApplication is enough here and needs no display.
QTEST_GUILESS_MAIN(TestServerProcess)
#include "test_server_process.moc"
