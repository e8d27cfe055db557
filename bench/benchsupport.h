#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// Helpers shared by the benchmarks: memory and time of processes as seen
// from outside, and the yt-dlp command line that matches a choice.

// Resident memory of `root` and all its descendants, in KiB (Linux /proc).
// Processes in `leaveOut` and their descendants are not counted.
qint64 treeRssKb(qint64 root, bool includeRoot, const QSet<qint64> &leaveOut = {});
// Resident memory of this process alone, in KiB.
qint64 selfRssKb();

// User plus system time of this process so far, in ms.
double selfCpuMs();
// User plus system time of a live process, all its threads, from /proc (in
// clock ticks, so 10 ms steps); none once it has ended.
std::optional<double> processCpuMs(qint64 pid);
// The system's monotonic clock (CLOCK_MONOTONIC), in ms.
double monotonicMs();

// CPU time of a process at moments of the monotonic clock.
struct CpuSample {
    double atMs;
    double cpuMs;
};
// The CPU time at `atMs` from samples taken in time order: the last sample
// not after it (0 before the first).
double cpuAt(const QList<CpuSample> &samples, double atMs);

// A child process run to its end: wall time from just before it was started,
// and its CPU time together with the children it waited for.
struct TimedRun {
    double startMs = 0; // monotonic clock
    double endMs = 0;
    double wallMs = 0;
    double cpuMs = 0;
    QList<CpuSample> cpu; // the child's own CPU time, sampled every ms or so
    bool ok = false;      // exited with status 0
};
TimedRun runTimed(const QString &program, const QStringList &args, int timeoutMs);

// yt-dlp's arguments for the formats of a FormatChoice into `folder`, with
// the file name our output template gives (time stamp, title, extension).
QStringList ytdlpArgs(const QVariantList &choice, const QString &folder);

double median(QList<double> values);
