#pragma once

#include <QByteArray>
#include <QtGlobal>

// Figures of a running process from /proc (Linux), for benchmark reports.

// A status field of the process (for example "VmHWM" or "VmRSS") in MB, or -1 where it cannot be read.
double statusMegabytes(qint64 pid, const QByteArray &field);
// CPU time the process has used (user and system) in milliseconds, or -1 where it cannot be read.
double cpuMilliseconds(qint64 pid);
