// The real sorvaly-server under oversized requests: a 64 MB header line and a
// declared 64 MB body, each streamed over one loopback connection. Reports
// how much the client had sent when the server answered or closed, the
// answer's status line, and the server's peak resident memory (VmHWM) before
// and after each request. Goal: the peak stays within a few MB of idle.

#include "process_status.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kOversize = 64 * 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kInFlight = 512 * 1024;
constexpr int kWaitMs = 60000;

struct Exchange
{
    qint64 sent = 0;
    QByteArray statusLine;
};

// Sends head, then filler bytes in chunks while the server has neither
// answered nor closed, then tail; waits for the answer's status line. What
// arrives is kept at once: a server that refuses closes while bytes are still
// coming, and the write error that follows would drop the socket's buffer.
Exchange stream(quint16 port, const QByteArray &head, const QByteArray &tail)
{
    Exchange exchange;
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QIODevice::readyRead, &socket, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QIODevice::bytesWritten, &socket, [&](qint64 bytes) { exchange.sent += bytes; });
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(kWaitMs))
        return exchange;
    socket.write(head);
    const QByteArray chunk(kChunk, 'a');
    const auto open = [&] { return socket.state() == QAbstractSocket::ConnectedState && received.isEmpty(); };
    for (qint64 filler = 0; filler < kOversize && open(); filler += kChunk) {
        socket.write(chunk.constData(), std::min(kChunk, kOversize - filler));
        while (socket.bytesToWrite() > kInFlight && open() && socket.waitForBytesWritten(kWaitMs)) {
        }
    }
    if (open())
        socket.write(tail);
    while (!received.contains('\n') && socket.state() == QAbstractSocket::ConnectedState
           && socket.waitForReadyRead(kWaitMs)) {
    }
    exchange.statusLine = received.left(received.indexOf('\n')).trimmed();
    return exchange;
}

void report(const char *name, const Exchange &exchange, qint64 pid)
{
    std::printf("%-22s sent %6.1f MB of %.0f MB, answer \"%s\"; server VmHWM %.1f MB, VmRSS %.1f MB\n", name,
                double(exchange.sent) / (1024 * 1024), double(kOversize) / (1024 * 1024),
                exchange.statusLine.isEmpty() ? "(closed)" : exchange.statusLine.constData(),
                statusMegabytes(pid, "VmHWM"), statusMegabytes(pid, "VmRSS"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dataDirectory;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(SORVALY_SERVER_EXECUTABLE),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dataDirectory.path()});
    static const QRegularExpression listening(QStringLiteral("listening on \\S+:(\\d+)"));
    QByteArray output;
    QRegularExpressionMatch match;
    while (!match.hasMatch() && server.waitForReadyRead(kWaitMs)) {
        output += server.readAllStandardOutput();
        match = listening.match(QString::fromUtf8(output));
    }
    if (!match.hasMatch()) {
        std::fprintf(stderr, "sorvaly-server did not start\n");
        return 1;
    }
    const quint16 port = quint16(match.captured(1).toUInt());
    const qint64 pid = server.processId();

    std::printf("%-22s server VmHWM %.1f MB, VmRSS %.1f MB\n", "idle", statusMegabytes(pid, "VmHWM"),
                statusMegabytes(pid, "VmRSS"));
    report("64 MB header line",
           stream(port, "GET /api/v0/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ", "\r\n\r\n"), pid);
    report("64 MB declared body",
           stream(port,
                  "POST /api/v0/rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                  "Content-Length: "
                      + QByteArray::number(kOversize) + "\r\n\r\n",
                  QByteArray()),
           pid);

    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    return 0;
}
