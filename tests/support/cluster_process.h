#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

// scripts/cluster.sh as a child process: a private PostgreSQL cluster, N
// sorvaly-server processes and nginx in front, on free loopback ports, all
// stopped when this object goes.
class ClusterProcess
{
public:
    explicit ClusterProcess(int servers);
    ~ClusterProcess();
    ClusterProcess(const ClusterProcess &) = delete;
    ClusterProcess &operator=(const ClusterProcess &) = delete;

    // Starts the script and waits (up to 120 s) until it prints its front origin.
    [[nodiscard]] bool start();
    // nginx's origin, http://127.0.0.1:<port>.
    QString origin() const { return m_origin; }
    // Ends server `index` (from 0) at once with SIGKILL, as a crash would.
    void killServer(int index);
    // Stops PostgreSQL (the script's SIGUSR1), or starts it again (SIGUSR2), and waits until done.
    [[nodiscard]] bool stopDatabase();
    [[nodiscard]] bool startDatabase();
    // nginx's log of requests and connections (deploy/nginx/sorvaly.conf's sorvaly_rooms format).
    QString accessLogPath() const { return m_accessLog; }
    // Everything the script printed so far, for failure messages.
    QByteArray output() const { return m_output; }

private:
    // Reads what the script printed until a line starting with `prefix` came, up to the deadline.
    bool waitForLine(const QByteArray &prefix, int timeoutMs);

    const int m_servers;
    QProcess m_process;
    QByteArray m_output;
    qsizetype m_scanned = 0;
    QList<qint64> m_serverPids;
    QString m_origin;
    QString m_accessLog;
};
