// Pasted lists against our test site on 127.0.0.1 (run by hand):
//   bench_lists [feed] [paged] [channel] [redirect] [rows] [archive]   the parts named, all without any
// Each part runs in a fresh process of its own, with its own test site, so
// that what one part leaves in memory is no part of the next; the settings
// and data live in a temporary folder, never the user's.
//   feed   paste of a 5,000-entry feed to the list dialog showing all of them
//          with the reading done, against a fresh `python3 -m yt_dlp
//          --flat-playlist -J` of the same address (medians of 3, alternating;
//          goal <= 1.0), and the resident memory with that dialog open over
//          the same window idle (goal <= +50 MiB)
//   paged  the list read page by page (the engine plugin of the test site,
//          lists/requestSleep at its default): paste to the first entry shown
//          (goal <= 1 s) and to the whole list, against yt-dlp printing the
//          same list lazily with the same sleep between requests
//   channel  a channel of 3 tabs of 1,000 entries each, read in pages of 100
//          (the test site's engine plugin): paste to the first entries shown,
//          at the default sleep between requests (goal <= 1 s), and paste to
//          the dialog complete with all 3,000 against a fresh `yt-dlp
//          --flat-playlist -J`, which reads the same pages (lists/requestSleep
//          0 for both; medians of 3, alternating; goal <= 1.0)
//   redirect  a 20,000-entry feed pasted directly and through a redirect to
//          it: paste to the first entries shown (medians of 3, alternating;
//          goal: the redirect as quick as the direct paste)
//   rows   1,000 chosen entries, one download at a time and the site holding
//          every media request, so none finishes: memory over idle
//          (goal <= +150 MiB), the GUI thread's longest stall while the rows
//          are made (goal < 50 ms), and the window's response, a posted event
//          and a click on a row's close button, against the idle window
//          (goal <= 1.1x)
//   archive a 50-entry feed with a 200,000-line download archive for the
//          folder, 10 of its entries in it: paste to the dialog showing all
//          entries with those 10 marked, against the same into a folder
//          without an archive (fresh windows, alternating, medians of 5;
//          goal <= 1.1x); then the other 40 downloaded, 3 at a time, and the
//          GUI thread's longest stall from Enter until the last is recorded
//          (goal < 16 ms), with and without that archive
// Figures go to standard output; nothing is asserted.
#include "app/applicationcontext.h"
#include "app/firstframe.h"
#include "app/window.h"
#include "benchsupport.h"
#include "formats/formatdialog.h"
#include "jobs/downloadarchive.h"
#include "engine/mediaengine.h"
#include "lists/entrymodel.h"
#include "lists/listdialog.h"
#include "platform/processreaper.h"
#include "platform/userdatafolder.h"
#include "platform/usersettings.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
const int kBound = 120000;
const int kRuns = 3;
const int kFeedEntries = 5000;
const int kChosenEntries = 1000;
const int kFailedRows = 30;
const int kSamples = 300;
const char *const kPython = "/usr/bin/python3";

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()> &done, int boundMs = kBound)
{
    QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        settle(5);
    }
    return true;
}

double mib(qint64 kb) { return kb / 1024.0; }

void setSetting(const QString &key, const QVariant &value)
{
    std::unique_ptr<QSettings> settings = openUserSettings();
    if (value.isValid())
        settings->setValue(key, value);
    else
        settings->remove(key);
    settings->sync();
}

// The window as the program starts it: shown, the engine started after the
// first frame, and a few seconds for its warm-up, as a user copying an address.
void startLikeTheProgram(Window &w)
{
    w.show();
    MediaEngine::expectStart();
    afterFirstFrame(&w, [] { MediaEngine::startInBackground(); });
    settle(5000);
}

// A paste of a list watched every millisecond: when the dialog first shows
// an entry, and when it shows `expected` with the reading done. `atEnd`
// then runs inside the dialog and must end it.
struct ListTimes {
    int row = 0;
    double firstMs = -1;
    double allMs = -1;
};

