// Signing in, end to end through the real window, engine and ffmpeg against
// the members' area of our test site: cookies from a file made here and from
// real browsers that visited the sign-in page (and are left running), the
// failures that say why, the user's cookies file left exactly as it was, and
// the session cookie found nowhere on disk, on no command line and in no
// output once the program has ended, however it ended.
#include "app/signindialog.h"
#include "app/window.h"
#include "engine/failurereason.h"
#include "engine/mediaengine.h"
#include "platform/cookiefolder.h"
#include "platform/signinsetting.h"
#include "platform/usersettings.h"
#include "support/skips.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {
const int kLong = 120000; // a bound, never an expectation of speed
const QByteArray kSession = "quillow-test-session-5f2c"; // tests/site/testsite.py SESSION
const QString kSignInReason =
    QStringLiteral("The site refused access (403). If the video needs an account, choose your browser under "
                   "Sign in\u2026 in the menu.");
// The reason the row tells for a failure the engine side tagged so.
QString reasonFor(const char *tag)
{
    return FailureReason::textFor(QLatin1Char('<') + QLatin1String(tag) + QStringLiteral("> x"));
}

// Engines before this one keep the cookie header on a format's requests
// when they are redirected to another host.
const QString kSignInSince = QStringLiteral("2023.07.06");
const QString kTooOldReason = QStringLiteral("Signing in needs yt-dlp 2023.07.06 or newer");

bool engineSignsIn()
{
    return MediaEngine::loaded().version >= kSignInSince;
}

// Each cookie line has seven fields split by tabs: domain, subdomain flag, path, secure flag,
// expiry, name, value. The line cut short has five. The #HttpOnly_ line is a cookie too, although
// it starts like a comment. A reader has to get past all of these and still find the member
// cookie.
QByteArray cookiesFile(const QByteArray &session)
{
    return "# Netscape HTTP Cookie File\n"
           "# made by the test\n\n"
           "127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tmember\t" + session + "\n"
           "#HttpOnly_.other.example\tTRUE\t/\tTRUE\t4102444800\tsid\tabc\n"
           // As some exporters write them: a subdomain flag that disagrees
           // with the domain, and a line cut short.
           "127.0.0.1\tTRUE\t/\tFALSE\t4102444800\ttheme\tdark\n"
           "127.0.0.1\tFALSE\t/\tFALSE\tcut short\n";
}

// An unreadable or missing file gives an empty array, while a real digest has 32 bytes. Comparing
// before and after therefore also catches a file that was created or removed in between.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Stores the source where the program's own settings live, so it must not run before initTestCase
// has redirected the configuration folder. A default-constructed source puts the setting back to
// its starting state between cases.
void setSource(const SignInSetting &source)
{
    std::unique_ptr<QSettings> settings = openUserSettings();
    source.writeTo(*settings);
    settings->sync();
}

// Prefs that keep Firefox from calling anything but the test site.
const char *const kFirefoxPrefs =
    "user_pref(\"app.update.enabled\", false);\n"
    "user_pref(\"app.normandy.enabled\", false);\n"
    "user_pref(\"browser.safebrowsing.malware.enabled\", false);\n"
    "user_pref(\"browser.safebrowsing.phishing.enabled\", false);\n"
    "user_pref(\"browser.safebrowsing.downloads.enabled\", false);\n"
    "user_pref(\"browser.safebrowsing.provider.mozilla.updateURL\", \"\");\n"
    "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
    "user_pref(\"browser.region.network.url\", \"\");\n"
    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
    "user_pref(\"datareporting.healthreport.uploadEnabled\", false);\n"
    "user_pref(\"toolkit.telemetry.enabled\", false);\n"
    "user_pref(\"dom.push.connection.enabled\", false);\n"
    "user_pref(\"extensions.update.enabled\", false);\n"
    "user_pref(\"extensions.getAddons.cache.enabled\", false);\n"
    "user_pref(\"extensions.systemAddon.update.enabled\", false);\n"
    "user_pref(\"network.captive-portal-service.enabled\", false);\n"
    "user_pref(\"network.connectivity-service.enabled\", false);\n"
    "user_pref(\"network.dns.disablePrefetch\", true);\n"
    "user_pref(\"network.prefetch-next\", false);\n"
    "user_pref(\"services.settings.server\", \"http://127.0.0.1:9/\");\n";

