/*
 * Runs the cluster script as a child process and steers it through its environment, signals and
 * printed lines. start() chooses the ports, waits for the front origin and reads the server pids,
 * log path and origin from the output; the other calls depend on it having succeeded.
 * waitForLine() collects the output for all of them and remembers how far it has matched, so that
 * each database command waits for a fresh confirmation.
 */
#include "cluster_process.h"

#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <csignal>

namespace {

// A run of `count` consecutive loopback ports that are free now.
quint16 freePorts(int count)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The upper bound is exclusive, so a run starts at 59999 at the latest, which leaves room
        // below 65535 for a small count. Each probe releases its port at the end of its pass; 0
        // means that 100 attempts found no run.
        const auto first = quint16(QRandomGenerator::global()->bounded(20000, 60000));
        bool free = true;
        for (int i = 0; i < count && free; ++i) {
            QTcpServer probe;
            free = probe.listen(QHostAddress::LocalHost, quint16(first + i));
        }
        if (free)
            return first;
    }
    return 0;
}

} // namespace

ClusterProcess::ClusterProcess(int servers)
    : m_servers(servers)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ClusterProcess::~ClusterProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM gives the script up to 60 s to shut down what it started, a chance that SIGKILL
    // would not leave it. The last wait collects the ended process.
    m_process.terminate();
    if (!m_process.waitForFinished(60000))
        m_process.kill();
    m_process.waitForFinished();
}

bool ClusterProcess::start()
{
    // One port for nginx and one for each server: with 3 servers and a front of 30000, the run is
    // 30000 to 30003 and the servers' ports begin at 30001.
    const quint16 front = freePorts(m_servers + 1);
    if (front == 0)
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SORVALY_CLUSTER_BUILD_DIR"), QStringLiteral(SORVALY_BUILD_DIR));
    environment.insert(QStringLiteral("SORVALY_CLUSTER_PORT"), QString::number(front));
    environment.insert(QStringLiteral("SORVALY_CLUSTER_SERVER_PORT"), QString::number(front + 1));
    // Every client of the tests comes from one address.
    environment.insert(QStringLiteral("SORVALY_CLUSTER_SERVER_ARGS"),
                       QStringLiteral("--max-open-rooms-per-address 1000 --create-rate-limit 100000 "
                                      "--join-rate-limit 100000"));
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(SORVALY_SOURCE_DIR "/scripts/cluster.sh"), {QString::number(m_servers)});
    if (!waitForLine("listening on ", 120000))
        return false;

    static const QRegularExpression serverLine(QStringLiteral("^server \\d+ pid (\\d+) on "),
                                               QRegularExpression::MultilineOption);
    static const QRegularExpression logLine(QStringLiteral("^nginx access log (\\S+)$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression originLine(QStringLiteral("^listening on (\\S+)$"),
                                               QRegularExpression::MultilineOption);
    const QString printed = QString::fromUtf8(m_output);
    // Pids are kept in the order printed, which is the order killServer() counts in.
    for (auto match = serverLine.globalMatch(printed); match.hasNext();)
        m_serverPids.append(match.next().captured(1).toLongLong());
    m_accessLog = logLine.match(printed).captured(1);
    m_origin = originLine.match(printed).captured(1);
    return m_serverPids.size() == m_servers && !m_origin.isEmpty();
}

void ClusterProcess::killServer(int index)
{
    ::kill(pid_t(m_serverPids.at(index)), SIGKILL);
}

bool ClusterProcess::stopDatabase()
{
    ::kill(pid_t(m_process.processId()), SIGUSR1);
    // The signal goes to the script, not to PostgreSQL, and the script reports back with this
    // line.
    return waitForLine("cluster.sh: PostgreSQL stopped", 60000);
}

bool ClusterProcess::startDatabase()
{
    ::kill(pid_t(m_process.processId()), SIGUSR2);
    return waitForLine("cluster.sh: PostgreSQL started", 60000);
}

bool ClusterProcess::waitForLine(const QByteArray &prefix, int timeoutMs)
{
    // The clients' event loop goes on meanwhile.
    return QTest::qWaitFor(
               [&] {
                   m_output += m_process.readAll();
                   // The search steps back one byte because the newline before the prefix may have
                   // been the last byte of the previous match's output. The very first line has no
                   // newline before it, hence the separate startsWith test.
                   const qsizetype found = m_output.indexOf('\n' + prefix, std::max<qsizetype>(0, m_scanned - 1));
                   // An exited script ends the wait early, and the state check after the wait
                   // turns that into false.
                   if (found < 0 && !(m_scanned == 0 && m_output.startsWith(prefix)))
                       return m_process.state() == QProcess::NotRunning;
                   // Skips everything read so far, so a second stopDatabase() cannot match the
                   // line printed for the first.
                   m_scanned = m_output.size();
                   return true;
               },
               timeoutMs)
        && m_process.state() != QProcess::NotRunning;
}
