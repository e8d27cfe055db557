/*
 * Measures processes through Linux's /proc and the kernel's own accounting, and runs a child
 * program while sampling its CPU time. runTimed() spawns the child, calls processCpuMs() between
 * polls and takes the final figures when it reaps the child. Its samples carry monotonicMs()
 * times, so cpuAt() can look them up for a moment taken from the same clock. A process may end at
 * any point between two reads, so the /proc readers treat a file that can't be opened as a normal
 * case.
 */
#include "benchsupport.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <optional>
#include <ctime>
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {
double ms(const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

qint64 pageKb() { return sysconf(_SC_PAGESIZE) / 1024; }

// The second field of statm is the resident size in pages: 1200 pages of 4 KiB give 4800. A
// process that has ended counts as 0.
qint64 rssOf(const QString &pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * pageKb();
}
} // namespace

// Takes one snapshot of every process's parent and memory, then climbs from each process towards
// `root` to see whether it belongs to the tree.
qint64 treeRssKb(qint64 root, bool includeRoot, const QSet<qint64> &leaveOut)
{
    QMap<qint64, qint64> parentOf, rss;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : pids) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // The name in parentheses may itself hold spaces or brackets, so the split starts after
        // the last ')'. From "12 (a b) S 1 ..." fields[0] is "S" and fields[1] the parent, 1.
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2)
            continue;
        parentOf[pid] = fields[1].toLongLong();
        rss[pid] = rssOf(name);
    }
    qint64 total = 0;
    for (auto it = rss.constBegin(); it != rss.constEnd(); ++it) {
        bool inTree = false;
        qint64 p = it.key();
        // The climb stops at process 1 or at an unknown parent (0). The depth bound ends it even
        // if the snapshot, not taken in one instant, holds a loop.
        for (int depth = 0; depth < 64 && p > 1; ++depth) {
            // Tested at each step and before `root`, so one excluded ancestor below the root drops
            // the whole branch.
            if (leaveOut.contains(p))
                break;
            if (p == root) {
                inTree = true;
                break;
            }
            p = parentOf.value(p, 0);
        }
        if (inTree && (includeRoot || it.key() != root))
            total += it.value();
    }
    return total;
}

qint64 selfRssKb() { return rssOf(QString::number(getpid())); }

double selfCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double cpuAt(const QList<CpuSample> &samples, double atMs)
{
    double cpu = 0;
    for (const CpuSample &s : samples) {
        if (s.atMs > atMs)
            break;
        cpu = s.cpuMs;
    }
    return cpu;
}

std::optional<double> processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray s = stat.readAll();
    // The cut drops the first two fields, so field n of the file is at index n - 3: 14 and 15 are
    // at 11 and 12. With 100 ticks a second, 5 ticks are 50 ms.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    // Fields 14 and 15 of the file: utime and stime.
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

TimedRun runTimed(const QString &program, const QStringList &args, int timeoutMs)
{
    QList<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &a : args)
        storage << a.toUtf8();
    // The pointers are taken only once `storage` is complete, as appending could move the bytes;
    // `storage` must outlive the spawn.
    QVector<char *> argv;
    for (QByteArray &a : storage)
        argv << a.data();
    argv << nullptr;

    TimedRun run;
    QElapsedTimer clock;
    clock.start();
    run.startMs = monotonicMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    // wait4 gives the child's own CPU time, which QProcess does not.
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        // On an error or timeout the child is killed and reaped, so no zombie stays; `ok` is false
        // and the wall time 0, though the samples so far are kept.
        if (done < 0 || clock.elapsed() > timeoutMs) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return run;
        }
        const double now = monotonicMs();
        if (const std::optional<double> cpu = processCpuMs(pid))
            run.cpu << CpuSample{now, *cpu};
        // Sets the sampling step, and also how late the child's end may be noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.wallMs = clock.nsecsElapsed() / 1e6;
    run.endMs = monotonicMs();
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

QStringList ytdlpArgs(const QVariantList &choice, const QString &folder)
{
    QString format = choice.value(1).toString();
    // A second format is joined with '+' for merging: "137" and "140" give "137+140". Otherwise
    // the first stands alone.
    if (choice.value(7).toBool() && choice.value(9).toString() != QLatin1String("1"))
        format += QLatin1Char('+') + choice.value(8).toString();
    return {QStringLiteral("-q"), QStringLiteral("--no-progress"), QStringLiteral("--no-playlist"),
            QStringLiteral("-f"), format, QStringLiteral("--merge-output-format"), QStringLiteral("mp4"),
            QStringLiteral("-o"), folder + QStringLiteral("/2024-03-05-14-07-09_%(title)s.%(ext)s"),
            choice.value(2).toString()};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}
