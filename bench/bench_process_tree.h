#pragma once

// Figures both browser benchmarks read from /proc: the time since the process started and the
// proportional set size of a process with all its descendants (the engine's helper processes).
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>
#include <ctime>

namespace zoda::bench {

// Milliseconds since this process was started, from the kernel's record of its start.
inline double msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    stat.open(QIODevice::ReadOnly);
    const QByteArray text = stat.readAll();
    // Field 22 (start time), counted after the command name's closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec uptime{};
    clock_gettime(CLOCK_BOOTTIME, &uptime);
    const double nowMs = uptime.tv_sec * 1000.0 + uptime.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

inline qint64 parentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(1).toLongLong();
}

// The PSS in kB of one process, from smaps_rollup; 0 when it is gone.
inline qint64 pssKb(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The PSS in kB of root and every process below it, and how many processes that is.
inline qint64 treePssKb(qint64 root, int* processes = nullptr) {
    QSet<qint64> tree{root};
    bool grew = true;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    while (grew) {
        grew = false;
        for (const QString& entry : entries) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (!isPid || tree.contains(pid)) continue;
            if (tree.contains(parentOf(pid))) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    qint64 total = 0;
    for (qint64 pid : std::as_const(tree)) total += pssKb(pid);
    if (processes) *processes = int(tree.size());
    return total;
}

}  // namespace zoda::bench
