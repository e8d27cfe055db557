// A paste with a browser's cookies against a paste without them, both warm:
// the cookies are read once (decrypting a browser's database is slow) and
// taken from memory for every later paste. A real Firefox (else Chromium)
// signs in to our test site first, with a profile made here. Prints figures;
// asserts nothing.
#include "analysis/formatthread.h"
#include "engine/mediaengine.h"
#include "platform/signinsetting.h"
#include "platform/usersettings.h"
#include "support/testsite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
const int kRuns = 9;

// Milliseconds from start to the success report, or -1.
double analyseOnce(const QString &url)
{
    QElapsedTimer clock;
    QEventLoop loop;
    bool ok = false;
    auto *worker = new FormatThread(url, 1);
    // The worker reports from its own thread. Queued delivery to `loop` runs the lambda on this
    // thread, inside exec(), so `ok` needs no lock. With `loop` as context the connection ends
    // when this function returns, so a late report can't touch the dead locals.
    QObject::connect(worker, &FormatThread::formatThread_signal, &loop, [&](QVariantList) { ok = true; loop.quit(); },
                     Qt::QueuedConnection);
    // FormatThread::fail() sends {"error", row, message}, hence value(2). `ok` stays false and the
    // result is -1.
    QObject::connect(worker, &FormatThread::formatThread_exception, &loop, [&](QVariantList v) {
        std::fprintf(stderr, "analysis failed: %s\n", qPrintable(v.value(2).toString()));
        loop.quit();
    }, Qt::QueuedConnection);
    // The report ends the loop before the thread has finished, so the worker outlives this call
    // and can't live on the stack.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Without this bound an analysis that never reports would block the benchmark; after 60 s the
    // result is -1 as for a failure.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    clock.start();
    worker->start();
    loop.exec();
    return ok ? clock.nsecsElapsed() / 1e6 : -1;
}

// Sorts its own copy. With the 9 runs used here it takes index 4, the fifth smallest; an empty
// list gives -1.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// FormatThread reads the sign-in setting anew in each run, on its own thread, so this must be
// called before the worker starts, not while it runs.
void setSource(const SignInSetting &source)
{
    std::unique_ptr<QSettings> settings = openUserSettings();
    source.writeTo(*settings);
    settings->sync();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    // The browser's messages are collected in `p`, so they don't mix with the printed figures.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // True only for exit code 0 within the bounds. After a timeout the QProcess destructor kills
    // what still runs.
    return p.waitForStarted(20000) && p.waitForFinished(120000) && p.exitCode() == 0;
}

// Signs in with a real browser; returns the setting for it, or empty.
QString signInWithABrowser(const QString &dir, const QString &signInPage)
{
    const QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (!firefox.isEmpty()) {
        const QString profile = dir + QStringLiteral("/firefox");
        QDir().mkpath(profile);
        // Firefox reads user.js as it starts, so the file must be complete before the launch;
        // close() below flushes it.
        QFile prefs(profile + QStringLiteral("/user.js"));
        if (prefs.open(QIODevice::WriteOnly))
            prefs.write("user_pref(\"app.update.enabled\", false);\nuser_pref(\"toolkit.telemetry.enabled\", false);\n"
                        "user_pref(\"browser.safebrowsing.malware.enabled\", false);\n"
                        "user_pref(\"browser.safebrowsing.phishing.enabled\", false);\n"
                        "user_pref(\"services.settings.server\", \"http://127.0.0.1:9/\");\n");
        prefs.close();
        // Taking a screenshot makes the headless browser load the page, which signs it in, and
        // then exit, so run() can wait for it. The own profile and --no-remote keep it apart from
        // a Firefox already open.
        if (run(firefox, {QStringLiteral("--headless"), QStringLiteral("--no-remote"), QStringLiteral("--profile"),
                          profile, QStringLiteral("--screenshot"), dir + QStringLiteral("/f.png"), signInPage}))
            return QStringLiteral("firefox:") + profile;
    }
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // Reached when Firefox is absent or its run failed. --password-store=basic and the
    // "+basictext" in the returned setting belong together: the cookies are encrypted without the
    // desktop's keyring, and the reader has to be told so.
    if (!chromium.isEmpty()
        && run(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                          QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                          QStringLiteral("--disable-sync"), QStringLiteral("--password-store=basic"),
                          QStringLiteral("--user-data-dir=") + dir + QStringLiteral("/chromium"),
                          QStringLiteral("--screenshot=") + dir + QStringLiteral("/c.png"), signInPage}))
        return QStringLiteral("chromium+basictext:") + dir + QStringLiteral("/chromium/Default");
    return QString();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before the browsers start and before the first settings are opened, so that whatever
    // follows the XDG paths stays in the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    TestSite site;
    if (!site.isRunning()) {
        std::fprintf(stderr, "test site: %s\n", qPrintable(site.errorText()));
        return 1;
    }
    const QString browser = signInWithABrowser(dir.path(), site.url(QStringLiteral("/signin.html")));
    if (browser.isEmpty()) {
        std::fprintf(stderr, "no browser (firefox-esr or chromium) could sign in\n");
        return 1;
    }
    MediaEngine::startInterpreter();
    const QString page = site.url(QStringLiteral("/members/clip.html"));
    const QString open = site.url(QStringLiteral("/plain.html")); // the same clip, for everybody
    analyseOnce(open); // this process's cold run, not counted

    // Timed apart from the loop below, so the slow reading of the cookies doesn't enter the warm
    // median.
    setSource({browser, QString()});
    const double first = analyseOnce(page); // reads and decrypts the cookies
    QList<double> with, without;
    // The two kinds alternate, so a slow drift in the machine's load falls on both medians alike.
    // They share one settings file, so the source is written again before each run.
    for (int i = 0; i < kRuns; ++i) {
        setSource({browser, QString()});
        with << analyseOnce(page);
        setSource({});
        without << analyseOnce(open);
    }
    const double w = median(with), wo = median(without);
    // Prints the part before the first colon: "firefox:/tmp/x/firefox" gives "firefox", without
    // the profile's path.
    std::printf("cookies from:                            %s\n", qPrintable(browser.section(QLatin1Char(':'), 0, 0)));
    std::printf("first paste with cookies (read them):    %8.1f ms\n", first);
    std::printf("paste without cookies, median of %d:      %8.1f ms\n", kRuns, wo);
    std::printf("paste with cookies, warm, median of %d:   %8.1f ms   ratio %.2f (goal <= 1.10)\n", kRuns, w, w / wo);
    std::fflush(stdout);
    return 0;
}