ListTimes pasteAndWatch(Window &w, const QString &address, int expected, const std::function<void(ListDialog &)> &atEnd,
                        bool workersEnd = true, const std::function<bool(ListDialog &)> &complete = {},
                        bool untilFirst = false)
{
    ListTimes times;
    QElapsedTimer clock;
    QPointer<ListDialog> dialog;
    bool ended = false;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!dialog)
            dialog = visibleListDialog();
        if (!dialog || dialog->model()->entryCount() == 0)
            return;
        if (times.firstMs < 0)
            times.firstMs = clock.nsecsElapsed() / 1e6;
        if (!untilFirst
            && (!dialog->readingFinished() || dialog->model()->entryCount() < expected || (complete && !complete(*dialog))))
            return;
        times.allMs = clock.nsecsElapsed() / 1e6;
        watch.stop();
        atEnd(*dialog);
        ended = true;
    });
    QApplication::clipboard()->setText(address);
    watch.start();
    clock.start();
    w.buttonclicked();
    times.row = w.rowFormat;
    const bool done = waitUntil([&] {
        return ended || w.lable7List[times.row - 1]->text() == QLatin1String("Analysis Failed.");
    });
    if (!done || !ended)
        return ListTimes();
    // The pasted row gives way once the dialog has ended; its reader ends too.
    waitUntil([&] { return !visibleListDialog() && w.listWidget->item(times.row - 1)->isHidden(); }, 10000);
    // Not when entries were chosen: the first one's analysis is held by the site.
    if (workersEnd)
        waitForWorkers(w);
    return times;
}

void pressKey(ListDialog &dialog, Qt::Key key)
{
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key);
}

// A fresh yt-dlp process: from its start to its end, and to its first line of output.
struct ProcessTimes {
    double firstLineMs = -1;
    double wallMs = -1;
    int lines = 0;
};

ProcessTimes runYtdlp(const QStringList &args)
{
    ProcessTimes times;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    QByteArray out;
    QElapsedTimer clock;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        out += process.readAllStandardOutput();
        if (times.firstLineMs < 0 && out.contains('\n'))
            times.firstLineMs = clock.nsecsElapsed() / 1e6;
    });
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    clock.start();
    process.start(QString::fromLatin1(kPython), QStringList{QStringLiteral("-m"), QStringLiteral("yt_dlp")} + args);
    QTimer::singleShot(kBound, &loop, &QEventLoop::quit);
    loop.exec();
    if (process.state() != QProcess::NotRunning || process.exitCode() != 0) {
        std::printf("yt-dlp failed: %s\n", process.readAllStandardError().constData());
        process.kill();
        process.waitForFinished();
        return times;
    }
    times.wallMs = clock.nsecsElapsed() / 1e6;
    out += process.readAllStandardOutput();
    times.lines = out.count('\n');
    return times;
}

// ---- feed: 5,000 entries, time and memory ----

int feed()
{
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    const QString address = site.url(QStringLiteral("/feed.xml?n=%1").arg(kFeedEntries));
    Window w;
    startLikeTheProgram(w);
    const qint64 idleKb = selfRssKb();
    qint64 openKb = 0;
    QList<double> ours, theirs;
    for (int run = 0; run < kRuns; ++run) {
        const ListTimes times = pasteAndWatch(w, address, kFeedEntries, [&](ListDialog &d) {
            if (run == 0) { // the dialog painted and left alone for a moment, as a user reads it
                settle(1000);
                openKb = selfRssKb();
            }
            pressKey(d, Qt::Key_Escape);
        });
        if (!times.row)
            return std::printf("the feed's dialog did not come\n"), 1;
        ours << times.allMs;
        const ProcessTimes ytdlp = runYtdlp({QStringLiteral("--flat-playlist"), QStringLiteral("-J"), address});
        if (ytdlp.wallMs < 0)
            return 1;
        theirs << ytdlp.wallMs;
        std::printf("run %d: ours %.0f ms (first entry at %.0f ms), yt-dlp %.0f ms\n", run + 1, times.allMs,
                    times.firstMs, ytdlp.wallMs);
    }
    std::printf("feed of %d: paste -> dialog with all entries, reading done: %.0f ms (median of %d)\n", kFeedEntries,
                median(ours), kRuns);
    std::printf("feed of %d: fresh yt-dlp --flat-playlist -J:             %.0f ms (median of %d)\n", kFeedEntries,
                median(theirs), kRuns);
    std::printf("ratio ours / yt-dlp: %.2f (goal <= 1.0)\n", median(ours) / median(theirs));
    std::printf("memory: idle window %.1f MiB, with the %d-entry dialog open %.1f MiB: %+.1f MiB (goal <= +50)\n",
                mib(idleKb), kFeedEntries, mib(openKb), mib(openKb - idleKb));
    return 0;
}

