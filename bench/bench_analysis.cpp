// Paste-to-result time of an analysis (worker start to the success report
// delivered on the GUI thread) for the DASH page of our test site, cold and
// warm, each against a fresh `yt-dlp -J` process of the same page in the
// same run. Prints figures; asserts nothing.
#include "analysis/formatthread.h"
#include "engine/mediaengine.h"
#include "support/testsite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int kRuns = 7;

// Milliseconds from start to the report, or -1 on failure or time-out.
double analyseOnce(const QString &url)
{
    QElapsedTimer clock;
    QEventLoop loop;
    bool ok = false;
    auto *worker = new FormatThread(url, 1);
    QObject::connect(worker, &FormatThread::formatThread_signal, &loop, [&](QVariantList) { ok = true; loop.quit(); },
                     Qt::QueuedConnection);
    QObject::connect(worker, &FormatThread::formatThread_exception, &loop, [&](QVariantList) { loop.quit(); },
                     Qt::QueuedConnection);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    clock.start();
    worker->start();
    loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    return ok ? ms : -1;
}

double freshProcessOnce(const QString &url, const QString &cacheDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheDir);
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("yt-dlp"), {QStringLiteral("-J"), url});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    process.readAllStandardOutput();
    return clock.nsecsElapsed() / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

// Child mode: a fresh process whose first analysis is the cold one.
// mode "none": no warm-up; "now": warm-up started and the paste at once;
// "later": the paste 3 s after the warm-up started, as a user copying an address.
int coldChild(const QString &mode, const QString &url)
{
    MediaEngine::startInterpreter();
    if (mode != QLatin1String("none"))
        MediaEngine::warmUpAsync();
    if (mode == QLatin1String("later")) {
        QEventLoop wait;
        QTimer::singleShot(3000, &wait, &QEventLoop::quit);
        wait.exec();
    }
    std::printf("%.1f\n", analyseOnce(url));
    return 0;
}

double coldInChild(const QString &mode, const QString &url)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cold"), mode, url});
    if (!child.waitForFinished(120000))
        return -1;
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString cacheDir = QDir::tempPath() + QStringLiteral("/quillow-bench-cache");
    qputenv("XDG_CACHE_HOME", cacheDir.toLocal8Bit());
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--cold"))
        return coldChild(args.at(2), args.at(3));

    TestSite site;
    if (!site.isRunning()) {
        std::fprintf(stderr, "test site: %s\n", qPrintable(site.errorText()));
        return 1;
    }
    const QString url = site.url(QStringLiteral("/dash.html"));
    QList<double> fresh{freshProcessOnce(url, cacheDir)}; // also warms the disk cache for both sides
    const double coldNone = coldInChild(QStringLiteral("none"), url);
    fresh << freshProcessOnce(url, cacheDir);
    const double coldNow = coldInChild(QStringLiteral("now"), url);
    fresh << freshProcessOnce(url, cacheDir);
    const double coldLater = coldInChild(QStringLiteral("later"), url);

    QElapsedTimer startClock;
    startClock.start();
    MediaEngine::startInterpreter();
    const double startMs = startClock.nsecsElapsed() / 1e6;
    analyseOnce(url); // this process's cold run, not counted

    QList<double> warm;
    for (int i = 0; i < kRuns; ++i) {
        warm << analyseOnce(url);
        fresh << freshProcessOnce(url, cacheDir);
    }
    const double f = median(fresh);
    std::printf("interpreter start (main thread):         %8.1f ms\n", startMs);
    std::printf("fresh yt-dlp -J, median of %2d:           %8.1f ms\n", int(fresh.size()), f);
    std::printf("cold, no warm-up:                        %8.1f ms   ratio %.2f\n", coldNone, coldNone / f);
    std::printf("cold, paste right after warm-up starts:  %8.1f ms   ratio %.2f\n", coldNow, coldNow / f);
    std::printf("cold, paste 3 s after start:             %8.1f ms   ratio %.2f\n", coldLater, coldLater / f);
    std::printf("warm, median of %d:                       %8.1f ms   ratio %.2f (goal <= 0.30)\n", kRuns,
                median(warm), median(warm) / f);
    std::fflush(stdout);
    return 0;
}