// Runs a browser until it quits by itself; empty when it did, else why not.
QString runBrowser(const QString &program, const QStringList &arguments)
{
    QProcess browser;
    // Puts error output into the same stream, so that the tail read after a bad exit includes it.
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(program, arguments);
    // Callers search the result for "cannot be started" and skip the case on it, while other
    // non-empty results fail the case. The wording here and in those callers must stay the same.
    if (!browser.waitForStarted(20000))
        return program + QStringLiteral(" cannot be started: ") + browser.errorString();
    if (!browser.waitForFinished(120000)) {
        // The second wait lets the killed process be collected before the QProcess object is
        // destroyed.
        browser.kill();
        browser.waitForFinished(5000);
        return program + QStringLiteral(" did not quit within two minutes");
    }
    if (browser.exitStatus() != QProcess::NormalExit || browser.exitCode() != 0)
        return program + QStringLiteral(" ended with %1: ").arg(browser.exitCode())
               + QString::fromLocal8Bit(browser.readAll().right(600));
    return QString();
}

// The order of the names is the order of preference. The result is the full path of the first one
// found on PATH, or empty when none is installed.
QString firstProgram(const QStringList &names)
{
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// The folders of private copies, in the runtime folder and the temporary
// one: of every copy of the program, or of all but this test's own engine.
QStringList copyFolders(bool ownToo = true)
{
    const QString own = QLatin1String(CookieFolder::kPrefix) + QString::number(QCoreApplication::applicationPid());
    QStringList found;
    for (const QString &base : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath()}) {
        QDirIterator it(base, {QLatin1String(CookieFolder::kPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
        while (it.hasNext())
            if (QFileInfo(it.next()).fileName() != own || ownToo)
                found << it.filePath();
    }
    return found;
}

// Private copies of cookies that are still on disk, in every folder of ours.
QStringList privateCopies()
{
    QStringList found;
    for (const QString &folder : copyFolders()) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (QFileInfo(it.next()).fileName() != QLatin1String(CookieFolder::kLockName))
                found << it.filePath();
    }
    return found;
}

// Every file under `folder` whose bytes hold `secret`.
QStringList filesHolding(const QString &folder, const QByteArray &secret)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret))
            found << it.filePath();
    }
    return found;
}

// The processes whose command line holds `secret`.
// The parent of a process, from /proc/PID/stat (its name, in brackets, may
// hold spaces and brackets itself, so the fields are counted from the last
// one); 0 when the process is gone.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

bool descendsFromThisTest(qint64 pid)
{
    const qint64 self = QCoreApplication::applicationPid();
    for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parentOf(pid)) {
        if (pid == self)
            return true;
    }
    return false;
}

// The command lines of this test's own processes (the engine's helpers are
// its children) that hold the secret. Other tests run beside it, one of them
// this test on another engine, whose probe holds the same secret.
QStringList commandLinesHolding(const QByteArray &secret)
{
    QStringList found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 id = pid.toLongLong(&numeric);
        if (!numeric || !descendsFromThisTest(id))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray line = cmdline.readAll();
            if (line.contains(secret))
                found << QString::fromLocal8Bit(QByteArray(line).replace('\0', ' ').left(200));
        }
    }
    return found;
}

// What this process writes to its standard output and error while it
// lives: the engine's trace lines and warnings.
class CapturedOutput {
public:
    explicit CapturedOutput(const QString &file) : m_file(file)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_out = ::dup(1);
        m_err = ::dup(2);
        FILE *into = std::fopen(QFile::encodeName(file).constData(), "w");
        if (into) {
            ::dup2(fileno(into), 1);
            ::dup2(fileno(into), 2);
            std::fclose(into);
        }
    }
    ~CapturedOutput() { restore(); }
    QByteArray restore()
    {
        if (m_out >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(m_out, 1);
            ::dup2(m_err, 2);
            ::close(m_out);
            ::close(m_err);
            m_out = m_err = -1;
        }
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString m_file;
    int m_out = -1;
    int m_err = -1;
};