// ---- paged: the first entries of a list read page by page ----

int paged()
{
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    // The default sleep between page requests: the figure is about paging.
    setSetting(QStringLiteral("lists/requestSleep"), QVariant());
    const int entries = 500;
    const QString address = site.url(QStringLiteral("/paged/list?n=%1&size=50").arg(entries));
    Window w;
    startLikeTheProgram(w);
    QList<double> ourFirst, ourAll, theirFirst, theirAll;
    for (int run = 0; run < 2; ++run) {
        const ListTimes times = pasteAndWatch(w, address, entries, [](ListDialog &d) { pressKey(d, Qt::Key_Escape); });
        if (!times.row)
            return std::printf("the paged list's dialog did not come\n"), 1;
        const ProcessTimes ytdlp = runYtdlp({QStringLiteral("--flat-playlist"), QStringLiteral("--lazy-playlist"),
                                             QStringLiteral("--sleep-requests"), QStringLiteral("0.75"),
                                             QStringLiteral("--print"), QStringLiteral("title"), address});
        if (ytdlp.wallMs < 0 || ytdlp.lines != entries)
            return std::printf("yt-dlp printed %d entries\n", ytdlp.lines), 1;
        ourFirst << times.firstMs;
        ourAll << times.allMs;
        theirFirst << ytdlp.firstLineMs;
        theirAll << ytdlp.wallMs;
        std::printf("run %d: ours first %.0f ms, all %.0f ms; yt-dlp first %.0f ms, all %.0f ms\n", run + 1,
                    times.firstMs, times.allMs, ytdlp.firstLineMs, ytdlp.wallMs);
    }
    setSetting(QStringLiteral("lists/requestSleep"), 0);
    std::printf("paged list of %d (pages of 50, 0.75 s between requests), medians of 2:\n", entries);
    std::printf("  paste -> first entry shown: ours %.0f ms (goal <= 1000), yt-dlp's first line %.0f ms: %.2f\n",
                median(ourFirst), median(theirFirst), median(ourFirst) / median(theirFirst));
    std::printf("  paste -> whole list:        ours %.0f ms, yt-dlp %.0f ms: %.2f\n", median(ourAll),
                median(theirAll), median(ourAll) / median(theirAll));
    return 0;
}

// ---- channel: 3 tabs of 1,000 entries ----

int channel()
{
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    const int tabs = 3, perTab = 1000;
    const QString address = site.url(QStringLiteral("/channel?lists=%1&n=%2&size=100").arg(tabs).arg(perTab));
    Window w;
    startLikeTheProgram(w);
    // The first entries at the sleep users have, the reading left unfinished.
    setSetting(QStringLiteral("lists/requestSleep"), QVariant());
    QList<double> firsts;
    for (int run = 0; run < kRuns; ++run) {
        const ListTimes times = pasteAndWatch(w, address, 1, [](ListDialog &d) { pressKey(d, Qt::Key_Escape); }, true, {}, true);
        if (!times.row)
            return std::printf("the channel's dialog did not come\n"), 1;
        firsts << times.firstMs;
    }
    setSetting(QStringLiteral("lists/requestSleep"), 0);
    QList<double> ours, theirs;
    int shown = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Complete when the reading is done, whatever it found: all 3,000 entries, or the three tabs as entries.
        const ListTimes times = pasteAndWatch(w, address, 1, [&](ListDialog &d) {
            shown = d.model()->entryCount();
            pressKey(d, Qt::Key_Escape);
        });
        if (!times.row)
            return std::printf("the channel's dialog did not come whole\n"), 1;
        const ProcessTimes ytdlp = runYtdlp({QStringLiteral("--flat-playlist"), QStringLiteral("-J"), address});
        if (ytdlp.wallMs < 0)
            return 1;
        ours << times.allMs;
        theirs << ytdlp.wallMs;
        std::printf("run %d: ours %.0f ms (first entry at %.0f ms), yt-dlp %.0f ms\n", run + 1, times.allMs,
                    times.firstMs, ytdlp.wallMs);
    }
    std::printf("channel of %d tabs of %d (pages of 100), medians of %d:\n", tabs, perTab, kRuns);
    std::printf("  paste -> first entries shown, default sleep: %.0f ms (goal <= 1000)\n", median(firsts));
    std::printf("  paste -> dialog complete (%d entries): ours %.0f ms, fresh yt-dlp --flat-playlist -J %.0f ms: "
                "%.2f (goal <= 1.0)\n", shown, median(ours), median(theirs), median(ours) / median(theirs));
    return 0;
}

