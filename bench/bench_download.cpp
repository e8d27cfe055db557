// Download benchmarks against our test site on 127.0.0.1 (run by hand):
//   bench_download ratio   time from Download to the merged file, against a
//                          fresh yt-dlp process fetching the same formats into
//                          the same template (ratio, goal <= 1.0)
//   bench_download rows    the GUI thread's longest stall and the peak memory
//                          of this program and its children while 20 rows
//                          download at once (goal < 50 ms), with the jobs
//                          kept on disk as the program keeps them, and the
//                          bytes that keeping writes per minute
//   bench_download ytdlp   peak memory of 20 fresh yt-dlp processes doing the same
//   bench_download peak    both of the last two in one run, and their ratio
//                          (goal <= 0.15); the test site is left out of both
// Figures go to standard output; nothing is asserted. BENCH_HIDDEN=1,
// BENCH_NO_SHADOWS=1, BENCH_RATE=B and BENCH_NO_KEEPING=1 (jobs not
// kept) vary the rows case.
#include "app/window.h"
#include "benchsupport.h"
#include "engine/mediaengine.h"
#include "formats/formatdialog.h"
#include "jobs/jobstore.h"
#include "support/testsite.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
const int kBound = 300000;

struct Choice {
    bool audio = false;
};

// Pastes the address, lets the real dialog open and presses Download in it.
// Returns the row and the moment Download was pressed.
int startThroughDialog(Window &w, const QString &address, const QString &folder, QElapsedTimer *pressed)
{
    QApplication::clipboard()->setText(address);
    bool chosen = false;
    QTimer chooser;
    chooser.setInterval(5);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        FormatDialog *dialog = w.formatDialog.data();
        if (!dialog || !dialog->isVisible())
            return;
        chooser.stop();
        dialog->lineEdit->setText(folder);
        chosen = true;
        if (pressed)
            pressed->start();
        dialog->pushButton->click();
    });
    chooser.start();
    w.buttonclicked();
    const int row = w.rowFormat;
    QDeadlineTimer deadline(kBound);
    while (!chosen && !deadline.hasExpired() && w.lable7List[row - 1]->text() != QLatin1String("Analysis Failed."))
        QTest::qWait(5);
    return chosen ? row : 0;
}

Download *workerOf(Window &w, int row)
{
    return qobject_cast<Download *>(w.thread_pool.value(QStringLiteral("thread_pool") + QString::number(row)));
}

bool waitFinished(Window &w, int row)
{
    QDeadlineTimer deadline(kBound);
    while (!deadline.hasExpired()) {
        Download *worker = workerOf(w, row);
        if (worker && worker->isFinished())
            return true;
        QTest::qWait(2);
    }
    return false;
}

QStringList ytdlpArgsAt(const QVariantList &choice, const QString &folder, const QString &stamp)
{
    QString format = choice.value(1).toString();
    if (choice.value(7).toBool())
        format += QLatin1Char('+') + choice.value(8).toString();
    return {QStringLiteral("-q"), QStringLiteral("--no-progress"), QStringLiteral("--no-playlist"),
            QStringLiteral("-f"), format, QStringLiteral("--merge-output-format"), QStringLiteral("mp4"),
            QStringLiteral("-o"), folder + QLatin1Char('/') + stamp + QStringLiteral("_%(title)s.%(ext)s"),
            choice.value(2).toString()};
}

int ratio(TestSite &site, QTemporaryDir &root)
{
    const QString address = site.url(QStringLiteral("/dash.html"));
    QList<double> ours, theirs;
    QVariantList choice;
    for (int round = 0; round < 5; ++round) {
        Window::globalRow = 0; // row numbers are window-wide counters
        Window w;
        const QString folder = root.path() + QStringLiteral("/ours%1").arg(round);
        QDir().mkpath(folder);
        QElapsedTimer pressed;
        const int row = startThroughDialog(w, address, folder, &pressed);
        if (!row || !waitFinished(w, row))
            return std::printf("our download did not finish\n"), 1;
        ours << pressed.nsecsElapsed() / 1e6;
        choice = w.formatVaules1List[row - 1];

        const QString other = root.path() + QStringLiteral("/theirs%1").arg(round);
        QDir().mkpath(other);
        QProcess ytdlp;
        QElapsedTimer clock;
        clock.start();
        ytdlp.start(QStringLiteral("/usr/bin/yt-dlp"), ytdlpArgsAt(choice, other, QStringLiteral("2024-03-05-14-07-09")));
        if (!ytdlp.waitForFinished(kBound) || ytdlp.exitCode() != 0)
            return std::printf("yt-dlp failed: %s\n", ytdlp.readAllStandardError().constData()), 1;
        theirs << clock.nsecsElapsed() / 1e6;
        if (QDir(folder).entryList(QDir::Files).size() != 1 || QDir(other).entryList(QDir::Files).size() != 1)
            return std::printf("unexpected files\n"), 1;
    }
    std::printf("format %s+%s, 5 rounds each, medians\n", qPrintable(choice.value(1).toString()),
                qPrintable(choice.value(8).toString()));
    std::printf("ours (Download pressed -> merged file, worker ended): %.1f ms\n", median(ours));
    std::printf("fresh yt-dlp process (start -> exit):                 %.1f ms\n", median(theirs));
    std::printf("ratio ours / yt-dlp: %.2f (goal <= 1.0)\n", median(ours) / median(theirs));
    return 0;
}

