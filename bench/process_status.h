#pragma once

#include <QByteArray>
#include <QtGlobal>

// Figures of a running process from /proc (Linux), for benchmark reports.

// A status field of the process (for example "VmHWM" or "VmRSS") in MB, or -1 where it cannot be read.
double statusMegabytes(qint64 pid, const QByteArray &field);
// CPU time the process has used (user and system) in milliseconds, or -1 where it cannot be read.
double cpuMilliseconds(qint64 pid);

// Bytes of this process's heap in use (malloc's own count: chunks handed out
// and not yet freed, mapped ones included), whatever is resident.
double heapInUseMegabytes();

// Resident (Rss) and proportional (Pss) memory of a process and all its
// descendants, from /proc/<pid>/smaps_rollup, in MB; processes counts them.
struct ProcessTreeMemory
{
    double rssMegabytes = 0;
    double pssMegabytes = 0;
    int processes = 0;
};
ProcessTreeMemory processTreeMemory(qint64 pid);