// One run of the program as main() starts it (keptjobs_program), with the
// test's settings, runtime and temporary folders and `home` as its home.
// Everything it waits for is bounded in time.
class ProgramRun {
public:
    ProgramRun(const QString &home, const QString &folder, const QStringList &addresses)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QUILLOW_KEPTJOBS_PROGRAM), QStringList{folder} + addresses);
        m_process.waitForStarted(10000);
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // Waits for a line of output for which `wanted` holds.
    bool waitForLine(const std::function<bool(const QByteArray &)> &wanted, int ms = kLong)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(50);
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine();
                output += line;
                if (wanted(line))
                    return true;
            }
        }
        return false;
    }
    // The engine is loaded: the start's removal of ended copies' folders is done.
    bool waitForEngine()
    {
        return waitForLine([](const QByteArray &line) { return line.startsWith("engine: yt-dlp"); });
    }
    // A row reaches one of the looks.
    bool waitForRow(const QList<QByteArray> &looks)
    {
        return waitForLine([&](const QByteArray &line) {
            const QList<QByteArray> words = line.split(' ');
            return words.value(0) == "row" && looks.contains(words.value(2));
        });
    }
    bool quit()
    {
        m_process.write("quit\n");
        const bool ended = m_process.waitForFinished(kLong);
        output += m_process.readAll();
        return ended && m_process.exitStatus() == QProcess::NormalExit;
    }
    void killHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
        output += m_process.readAll();
    }
    qint64 pid() const { return m_process.processId(); }

    QByteArray output;

private:
    QProcess m_process;
};
} // namespace