int rows(TestSite &site, QTemporaryDir &root, qint64 *peakOut = nullptr)
{
    const QString address = site.url(QStringLiteral("/dash.html"));
    // BENCH_RATE=B sends each stream at B bytes/s, as a real network would,
    // instead of as fast as two shared cores can.
    if (qEnvironmentVariableIsSet("BENCH_RATE"))
        site.throttle(qEnvironmentVariable("BENCH_RATE").toDouble(), QStringLiteral("/dash/"));
    Window w;
    // Kept jobs are written as the program writes them, into a folder of the bench.
    const bool keeping = !qEnvironmentVariableIsSet("BENCH_NO_KEEPING");
    if (keeping)
        w.keepJobs(root.path() + QStringLiteral("/data/jobs.json"));
    // BENCH_HIDDEN=1 leaves painting out, to tell painting from event handling.
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        w.show();
    // Row 1 goes through the dialog; rows 2 to 20 take its choice, as a
    // confirmed dialog would hand it over, so that all 20 run at once.
    const QString folder = root.path() + QStringLiteral("/rows");
    QDir().mkpath(folder);
    const int first = startThroughDialog(w, address, folder, nullptr);
    if (!first)
        return std::printf("analysis failed\n"), 1;
    const QVariantList choice = w.formatVaules1List[first - 1];
    workerOf(w, first)->setStart1False(); // holds row 1 so that all 20 start together
    QList<int> started{first};
    for (int i = 1; i < 20; ++i) {
        QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:9/x")); // analysis fails at once
        w.buttonclicked();
        const int row = w.rowFormat;
        QVariantList mine = choice;
        mine[6] = row;
        QDeadlineTimer deadline(kBound);
        while (w.lable7List[row - 1]->text() != QLatin1String("Analysis Failed.") && !deadline.hasExpired())
            QTest::qWait(5);
        w.retryList[row - 1]->hide();
        w.closeList[row - 1]->hide();
        started << row;
        QMetaObject::invokeMethod(&w, [&w, mine] { w.formatFinish(mine); }, Qt::QueuedConnection);
    }
    // BENCH_NO_SHADOWS=1 takes the job list's and the rows' live drop shadows
// away, BENCH_NO_SHADOWS=rows only the rows', to show their share.
    if (qEnvironmentVariableIsSet("BENCH_NO_SHADOWS")) {
        if (qEnvironmentVariable("BENCH_NO_SHADOWS") != QLatin1String("rows"))
            w.listWidget->setGraphicsEffect(nullptr);
        for (int i = 0; i < w.listWidget->count(); ++i) {
            w.listWidget->itemWidget(w.listWidget->item(i))->setGraphicsEffect(nullptr);
            w.imageList[i]->setGraphicsEffect(nullptr);
        }
    }
    QTest::qWait(50);
    workerOf(w, first)->setStart1True();

    qint64 peakKb = 0, longestMs = 0, longestAt = 0, samplingMs = 0;
    QElapsedTimer gap, all;
    gap.start();
    all.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 ms = gap.restart();
        if (ms > longestMs) {
            longestMs = ms;
            longestAt = all.elapsed();
        }
    });
    QTimer sampler;
    sampler.setInterval(100);
    // The sampler runs on the GUI thread too; its own time is left out of the stall.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        QElapsedTimer cost;
        cost.start();
        peakKb = std::max(peakKb, treeRssKb(getpid(), true, {site.processId()}));
        samplingMs = std::max(samplingMs, cost.elapsed());
        gap.restart();
    });
    ticker.start();
    sampler.start();
    // Once, while all rows run: what the close costs, a snapshot written and
    // waited for on the GUI thread. Left out of the stall, like the sampler.
    double closeMs = 0;
    int closeRows = 0;
    QTimer::singleShot(1500, &w, [&] {
        if (!keeping)
            return;
        QElapsedTimer close;
        close.start();
        w.keepJobsNow();
        closeMs = close.nsecsElapsed() / 1e6;
        closeRows = int(loadJobFile(w.jobStore()->path()).jobs.size());
        gap.restart();
    });
    for (int row : started) {
        if (!waitFinished(w, row))
            return std::printf("row %d did not finish\n", row), 1;
    }
    ticker.stop();
    sampler.stop();
    const double minutes = all.nsecsElapsed() / 60e9;
    const qint64 keptBytes = keeping ? w.jobStore()->bytesWritten() : 0;
    const int keptWrites = keeping ? w.jobStore()->writes() : 0;
    QTest::qWait(500); // reports sent last are still on their way
    int done = 0;
    for (int row : started) {
        const int value = w.progressBarList[row - 1]->value();
        done += value == 110;
        if (value != 110)
            std::printf("row %d: bar %d, %s\n", row, value, qPrintable(w.lable7List[row - 1]->text()));
    }
    std::printf("20 rows downloading at once: %d completed in %.1f s\n", done, all.nsecsElapsed() / 1e9);
    std::printf("GUI thread longest stall: %lld ms, %lld ms after the start (goal < 50 ms)\n", longestMs, longestAt);
    std::printf("(longest memory sample, excluded: %lld ms)\n", samplingMs);
    if (keeping) {
        std::printf("kept jobs: %d writes, %lld bytes in %.2f min: %.0f bytes per minute\n", keptWrites, keptBytes,
                    minutes, keptBytes / minutes);
        std::printf("kept jobs: a snapshot of %d rows written and waited for, as at close: %.2f ms\n",
                    closeRows, closeMs);
    } else {
        std::printf("kept jobs: off (BENCH_NO_KEEPING)\n");
    }
    std::printf("peak memory of the program and its children: %.1f MiB\n", peakKb / 1024.0);
    if (peakOut)
        *peakOut = peakKb;
    return 0;
}

