// A 400 MB single file over loopback (run by hand), ours against a fresh
// yt-dlp process fetching the same format of the same page into the same
// folder. Rounds alternate between the two. Two figures each:
//   whole:    ours from Download pressed to the file on disk (the worker has
//             ended), yt-dlp from its start to its exit;
//   transfer: from the site receiving the file's request to that same end,
//             and the CPU time of the process in that span (ours: this whole
//             process, every thread; yt-dlp: its process and children).
// Medians and their ratios go to standard output; nothing is asserted.
//   bench_bigfile [rounds] [megabytes]
#include "app/window.h"
#include "benchsupport.h"
#include "engine/mediaengine.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>
#include <unistd.h>

namespace {
const int kBound = 300000;

qint64 fileSizeIn(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    return files.size() == 1 ? files.first().size() : -1;
}

// When the site received the last request for `path`, on the monotonic clock.
double requestMs(TestSite &site, const QString &path)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("path"), path);
    const QJsonObject t = QJsonDocument::fromJson(site.control(QStringLiteral("transfer"), query).toUtf8()).object();
    return t.value(QStringLiteral("start")).toDouble(-1) * 1000.0;
}

bool waitForEnd(Download *worker)
{
    if (!worker)
        return false;
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kBound, &loop, &QEventLoop::quit);
    if (!worker->isFinished())
        loop.exec();
    return worker->isFinished();
}

struct Figures {
    int reports = 0; // progress reports that reached the window
    double wholeMs = 0;
    double transferMs = 0;
    double transferCpuMs = 0;
};

bool ours(TestSite &site, const QString &folder, Figures *out, QVariantList *choiceOut)
{
    Window::globalRow = 0; // row numbers are window-wide counters
    Window::globalTemp = 0;
    Window w;
    w.show();
    QElapsedTimer pressed;
    DialogChoice choice;
    choice.beforeDownload = [&] { pressed.start(); };
    // Our CPU time, sampled on the GUI thread; a sample costs microseconds.
    QList<CpuSample> cpu;
    QTimer sampler;
    sampler.setInterval(2);
    QObject::connect(&sampler, &QTimer::timeout, [&cpu] { cpu << CpuSample{monotonicMs(), selfCpuMs()}; });
    sampler.start();
    const int row = pasteAndDownload(w, site.url(QStringLiteral("/big.html")), folder, choice, kBound);
    Download *worker = currentDownload(w, row);
    if (worker)
        QObject::connect(worker, &Download::add_update_list_signal, &w, [out] { ++out->reports; });
    if (!row || !waitForEnd(worker))
        return false;
    const double endMs = monotonicMs();
    const double endCpu = selfCpuMs();
    sampler.stop();
    out->wholeMs = pressed.nsecsElapsed() / 1e6;
    const double startMs = requestMs(site, QStringLiteral("/big.mp4"));
    out->transferMs = endMs - startMs;
    out->transferCpuMs = endCpu - cpuAt(cpu, startMs);
    *choiceOut = w.formatVaules1List[row - 1];
    // Let the last reports and the thumbnail reach the window before it goes.
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    return rowCompleted(w, row);
}

bool theirs(TestSite &site, const QVariantList &choice, const QString &folder, Figures *out)
{
    const TimedRun run = runTimed(QStringLiteral("/usr/bin/yt-dlp"), ytdlpArgs(choice, folder), kBound);
    if (!run.ok)
        return false;
    const double startMs = requestMs(site, QStringLiteral("/big.mp4"));
    out->wholeMs = run.wallMs;
    out->transferMs = run.endMs - startMs;
    out->transferCpuMs = run.cpuMs - cpuAt(run.cpu, startMs);
    return true;
}

void printLine(const char *who, const QList<Figures> &runs)
{
    QList<double> whole, transfer, cpu;
    for (const Figures &f : runs) {
        whole << f.wholeMs;
        transfer << f.transferMs;
        cpu << f.transferCpuMs;
    }
    std::printf("%-8s whole %6.0f ms   transfer %6.0f ms, CPU %6.0f ms\n", who, median(whole), median(transfer),
                median(cpu));
}

double medianOf(const QList<Figures> &runs, double Figures::*field)
{
    QList<double> values;
    for (const Figures &f : runs)
        values << f.*field;
    return median(values);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 5;
    const qint64 size = (argc > 2 ? QString::fromLatin1(argv[2]).toLongLong() : 400) * 1000 * 1000;
    QTemporaryDir root;
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("bytes"), QString::number(size));
    if (site.control(QStringLiteral("bigfile"), query) != QLatin1String("ok"))
        return std::printf("the site made no big file\n"), 1;

    MediaEngine::startInterpreter();
    MediaEngine::warmUpAsync();

    QList<Figures> ourRuns, theirRuns;
    for (int round = 0; round < rounds; ++round) {
        const QString mine = root.path() + QStringLiteral("/ours");
        const QString other = root.path() + QStringLiteral("/theirs");
        QDir().mkpath(mine);
        QDir().mkpath(other);
        Figures o, t;
        QVariantList choice;
        if (!ours(site, mine, &o, &choice) || fileSizeIn(mine) != size)
            return std::printf("our download did not complete (%lld bytes)\n", fileSizeIn(mine)), 1;
        QDir(mine).removeRecursively();
        if (!theirs(site, choice, other, &t) || fileSizeIn(other) != size)
            return std::printf("yt-dlp did not complete (%lld bytes)\n", fileSizeIn(other)), 1;
        QDir(other).removeRecursively();
        std::printf("round %d: ours %.0f / %.0f ms, CPU %.0f ms, %d reports; yt-dlp %.0f / %.0f ms, CPU %.0f ms\n", round + 1,
                    o.wholeMs, o.transferMs, o.transferCpuMs, o.reports, t.wholeMs, t.transferMs, t.transferCpuMs);
        std::fflush(stdout);
        ourRuns << o;
        theirRuns << t;
    }
    std::printf("%lld MB single file, medians of %d rounds\n", size / 1000000, rounds);
    printLine("ours", ourRuns);
    printLine("yt-dlp", theirRuns);
    std::printf("ratio ours / yt-dlp: whole %.2f, transfer %.2f (goal <= 1.0), transfer CPU %.2f (goal <= 1.0)\n",
                medianOf(ourRuns, &Figures::wholeMs) / medianOf(theirRuns, &Figures::wholeMs),
                medianOf(ourRuns, &Figures::transferMs) / medianOf(theirRuns, &Figures::transferMs),
                medianOf(ourRuns, &Figures::transferCpuMs) / medianOf(theirRuns, &Figures::transferCpuMs));
    std::fflush(stdout);
    _exit(0);
}