class TestSignInEndToEnd : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    QTemporaryDir root;
    QString home;    // the home of the program's own runs
    QString sources; // where the browsers' profiles and the cookies files are: outside that home

    // Pastes the members' page and waits for its download to complete.
    void downloadsTheMembersPage(const QString &what)
    {
        if (!engineSignsIn()) {
            analysisFailsWith(QString(), kTooOldReason);
            return;
        }
        Window w;
        const QString folder = root.filePath(QStringLiteral("from-") + what);
        QDir().mkpath(folder);
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/members/clip.html")), folder, {}, kLong);
        QVERIFY2(row > 0, qPrintable(w.lable7List.value(w.rowFormat - 1)->toolTip()));
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row) || rowFailed(w, row), kLong);
        QVERIFY2(rowCompleted(w, row), qPrintable(w.lable7List[row - 1]->toolTip()));
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // Whole: the size the site serves to members.
        QCOMPARE(QFileInfo(folder + QLatin1Char('/') + files.first()).size(), membersClipSize());
        waitForWorkers(w);
        QVERIFY2(privateCopies().isEmpty(), qPrintable(privateCopies().join(QLatin1Char(' '))));
    }

    // Asks the site itself, so the expected size follows the clip if that is ever replaced. A
    // reply that is not a number becomes 0.
    qint64 membersClipSize()
    {
        return site->control(QStringLiteral("size"), QUrlQuery(QStringLiteral("path=/members/clip.mp4"))).toLongLong();
    }

    // Pastes the members' page and expects the analysis to fail with
    // `reason`, or with a reason that begins with `start`.
    void analysisFailsWith(const QString &reason, const QString &start = QString())
    {
        Window w;
        QApplication::clipboard()->setText(site->url(QStringLiteral("/members/clip.html")));
        w.buttonclicked();
        const int row = w.rowFormat;
        QLabel *status = w.lable7List[row - 1];
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Analysis Failed."), kLong);
        QVERIFY(w.retryList[row - 1]->isVisibleTo(w.listWidget));
        if (start.isEmpty())
            QCOMPARE(status->toolTip(), reason);
        else
            QVERIFY2(status->toolTip().startsWith(start), qPrintable(status->toolTip()));
        QCOMPARE(status->accessibleDescription(), status->toolTip());
        waitForWorkers(w);
    }

    QString writeCookiesFile(const QString &name, const QByteArray &content)
    {
        const QString path = sources + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return QString();
        return path;
    }

    // A Firefox profile with the prefs that keep Firefox to loopback; empty
    // when it could not be made.
    QString firefoxProfile(const QString &name)
    {
        const QString profile = sources + QLatin1Char('/') + name;
        QDir().mkpath(profile);
        QFile prefs(profile + QStringLiteral("/user.js"));
        if (!prefs.open(QIODevice::WriteOnly) || prefs.write(kFirefoxPrefs) < 0)
            return QString();
        return profile;
    }

    QStringList firefoxArguments(const QString &profile) const
    {
        return {QStringLiteral("--headless"), QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile};
    }

    // The flags that keep Chromium to loopback on a closed network; cookies
    // encrypted with the basic key, as where no keyring runs.
    QStringList chromiumArguments(const QString &data) const
    {
        return {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                QStringLiteral("--disable-sync"), QStringLiteral("--password-store=basic"),
                QStringLiteral("--user-data-dir=") + data};
    }

    // A browser source signed in on the site, the browser closed since: the
    // setting, or empty with `skip` or `failure` set.
    QString signedInBrowser(const QString &browser, QString *skip, QString *failure)
    {
        const bool firefox = browser == QLatin1String("firefox");
        const QString program = firefox ? firstProgram({QStringLiteral("firefox-esr"), QStringLiteral("firefox")})
                                        : firstProgram({QStringLiteral("chromium"), QStringLiteral("chromium-browser")});
        if (program.isEmpty()) {
            *skip = skipWithout(browser, browser + QStringLiteral(" is not installed (scripts/test.sh installs it)"));
            return QString();
        }
        static int made = 0;
        const QString folder = sources + QStringLiteral("/%1-%2").arg(browser).arg(++made);
        QStringList arguments;
        if (firefox) {
            if (firefoxProfile(QDir(folder).dirName()).isEmpty()) {
                *failure = QStringLiteral("cannot write the profile's prefs");
                return QString();
            }
            arguments = firefoxArguments(folder) + QStringList{QStringLiteral("--screenshot"), folder + QStringLiteral(".png")};
        } else {
            arguments = chromiumArguments(folder) + QStringList{QStringLiteral("--screenshot=") + folder + QStringLiteral(".png")};
        }
        const QString why = runBrowser(program, arguments + QStringList{site->url(QStringLiteral("/signin.html"))});
        if (why.contains(QLatin1String("cannot be started")))
            *skip = skipWithout(browser, why);
        else
            *failure = why;
        if (!why.isEmpty())
            return QString();
        return firefox ? QStringLiteral("firefox:") + folder : QStringLiteral("chromium+basictext:") + folder + QStringLiteral("/Default");
    }

    // Polls Check's count until it finds cookies, for at most `ms`; the
    // settings' stamp is taken again each time, as a new Check does.
    int cookiesFound(const SignInSetting &source, int ms, QString *error)
    {
        int cookies = 0, sites = 0;
        QDeadlineTimer deadline(ms);
        do {
            QVariantMap settings;
            source.addTo(settings, home);
            if (MediaEngine::countCookies(settings, &cookies, &sites, error) && cookies > 0)
                return cookies;
            QTest::qWait(500);
        } while (!deadline.hasExpired());
        return cookies;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        // The user's settings of this test, not of whoever runs it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        // Temporary files of this test alone, so that the private copies it
        // looks for are never another test's running beside it. Set before
        // the engine starts, which takes the folder once.
        const QString temp = root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        qputenv("TMPDIR", QFile::encodeName(temp));
        // And a runtime folder of its own, as the session gives each user.
        const QString runtime = root.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        home = root.filePath(QStringLiteral("home"));
        sources = root.filePath(QStringLiteral("sources"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(sources));
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }

    void cleanupTestCase()
    {
        setSource({});
        // Also runs when initTestCase failed early; site is then still null and deleting it does
        // nothing.
        delete site;
    }

    void init()
    {
        countRowsFromOne(); // every case has a fresh window
        setSource({});
    }

    void withoutCookiesTheMembersPageAsksToSignIn() { analysisFailsWith(kSignInReason); }

    void aCookiesFileWorksAndStaysUnchanged()
    {
        const QString file = root.filePath(QStringLiteral("cookies.txt"));
        {
            // The inner scope closes the file, so its content is on disk before the digest and
            // time are taken.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(cookiesFile(kSession));
        }
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = digest(file);
        const QDateTime changed = QFileInfo(file).lastModified();
        setSource({QString(), file});
        downloadsTheMembersPage(QStringLiteral("file"));
        QCOMPARE(digest(file), before); // byte for byte
        // Catches a rewrite with identical bytes, which the digest cannot show.
        QCOMPARE(QFileInfo(file).lastModified(), changed);
        // The settings hold where the cookies are, never what they are.
        QFile conf(root.filePath(QStringLiteral("config/Quillow/quillow.conf")));
        // Opening it also proves that the settings went to the test's own folder; otherwise the
        // search below would have nothing to look through.
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(!conf.readAll().contains(kSession));
    }

    void aWrongSessionIsRefusedAsWithout()
    {
        const QString file = root.filePath(QStringLiteral("stale.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cookiesFile("an-old-session"));
        f.close();
        setSource({QString(), file});
        if (!engineSignsIn())
            analysisFailsWith(QString(), kTooOldReason);
        else
            analysisFailsWith(kSignInReason);
    }

    void realFirefoxSignsIn()
    {
        QString skip, failure;
        const QString setting = signedInBrowser(QStringLiteral("firefox"), &skip, &failure);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(!setting.isEmpty(), qPrintable(failure));
        setSource({setting, QString()});
        downloadsTheMembersPage(QStringLiteral("firefox"));
    }

    void realChromiumSignsIn()
    {
        QString skip, failure;
        const QString setting = signedInBrowser(QStringLiteral("chromium"), &skip, &failure);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(!setting.isEmpty(), qPrintable(failure));
        setSource({setting, QString()});
        // Chromium 130 and later put a hash of the site before each value;
        // engines older than that cannot decrypt them, and say so.
        // (A source that cannot be read says so before an old engine is refused.)
        if (MediaEngine::loaded().version < QLatin1String("2024.10")) {
            analysisFailsWith(reasonFor("cookies:decrypt"));
            return;
        }
        downloadsTheMembersPage(QStringLiteral("chromium"));
    }

    // Firefox keeps what changed in cookies.sqlite-wal until it closes, and
    // people leave it open after they sign in.
    void firefoxLeftRunningAfterItSignsIn()
    {
        const QString firefox = firstProgram({QStringLiteral("firefox-esr"), QStringLiteral("firefox")});
        if (firefox.isEmpty())
            QUILLOW_SKIP_WITHOUT("firefox", "Firefox is not installed (scripts/test.sh installs firefox-esr)");
        if (!engineSignsIn())
            QSKIP("this engine is refused for signing in (signInIsRefusedOnOldEngines)");
        const QString profile = firefoxProfile(QStringLiteral("firefox-running"));
        QVERIFY(!profile.isEmpty());
        QProcess browser;
        browser.setProcessChannelMode(QProcess::MergedChannels);
        const int before = site->requestCount(QStringLiteral("/signin.html"));
        browser.start(firefox, firefoxArguments(profile) + QStringList{site->url(QStringLiteral("/signin.html"))});
        if (!browser.waitForStarted(20000))
            QUILLOW_SKIP_WITHOUT("firefox", QStringLiteral("Firefox cannot be started: ") + browser.errorString());
        QTRY_VERIFY_WITH_TIMEOUT(site->requestCount(QStringLiteral("/signin.html")) > before, kLong);
        const SignInSetting source{QStringLiteral("firefox:") + profile, QString()};
        // Firefox writes the new cookie within moments, into the log beside the database.
        QString error;
        const int found = cookiesFound(source, 30000, &error);
        QVERIFY2(browser.state() == QProcess::Running, browser.readAll().right(600).constData());
        QVERIFY2(QFileInfo(profile + QStringLiteral("/cookies.sqlite-wal")).size() > 0,
                 "Firefox no longer keeps its new cookies in cookies.sqlite-wal: this case shows nothing");
        QVERIFY2(found == 1, qPrintable(QStringLiteral("%1 found; %2").arg(found).arg(error)));
        setSource(source);
        downloadsTheMembersPage(QStringLiteral("firefox-running"));
        QVERIFY(browser.state() == QProcess::Running);
        browser.kill();
        browser.waitForFinished(10000);
    }

    // Chromium saves its cookies up to 30 s after they change: Check says
    // so while it runs, and the cookies serve once they are on disk.
    void chromiumLeftRunningAfterItSignsIn()
    {
        const QString chromium = firstProgram({QStringLiteral("chromium"), QStringLiteral("chromium-browser")});
        if (chromium.isEmpty())
            QUILLOW_SKIP_WITHOUT("chromium", "Chromium is not installed (scripts/test.sh installs it)");
        if (!engineSignsIn())
            QSKIP("this engine is refused for signing in (signInIsRefusedOnOldEngines)");
        // Where the dialog looks for Chromium's profiles.
        const QString data = root.filePath(QStringLiteral("config/chromium"));
        QProcess browser;
        browser.setProcessChannelMode(QProcess::MergedChannels);
        const int before = site->requestCount(QStringLiteral("/signin.html"));
        browser.start(chromium, chromiumArguments(data) + QStringList{site->url(QStringLiteral("/signin.html"))});
        if (!browser.waitForStarted(20000))
            QUILLOW_SKIP_WITHOUT("chromium", QStringLiteral("Chromium cannot be started: ") + browser.errorString());
        QTRY_VERIFY_WITH_TIMEOUT(site->requestCount(QStringLiteral("/signin.html")) > before, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data + QStringLiteral("/Default/Cookies")), kLong);

        SignInDialog dialog(nullptr, home);
        const int item = dialog.source->findData(QStringLiteral("chromium:") + QDir::cleanPath(data + QStringLiteral("/Default")),
                                                 Qt::UserRole + 1);
        QVERIFY2(item >= 0, "the dialog does not offer the running Chromium's profile");
        dialog.source->setCurrentIndex(item);
        dialog.keyring->setCurrentIndex(dialog.keyring->findData(QStringLiteral("BASICTEXT")));
        dialog.check->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.result->text().startsWith(QLatin1String("Found")), kLong);
        QCOMPARE(dialog.result->text(), QStringLiteral("Found 0 cookies from 0 sites. Chromium may still be saving a "
                                                       "new sign-in: try again in a minute."));

        const SignInSetting source = dialog.chosen();
        QString error;
        const int found = cookiesFound(source, 90000, &error);
        QVERIFY2(found == 1, qPrintable(QStringLiteral("%1 found; %2").arg(found).arg(error)));
        QVERIFY(browser.state() == QProcess::Running);
        setSource(source);
        if (MediaEngine::loaded().version >= QLatin1String("2024.10"))
            downloadsTheMembersPage(QStringLiteral("chromium-running"));
        browser.kill();
        browser.waitForFinished(10000);
    }

    void signInIsRefusedOnOldEngines()
    {
        if (engineSignsIn())
            QSKIP("this engine signs in; the refusal is for engines before 2023.07.06 (the @other variant)");
        const QString file = writeCookiesFile(QStringLiteral("old-engine.txt"), cookiesFile(kSession));
        QVERIFY(!file.isEmpty());
        setSource({QString(), file});
        analysisFailsWith(QString(), kTooOldReason);
        QVariantMap settings;
        SignInSetting{QString(), file}.addTo(settings, home);
        int cookies = 0, sites = 0;
        QString error;
        QVERIFY(!MediaEngine::countCookies(settings, &cookies, &sites, &error));
        QVERIFY2(error.contains(kTooOldReason) && error.contains(QLatin1String("--update-engine")), qPrintable(error));
        QVERIFY(privateCopies().isEmpty());
    }

    // Lines the engine's reader would refuse make it quote them whole,
    // value and all: they are left out first, by their number.
    void everyLineIsCheckedAsTheEngineReadsIt_data()
    {
        QTest::addColumn<QByteArray>("line");
        const QByteArray start = "127.0.0.1\tFALSE\t/\tFALSE\t";
        const QByteArray end = "\tbadline\tbad-line-secret-77";
        QTest::newRow("an expiry of 309 digits") << start + QByteArray(309, '9') + end;
        QTest::newRow("an expiry in superscript digits") << start + "\xc2\xb2" + end;
        QTest::newRow("an expiry in Arabic-Indic digits") << start + "\xd9\xa3\xd9\xa3" + end;
        QTest::newRow("an expiry with a fraction") << start + "4102444800.5" + end;
        QTest::newRow("six fields") << QByteArray("127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tbad-line-secret-77");
        QTest::newRow("a field too many") << start + "4102444800\textra" + end;
    }

    void everyLineIsCheckedAsTheEngineReadsIt()
    {
        QFETCH(QByteArray, line);
        const QByteArray secret = "bad-line-secret-77";
        const QString file = writeCookiesFile(QStringLiteral("lines.txt"),
                                              "# Netscape HTTP Cookie File\n\n"
                                              "127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tmember\t" + kSession + "\n"
                                              + line + "\n"
                                              "127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tmember\t" + kSession + "\n");
        QVERIFY(!file.isEmpty());
        QVariantMap settings{{QStringLiteral("outtmpl"), root.filePath(QStringLiteral("lines/%(title)s.%(ext)s"))}};
        SignInSetting{QString(), file}.addTo(settings, home);
        int cookies = 0, sites = 0;
        QString error;
        bool counted = false, extracted = false;
        EngineFailure failure;
        CapturedOutput output(root.filePath(QStringLiteral("lines-output.txt")));
        {
            counted = MediaEngine::countCookies(settings, &cookies, &sites, &error);
            MediaEngine engine(settings);
            MediaInfo info;
            extracted = engine.extract(site->url(QStringLiteral("/members/clip.html")), &info, &failure);
        }
        const QByteArray said = output.restore();
        QVERIFY2(!said.contains(secret), said.constData());
        if (!engineSignsIn())
            return; // refused before any line is read
        QVERIFY2(counted, qPrintable(error));
        // The same cookie twice is one cookie to the engine.
        QCOMPARE(cookies, 1);
        QCOMPARE(sites, 1);
        QVERIFY2(extracted, qPrintable(failure.message));
        QVERIFY2(said.contains("line 4 skipped"), said.constData());
    }

    // The copies the engine reads are removed however the program ends: a
    // close, a kill, and the start after a kill, which removes what the
    // killed copy left. The session is then nowhere on disk and in no output.
    void noSecretLeftBehind_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("a cookies file") << QStringLiteral("file");
        QTest::newRow("Firefox") << QStringLiteral("firefox");
        QTest::newRow("Chromium") << QStringLiteral("chromium");
    }

    void noSecretLeftBehind()
    {
        QFETCH(QString, source);
        SignInSetting setting;
        if (source == QLatin1String("file")) {
            setting.cookiesFile = writeCookiesFile(QStringLiteral("secret.txt"), cookiesFile(kSession));
            QVERIFY(!setting.cookiesFile.isEmpty());
        } else {
            QString skip, failure;
            setting.browser = signedInBrowser(source, &skip, &failure);
            if (!skip.isEmpty())
                QSKIP(qPrintable(skip));
            QVERIFY2(!setting.browser.isEmpty(), qPrintable(failure));
        }
        const bool signsIn = engineSignsIn() && (source != QLatin1String("chromium")
                                                 || MediaEngine::loaded().version >= QLatin1String("2024.10"));
        setSource(setting);
        const QString folder = home + QStringLiteral("/Videos-") + source;
        QVERIFY(QDir().mkpath(folder));
        const QString page = site->url(QStringLiteral("/members/clip.html"));
        QByteArray output;
        {
            // A download, then a close.
            ProgramRun run(home, folder, {page});
            QVERIFY2(run.waitForRow({"completed", "analysisfailed", "failed"}), run.output.constData());
            QVERIFY2(!signsIn || run.output.contains(" completed "), run.output.constData());
            QVERIFY(run.quit());
            output += run.output;
        }
        QVERIFY2(copyFolders(false).isEmpty(), qPrintable(copyFolders(false).join(QLatin1Char(' '))));
        QVERIFY(site->throttle(20000, QStringLiteral("/members/")));
        {
            // A kill during a signed-in download...
            ProgramRun run(home, folder, {page});
            QVERIFY2(run.waitForRow({"downloading", "analysisfailed"}), run.output.constData());
            run.killHard();
            output += run.output;
            if (signsIn)
                QVERIFY2(!privateCopies().isEmpty(), "the killed copy had no copy of the cookies on disk: this case shows nothing");
        }
        QVERIFY(site->throttle(0, QStringLiteral("/members/")));
        {
            // ...then a start, which removes what it left.
            ProgramRun run(home, folder, {});
            QVERIFY2(run.waitForEngine(), run.output.constData());
            QVERIFY(run.quit());
            output += run.output;
        }
        QVERIFY2(copyFolders(false).isEmpty(), qPrintable(copyFolders(false).join(QLatin1Char(' '))));
        for (const QString &where : {home, qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath()}) {
            const QStringList holding = filesHolding(where, kSession);
            QVERIFY2(holding.isEmpty(), qPrintable(holding.join(QLatin1Char(' '))));
        }
        QVERIFY2(!output.contains(kSession), output.constData());
    }

    // Signed in, streams go through the engine's own downloader: ffmpeg
    // would have the cookie on its command line, which every local user
    // can read.
    void signedInStreamsKeepCookiesOffCommandLines()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads /proc");