int ytdlp(TestSite &site, QTemporaryDir &root, qint64 *peakOut = nullptr)
{
    // The formats our dialog picks by default on this page.
    QVariantList choice{QString(), QStringLiteral("2"), site.url(QStringLiteral("/dash.html")), 4, QString(),
                        QString(), 1, true, QStringLiteral("3")};
    if (qEnvironmentVariableIsSet("BENCH_FORMAT"))
        choice[1] = qEnvironmentVariable("BENCH_FORMAT");
    const qint64 self = getpid();
    QList<QProcess *> processes;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < 20; ++i) {
        const QString folder = root.path() + QStringLiteral("/yt%1").arg(i);
        QDir().mkpath(folder);
        auto *process = new QProcess;
        process->start(QStringLiteral("/usr/bin/yt-dlp"), ytdlpArgsAt(choice, folder, QStringLiteral("2024-03-05-14-07-09")));
        processes << process;
    }
    qint64 peakKb = 0;
    QDeadlineTimer deadline(kBound);
    while (!deadline.hasExpired()
           && std::any_of(processes.begin(), processes.end(), [](QProcess *p) { return p->state() != QProcess::NotRunning; })) {
        peakKb = std::max(peakKb, treeRssKb(self, false, {site.processId()}));
        QTest::qWait(100);
    }
    int ok = 0;
    for (QProcess *p : processes) {
        ok += p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        delete p;
    }
    std::printf("20 fresh yt-dlp processes: %d succeeded in %.1f s\n", ok, all.nsecsElapsed() / 1e9);
    std::printf("peak memory of the 20 processes and their children: %.1f MiB\n", peakKb / 1024.0);
    if (peakOut)
        *peakOut = peakKb;
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("ratio");
    QTemporaryDir root;
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    int code = 1;
    if (mode == QLatin1String("ytdlp")) {
        code = ytdlp(site, root);
    } else if (mode == QLatin1String("peak")) {
        // Both in one run: yt-dlp's processes first, before this process
        // holds an interpreter, then our 20 rows.
        qint64 theirs = 0, ours = 0;
        code = ytdlp(site, root, &theirs);
        if (code == 0) {
            MediaEngine::startInterpreter();
            code = rows(site, root, &ours);
        }
        if (code == 0)
            std::printf("ratio ours / 20 yt-dlp processes: %.2f (goal <= 0.15)\n", double(ours) / double(theirs));
    } else {
        MediaEngine::startInterpreter();
        code = mode == QLatin1String("rows") ? rows(site, root) : ratio(site, root);
    }
    std::fflush(stdout);
    // Workers may still be ending inside the engine; the program's own way out.
    _exit(code);
}