// ---- redirect: a long feed behind a redirect ----

int redirect()
{
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    const QString feed = QStringLiteral("/feed.xml?n=20000");
    const QString direct = site.url(feed);
    const QString redirected = site.url(QStringLiteral("/go?to=") + QString::fromLatin1(QUrl::toPercentEncoding(feed)));
    Window w;
    startLikeTheProgram(w);
    setSetting(QStringLiteral("lists/requestSleep"), QVariant());
    QList<double> directFirst, redirectedFirst;
    for (int run = 0; run < kRuns; ++run) {
        for (const QString &address : {direct, redirected}) {
            const ListTimes times =
                pasteAndWatch(w, address, 1, [](ListDialog &d) { pressKey(d, Qt::Key_Escape); }, true, {}, true);
            if (!times.row)
                return std::printf("the feed's dialog did not come\n"), 1;
            (address == direct ? directFirst : redirectedFirst) << times.firstMs;
        }
        std::printf("run %d: first entries direct %.0f ms, through the redirect %.0f ms\n", run + 1,
                    directFirst.last(), redirectedFirst.last());
    }
    setSetting(QStringLiteral("lists/requestSleep"), 0);
    std::printf("feed of 20,000, paste -> first entries shown, medians of %d: direct %.0f ms, through a redirect "
                "%.0f ms: %.2f\n", kRuns, median(directFirst), median(redirectedFirst),
                median(redirectedFirst) / median(directFirst));
    return 0;
}

// ---- rows: 1,000 waiting rows ----

// The GUI thread's longest gap between the ticks of a 1 ms timer.
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = monotonicMs();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_at = now - m_start;
            }
            m_over16 += now - m_last >= 16;
            m_last = now;
        });
    }
    void start()
    {
        m_start = m_last = monotonicMs();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longest; }
    double atMs() const { return m_at; }
    int over16() const { return m_over16; } // gaps of a frame or more

private:
    QTimer m_timer;
    double m_start = 0, m_last = 0, m_longest = 0, m_at = 0;
    int m_over16 = 0;
};

// An event posted to the GUI thread: how long it waits to be handled.
class PostedProbe : public QObject {
public:
    double medianUs(int samples)
    {
        m_waits.clear();
        m_left = samples;
        post();
        waitUntil([this] { return m_left == 0; });
        return median(m_waits) * 1000;
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != kType)
            return QObject::event(event);
        m_waits << monotonicMs() - m_postedAt;
        // The next one a little later, at no particular moment of the loop.
        if (--m_left > 0)
            QTimer::singleShot(2 + m_left % 3, this, [this] { post(); });
        return true;
    }

private:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 17);
    void post()
    {
        m_postedAt = monotonicMs();
        QCoreApplication::postEvent(this, new QEvent(kType));
    }
    QList<double> m_waits;
    double m_postedAt = 0;
    int m_left = 0;
};

// A click on the close button of the last row shown, posted as the window
// system delivers one: from its posting until it was handled and what it
// changed was laid out and painted (the next turn of the event loop).
double closeClickMs(Window &w)
{
    int row = w.listWidget->count();
    while (row > 0 && w.listWidget->item(row - 1)->isHidden())
        --row;
    if (row == 0)
        return -1;
    w.listWidget->scrollToItem(w.listWidget->item(row - 1));
    settle(50);
    QPushButton *close = w.closeList[row - 1];
    const QPoint at = close->rect().center();
    const QPoint global = close->mapToGlobal(at);
    const QPoint inWindow = close->mapTo(close->window(), at);
    auto painted = std::make_shared<double>(-1);
    const QMetaObject::Connection handled = QObject::connect(close, &QPushButton::clicked, [painted] {
        QTimer::singleShot(0, [painted] { *painted = monotonicMs(); });
    });
    const double start = monotonicMs();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(close, new QMouseEvent(type, at, inWindow, global, Qt::LeftButton,
                                                           type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                           Qt::NoModifier));
    }
    waitUntil([&] { return *painted > 0; }, 10000);
    QObject::disconnect(handled);
    if (!w.listWidget->item(row - 1)->isHidden())
        return -1;
    return *painted - start;
}