#endif
        if (!engineSignsIn())
            QSKIP("this engine is refused for signing in (signInIsRefusedOnOldEngines)");
        {
            // The scan sees a command line that holds the session.
            QProcess probe;
            probe.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 5"), QString::fromLatin1(kSession)});
            QVERIFY(probe.waitForStarted(5000));
            QTRY_VERIFY_WITH_TIMEOUT(!commandLinesHolding(kSession).isEmpty(), 5000);
            probe.kill();
            probe.waitForFinished(5000);
        }
        const QString file = writeCookiesFile(QStringLiteral("stream.txt"), cookiesFile(kSession));
        QVERIFY(!file.isEmpty());
        setSource({QString(), file});
        QVERIFY(site->throttle(60000, QStringLiteral("/members/hls/")));
        QStringList seen;
        QTimer scan;
        scan.setInterval(20);
        connect(&scan, &QTimer::timeout, [&] { seen += commandLinesHolding(kSession); });
        scan.start();
        Window w;
        const QString folder = root.filePath(QStringLiteral("stream"));
        QDir().mkpath(folder);
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/members/hls.html")), folder, {}, kLong);
        QVERIFY2(row > 0, qPrintable(w.lable7List.value(w.rowFormat - 1)->toolTip()));
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row) || rowFailed(w, row), kLong);
        scan.stop();
        QVERIFY(site->throttle(0, QStringLiteral("/members/hls/")));
        QVERIFY2(rowCompleted(w, row), qPrintable(w.lable7List[row - 1]->toolTip()));
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char('\n'))));
        QVERIFY(!QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
        waitForWorkers(w);
    }

    void cookieFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QByteArray>("fileContent"); // written unless null
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such browser")
            << QStringLiteral("nosuchbrowser") << QByteArray() << QString() << reasonFor("cookies:browser");
        QTest::newRow("a profile without a cookie database")
            << QStringLiteral("firefox:%1/empty-profile") << QByteArray() << QString() << reasonFor("cookies:browser");
        QTest::newRow("not the engine's form")
            << QStringLiteral(":Default") << QByteArray() << QString() << reasonFor("cookies:browser");
        QTest::newRow("a corrupt cookies file")
            << QString() << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage\tline\n", 22) << QStringLiteral("corrupt.txt")
            << reasonFor("cookies:damaged");
        QTest::newRow("a JSON cookies file")
            << QString() << QByteArray("[{\"name\": \"member\", \"value\": \"x\"}]") << QStringLiteral("cookies.json")
            << reasonFor("cookies:damaged");
        QTest::newRow("a file that does not exist")
            << QString() << QByteArray() << QStringLiteral("missing.txt") << reasonFor("cookies:filemissing");
    }

    void cookieFailuresSayWhy()
    {
        QFETCH(QString, browser);
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QDir().mkpath(root.filePath(QStringLiteral("empty-profile")));
        if (browser.contains(QLatin1String("%1")))
            browser = browser.arg(root.path());
        QString path;
        if (!file.isEmpty()) {
            path = root.filePath(file);
            QFile::remove(path);
            if (!fileContent.isNull()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(fileContent);
            }
        }
        const QByteArray before = path.isEmpty() ? QByteArray() : digest(path);
        setSource({browser, path});
        analysisFailsWith(reason);
        if (!path.isEmpty())
            QCOMPARE(digest(path), before);
    }
};

// The window and the clipboard need a full QApplication, which the guiless variant does not
// create.
QTEST_MAIN(TestSignInEndToEnd)
#include "tst_e2e_signin.moc"
