// Memory that stays after each completed download (run by hand):
//   bench_rowmemory [count]
// Runs two fresh processes of itself, one after the other, each with the
// window shown (offscreen) and scrolled to its newest row as a user watching
// it would see it:
//   completed  `count` downloads of the test site's DASH page (merged video
//              and audio) with a 1280 x 720 thumbnail, the size real sites
//              send, one after another, each through the real dialog;
//   failed     `count` pastes whose analysis fails at once (a closed port).
// After each row has settled (its workers ended, its thumbnail shown) the
// process's resident memory is read; the growth from the 10th row to the
// last, per row, is what a row costs. The goal is about the difference:
// at most 0.3 MiB per completed download beyond what a failed row costs.
// BENCH_TRIM=1 returns the C heap's free pages before each reading.
#include "app/window.h"
#include "benchsupport.h"
#include "engine/mediaengine.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {
const int kBound = 120000;
const int kFrom = 10; // rows before this one pay for what is made once

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(kBound);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        settle(10);
    }
    return true;
}

bool workersEnded(Window &w)
{
    for (QThread *worker : w.thread_pool)
        if (worker && !worker->isFinished())
            return false;
    return true;
}

// One process: `count` rows of one kind; prints "rss <row> <KiB>" per row.
int rows(const QString &kind, int count)
{
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    MediaEngine::startInterpreter();
    MediaEngine::warmUpAsync();
    QTemporaryDir root;
    Window w;
    w.show();
    for (int i = 1; i <= count; ++i) {
        if (kind == QLatin1String("completed")) {
            const QString folder = root.path() + QStringLiteral("/d%1").arg(i);
            QDir().mkpath(folder);
            const int row = pasteAndDownload(w, site.url(QStringLiteral("/hdthumb.html")), folder, DialogChoice(), kBound);
            if (!row || !waitUntil([&] { return workersEnded(w) && rowCompleted(w, row); }))
                return std::printf("download %d did not complete\n", i), 1;
            QDir(folder).removeRecursively();
        } else {
            QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:9/watch?v=%1").arg(i));
            w.buttonclicked();
            const int row = w.rowFormat;
            if (!waitUntil([&] {
                    return workersEnded(w) && w.lable7List[row - 1]->text() == QLatin1String("Analysis Failed.");
                }))
                return std::printf("analysis %d did not fail\n", i), 1;
        }
        w.listWidget->scrollToBottom();
        settle(300); // the last reports, the thumbnail, the row's first paint
        // BENCH_TRIM=1 hands the C heap's free pages back first, to tell
        // memory still in use from memory merely kept by the allocator.
        if (qEnvironmentVariableIsSet("BENCH_TRIM"))
            malloc_trim(0);
        std::printf("rss %d %lld\n", i, selfRssKb());
        std::fflush(stdout);
    }
    return 0;
}

struct Series {
    QMap<int, qint64> rssKb;
    double perRowMiB(int from, int to) const
    {
        return (rssKb.value(to) - rssKb.value(from)) / 1024.0 / (to - from);
    }
};

bool runChild(const QString &kind, int count, Series *out)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {kind, QString::number(count)});
    if (!child.waitForFinished(count * kBound) || child.exitCode() != 0) {
        std::printf("%s: %s\n", qPrintable(kind), child.readAllStandardOutput().constData());
        return false;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 3 && f[0] == "rss")
            out->rssKb.insert(f[1].toInt(), f[2].toLongLong());
    }
    return out->rssKb.contains(count);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2)
        return rows(args.at(1), args.at(2).toInt());

    const int count = args.size() > 1 ? args.at(1).toInt() : 40;
    if (count <= kFrom)
        return std::printf("count must be above %d\n", kFrom), 1;
    Series completed, failed;
    if (!runChild(QStringLiteral("completed"), count, &completed) || !runChild(QStringLiteral("failed"), count, &failed))
        return 1;
    for (int i : {1, kFrom, count}) {
        std::printf("after row %2d: completed %6.1f MiB, failed %6.1f MiB\n", i, completed.rssKb.value(i) / 1024.0,
                    failed.rssKb.value(i) / 1024.0);
    }
    const double perCompleted = completed.perRowMiB(kFrom, count);
    const double perFailed = failed.perRowMiB(kFrom, count);
    std::printf("per row, rows %d to %d: completed download %.2f MiB, failed analysis %.2f MiB\n", kFrom, count,
                perCompleted, perFailed);
    std::printf("a completed download beyond a failed row: %.2f MiB (goal <= 0.3)\n", perCompleted - perFailed);
    return 0;
}