QList<double> closeClicks(Window &w, int count)
{
    QList<double> times;
    for (int i = 0; i < count; ++i) {
        const double ms = closeClickMs(w);
        if (ms < 0)
            break;
        times << ms;
    }
    return times;
}

bool makeFailedRows(Window &w, int count)
{
    for (int i = 1; i <= count; ++i) {
        QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:9/watch?v=%1").arg(i));
        w.buttonclicked();
        const int row = w.rowFormat;
        if (!waitUntil([&] { return w.lable7List[row - 1]->text() == QLatin1String("Analysis Failed."); }))
            return false;
    }
    waitForWorkers(w);
    return true;
}

int visibleRowsAfter(Window &w, int after)
{
    int rows = 0;
    for (int row = after + 1; row <= w.listWidget->count(); ++row)
        rows += !w.listWidget->item(row - 1)->isHidden();
    return rows;
}

int rows()
{
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    // One download at a time, and it never gets its media: every other row waits.
    setSetting(QStringLiteral("downloads/parallel"), 1);
    site.hold(QStringLiteral("/dash/"));
    QTemporaryDir folder;
    Window w;
    // The jobs kept as the program keeps them: every change of the rows is written.
    w.keepJobs(userDataFolder() + QStringLiteral("/jobs.json"));
    startLikeTheProgram(w);
    PostedProbe probe;
    const qint64 pristineKb = selfRssKb();

    // The idle window: rows whose analysis failed, each closed by a click.
    if (!makeFailedRows(w, kFailedRows))
        return std::printf("the failing pastes did not fail\n"), 1;
    const QList<double> idleClicks = closeClicks(w, kFailedRows);
    settle(1000);
    const double idlePostedUs = probe.medianUs(kSamples);
    const qint64 idleKb = selfRssKb();

    StallWatch stall;
    double pressedAt = 0;
    const ListTimes times = pasteAndWatch(w, site.url(QStringLiteral("/feed.xml?n=%1").arg(kChosenEntries)),
                                          kChosenEntries, [&](ListDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("folder"))->setText(folder.path());
        stall.start();
        pressedAt = monotonicMs();
        pressKey(d, Qt::Key_Return); // all entries are ticked at first
    }, false);
    if (!times.row)
        return std::printf("the feed's dialog did not come\n"), 1;
    if (!waitUntil([&] { return visibleRowsAfter(w, times.row) == kChosenEntries; }))
        return std::printf("only %d rows came\n", visibleRowsAfter(w, times.row)), 1;
    const double madeMs = monotonicMs() - pressedAt;
    settle(1000); // the first entry's turn and the writes that follow
    stall.stop();
    settle(2000);
    const qint64 rowsKb = selfRssKb();
    const double rowsPostedUs = probe.medianUs(kSamples);
    const QList<double> rowClicks = closeClicks(w, kFailedRows);

    std::printf("%d rows made in %.0f ms after Enter; GUI thread's longest stall %.1f ms, %.0f ms after Enter "
                "(goal < 50 ms)\n", kChosenEntries, madeMs, stall.longestMs(), stall.atMs());
    std::printf("memory: idle window %.1f MiB (%.1f MiB before its %d failed rows), with %d waiting rows %.1f MiB: "
                "%+.1f MiB (goal <= +150)\n", mib(idleKb), mib(pristineKb), kFailedRows, kChosenEntries, mib(rowsKb),
                mib(rowsKb - idleKb));
    std::printf("posted event waits, median of %d: idle %.1f us, %d rows %.1f us: %.2fx (goal <= 1.1)\n", kSamples,
                idlePostedUs, kChosenEntries, rowsPostedUs, rowsPostedUs / idlePostedUs);
    std::printf("close click to painted, median of %d: idle window %.2f ms, %d rows %.2f ms: %.2fx (goal <= 1.1)\n",
                int(rowClicks.size()), median(idleClicks), kChosenEntries, median(rowClicks),
                median(rowClicks) / median(idleClicks));
    return 0;
}

