/*
 * Runs the server executable as a child process and learns its port from what it prints. start()
 * builds the arguments and reads output until the listening line appears; stop() asks politely and
 * then hands over to kill(), which does the final cleanup for both. The port, data directory and
 * database outlive the process, so a restarted server finds its earlier state. The free function
 * at the end edits the server's database directly to imitate a competing process.
 */
#include "test_server.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlQuery>

TestServer::TestServer()
    : TestServer(Options())
{
}

TestServer::TestServer(Options options)
    : m_options(std::move(options))
{
    // database() dereferences this member whenever no shared database was given, so one of the two
    // must exist. A shared one is held by pointer and must outlive this server.
    if (!m_options.sharedDatabase)
        m_database.emplace();
}

TestServer::~TestServer()
{
    // The process has to end before the members go, because they drop the schema and delete the
    // data directory it uses.
    stop();
}

bool TestServer::start()
{
    if (isRunning())
        return true;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The port is 0 on the first start, which lets the system pick one.
    QStringList arguments{
        QStringLiteral("--host"),
        QStringLiteral("127.0.0.1"),
        QStringLiteral("--port"),
        QString::number(m_port),
        QStringLiteral("--data-dir"),
        m_dataDir.path(),
        QStringLiteral("--protocol-version"),
        QString::number(m_options.protocolVersion),
        QStringLiteral("--whiteboard-provider"),
        m_options.whiteboardProvider,
        QStringLiteral("--capacity"),
        QString::number(m_options.capacity),
        QStringLiteral("--max-open-rooms-per-address"),
        QString::number(m_options.maxOpenRoomsPerAddress),
    };
    if (database().isPostgres())
        arguments += {QStringLiteral("--database"), database().connection()};
    arguments += m_options.extraArguments;
    m_process->start(QStringLiteral(SORVALY_SERVER_EXECUTABLE), arguments);
    if (!m_process->waitForStarted(10000))
        return false;

    static const QRegularExpression listening(QStringLiteral("listening on https?://[^:\\s]+:(\\d+)"));
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // Each wait gets just what is left of the 15 s, so a chatty server cannot stretch the
        // total. A process that exits ends the wait early.
        if (!m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        m_output += m_process->readAll();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_output));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            // Keep collecting output so that failures can show what the server printed.
            QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(),
                             [this] { m_output += m_process->readAll(); });
            return true;
        }
    }
    qWarning("sorvaly-server did not start: %s", m_output.constData());
    stop();
    return false;
}

void TestServer::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        m_process->waitForFinished(5000);
    }
    // Also needed after a clean exit: it collects the last output and releases the process object.
    kill();
}

void TestServer::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    // Must come before the reset, which discards unread output.
    m_output += m_process->readAll();
    m_process.reset();
}

bool TestServer::restart()
{
    stop();
    return start();
}

bool TestServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString TestServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString TestServer::apiBaseUrl() const
{
    return origin() + QStringLiteral("/api/v0");
}

bool leaseRoomToAnotherProcess(const TestServer &server, const QString &roomId, int milliseconds)
{
    const QString connectionName = QStringLiteral("lease-taker");
    bool updated = false;
    {
        QSqlDatabase database = server.database().open(connectionName, server.dataDirectory());
        QSqlQuery takeOver(database);
        // The database's clock is used, in milliseconds: at 1700000000.5 s, a value of 2000 gives
        // 1700000002500. Values bind by position, duration first.
        takeOver.prepare(QStringLiteral(
            "UPDATE room_leases SET owner = 'another process', epoch = epoch + 1, "
            "expires_at = (extract(epoch FROM clock_timestamp()) * 1000)::bigint + ? WHERE room_id = ?"));
        takeOver.addBindValue(milliseconds);
        takeOver.addBindValue(roomId);
        // A room without a lease row updates 0 rows and so gives false.
        updated = takeOver.exec() && takeOver.numRowsAffected() == 1;
    }
    QSqlDatabase::removeDatabase(connectionName);
    return updated;
}
