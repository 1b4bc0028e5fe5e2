/*
 * Reads memory and CPU figures from Linux's /proc text files and from malloc's counters. Each call
 * reads afresh and keeps no state, so usage over a span takes two calls. For a process tree, one
 * pass over /proc maps parents to children, then a walk from the root adds up the rollup figures.
 */
#include "process_status.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMultiHash>

#include <malloc.h>
#include <unistd.h>

double statusMegabytes(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a field from matching a longer name that begins with it. Values are in
        // kB, so 2048 kB gives 2.0.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double cpuMilliseconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    const QByteArray text = stat.readAll();
    // The command may itself hold spaces and parentheses, hence the last one; index 0 is then the
    // state.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // Clock ticks to milliseconds: at 100 ticks per second, 250 ticks give 2500.
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

namespace {

// The running processes, keyed by their parent.
QMultiHash<qint64, qint64> childrenByParent()
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process can exit between the listing and this open; it is then left out.
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // The field after the command's closing parenthesis and the state is the parent.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    return children;
}

// A field of /proc/<pid>/smaps_rollup in MB, or 0 where it cannot be read.
double rollupMegabytes(qint64 pid, const QByteArray &field)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

// Walks a stack over one snapshot of parents. A process whose rollup cannot be read adds 0 MB but
// still counts.
ProcessTreeMemory processTreeMemory(qint64 pid)
{
    const QMultiHash<qint64, qint64> children = childrenByParent();
    ProcessTreeMemory memory;
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        const qint64 next = pending.takeLast();
        memory.rssMegabytes += rollupMegabytes(next, "Rss");
        memory.pssMegabytes += rollupMegabytes(next, "Pss");
        ++memory.processes;
        pending += children.values(next);
    }
    return memory;
}

double heapInUseMegabytes()
{
    // uordblks leaves out separately mapped blocks, so hblkhd is added.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}