// ---- archive: a long download archive beside a short list ----

const int kArchiveEntries = 50;
const int kArchiveLines = 200000;
const int kArchived = 10; // entries of the feed already in the archive
const int kArchiveRuns = 5;

// Years of use: lines of the shape the engine writes, and the first entries of the feed among them.
bool writeLongArchive(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    bytes.reserve(kArchiveLines * 20);
    for (int i = 0; i < kArchiveLines - kArchived; ++i)
        bytes += "youtube " + QByteArray::number(quint64(i) * 2654435761u % 100000000000u, 36).rightJustified(11, '0') + '\n';
    for (int k = 1; k <= kArchived; ++k)
        bytes += "generic entry-" + QByteArray::number(k) + '\n';
    return file.write(bytes) == bytes.size();
}

int markedIn(ListDialog &d)
{
    int marked = 0;
    for (int row = 0; row < d.model()->rowCount(); ++row)
        marked += d.model()->isDownloaded(row);
    return marked;
}

// Paste to the dialog complete: every entry shown, the reading done and the
// archive's marks in; with `download`, Enter, and then the longest stall until
// every chosen entry has completed and its row's end is taken.
struct ArchiveRun {
    double dialogMs = -1;
    double stallMs = -1;        // from Enter
    double stallAtMs = -1;
    int stallsOver16 = 0;
    double completingStallMs = -1; // from the first entry's completion to the last's
    int completingOver16 = 0;
    double downloadedMs = -1;
};

ArchiveRun archiveRun(const QString &address, const QString &folder, int marks, bool download)
{
    ArchiveRun run;
    FormatDialog::globalPath = folder;
    countRowsFromOne(); // a new window counts its rows from 1
    Window w;
    startLikeTheProgram(w);
    StallWatch stall;
    double pressedAt = 0;
    const ListTimes times = pasteAndWatch(w, address, kArchiveEntries, [&](ListDialog &d) {
        if (!download) {
            pressKey(d, Qt::Key_Escape);
            return;
        }
        stall.start();
        pressedAt = monotonicMs();
        pressKey(d, Qt::Key_Return); // the entries not in the archive are ticked
    }, !download, [marks](ListDialog &d) { return markedIn(d) == marks; });
    if (!times.row)
        return run;
    run.dialogMs = times.allMs;
    if (download) {
        const int chosen = kArchiveEntries - marks;
        auto completed = [&] {
            int done = 0;
            for (int row = times.row + 1; row <= w.listWidget->count(); ++row)
                done += rowCompleted(w, row);
            return done;
        };
        StallWatch completing;
        bool first = true;
        if (!waitUntil([&] {
                const int done = completed();
                if (done > 0 && first) {
                    completing.start();
                    first = false;
                }
                return done == chosen;
            }, 5 * kBound))
            return std::printf("only %d of %d entries completed\n", completed(), chosen), run;
        run.downloadedMs = monotonicMs() - pressedAt;
        settle(500); // the last ends recorded
        stall.stop();
        completing.stop();
        run.stallMs = stall.longestMs();
        run.stallAtMs = stall.atMs();
        run.stallsOver16 = stall.over16();
        run.completingStallMs = completing.longestMs();
        run.completingOver16 = completing.over16();
        waitForWorkers(w);
    }
    return run;
}

int archive()
{
    TestSite site;
    if (!site.isRunning())
        return std::printf("%s\n", qPrintable(site.errorText())), 1;
    const QString address = site.url(QStringLiteral("/feed.xml?n=%1").arg(kArchiveEntries));
    QTemporaryDir withArchive, without;
    const QString archivePath = DownloadArchive::pathFor(withArchive.path(), QString());
    if (!writeLongArchive(archivePath))
        return std::printf("cannot write %s\n", qPrintable(archivePath)), 1;
    QList<double> ours, bare;
    for (int run = 0; run < kArchiveRuns; ++run) {
        const ArchiveRun a = archiveRun(address, withArchive.path(), kArchived, false);
        const ArchiveRun b = archiveRun(address, without.path(), 0, false);
        if (a.dialogMs < 0 || b.dialogMs < 0)
            return std::printf("the dialog did not come complete\n"), 1;
        ours << a.dialogMs;
        bare << b.dialogMs;
        std::printf("run %d: with the archive %.0f ms, without %.0f ms\n", run + 1, a.dialogMs, b.dialogMs);
    }
    std::printf("%d-entry list, paste -> dialog complete (medians of %d): with a %d-line archive %.0f ms, "
                "without %.0f ms: %.2fx (goal <= 1.1)\n", kArchiveEntries, kArchiveRuns, kArchiveLines,
                median(ours), median(bare), median(ours) / median(bare));
    const ArchiveRun a = archiveRun(address, withArchive.path(), kArchived, true);
    QTemporaryDir other;
    const ArchiveRun b = archiveRun(address, other.path(), 0, true);
    if (a.stallMs < 0 || b.stallMs < 0)
        return 1;
    std::printf("GUI thread's longest stall while the entries complete, from the first completion to the last's "
                "record (goal < 16 ms):\n"
                "  with the archive %.1f ms, %d gaps of 16 ms or more (%d entries in %.0f ms after Enter)\n"
                "  without          %.1f ms, %d gaps of 16 ms or more (%d entries in %.0f ms after Enter)\n",
                a.completingStallMs, a.completingOver16, kArchiveEntries - kArchived, a.downloadedMs,
                b.completingStallMs, b.completingOver16, kArchiveEntries, b.downloadedMs);
    std::printf("the same from Enter (the dialog closing and the rows made):\n"
                "  with the archive %.1f ms, %.0f ms after Enter, %d gaps of 16 ms or more\n"
                "  without          %.1f ms, %.0f ms after Enter, %d gaps of 16 ms or more\n",
                a.stallMs, a.stallAtMs, a.stallsOver16, b.stallMs, b.stallAtMs, b.stallsOver16);
    QFile file(archivePath);
    if (file.open(QIODevice::ReadOnly))
        std::printf("archive: %d lines after the downloads\n", int(file.readAll().count('\n')));
    return 0;
}

// ---- the parent: a settings folder of its own, a process per part ----

bool runPart(const QString &part)
{
    std::printf("== %s\n", qPrintable(part));
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--part"), part});
    if (!child.waitForFinished(5 * kBound) || child.exitCode() != 0) {
        std::printf("%s did not end well\n", qPrintable(part));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc > 2 && qstrcmp(argv[1], "--part") == 0;
    std::unique_ptr<QTemporaryDir> home;
    if (!child) {
        home = std::make_unique<QTemporaryDir>();
        // Set before any settings are read, and handed down to the parts.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(home->path() + QLatin1Char('/') + QLatin1String(name)));
        // The engine plugin that reads the test site's paged list, for us and yt-dlp alike.
        qputenv("PYTHONPATH", QUILLOW_SOURCE_DIR "/tests/support/engine_plugins");
    }
    ApplicationContext context(argc, argv, QStringLiteral("Quillow Video Downloader"), QStringLiteral("bench"));
    if (child) {
        const QString part = QString::fromLatin1(argv[2]);
        const int code = part == QLatin1String("feed")      ? feed()
                         : part == QLatin1String("paged")   ? paged()
                         : part == QLatin1String("archive") ? archive()
                         : part == QLatin1String("channel") ? channel()
                         : part == QLatin1String("redirect") ? redirect()
                                                            : rows();
        std::fflush(stdout);
        // Workers may still be held inside the engine; the program's own way out.
        exitNow(code);
    }
    setSetting(QStringLiteral("lists/requestSleep"), 0);
    QStringList parts = QCoreApplication::arguments().mid(1);
    if (parts.isEmpty())
        parts = QStringList{QStringLiteral("feed"), QStringLiteral("paged"), QStringLiteral("channel"),
                            QStringLiteral("redirect"), QStringLiteral("rows"), QStringLiteral("archive")};
    QElapsedTimer all;
    all.start();
    for (const QString &part : parts) {
        if (!runPart(part))
            return 1;
    }
    std::printf("all parts in %.0f s\n", all.nsecsElapsed() / 1e9);
    return 0;
}
