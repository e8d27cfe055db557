// Signing in, end to end through the real window, engine and ffmpeg against
// the members' area of our test site: cookies from a file made here and from
// real browsers that visited the sign-in page, the failures that say why, and
// the user's cookies file left exactly as it was.
#include "app/window.h"
#include "engine/failurereason.h"
#include "engine/mediaengine.h"
#include "platform/signinsetting.h"
#include "platform/usersettings.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include <QApplication>
#include <QClipboard>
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

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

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
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(program, arguments);
    if (!browser.waitForStarted(20000))
        return program + QStringLiteral(" cannot be started: ") + browser.errorString();
    if (!browser.waitForFinished(120000)) {
        browser.kill();
        browser.waitForFinished(5000);
        return program + QStringLiteral(" did not quit within two minutes");
    }
    if (browser.exitStatus() != QProcess::NormalExit || browser.exitCode() != 0)
        return program + QStringLiteral(" ended with %1: ").arg(browser.exitCode())
               + QString::fromLocal8Bit(browser.readAll().right(600));
    return QString();
}

QString firstProgram(const QStringList &names)
{
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// Private copies of cookies that are still on disk, in every folder of ours.
QStringList privateCopies()
{
    QStringList found;
    QDirIterator it(QDir::tempPath(), {QStringLiteral("quillow-cookies-*")}, QDir::Dirs);
    while (it.hasNext())
        for (const QString &file : QDir(it.next()).entryList(QDir::Files | QDir::Hidden))
            found << file;
    return found;
}
} // namespace

class TestSignInEndToEnd : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    QTemporaryDir root;

    // Pastes the members' page and waits for its download to complete.
    void downloadsTheMembersPage(const QString &what)
    {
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

    qint64 membersClipSize()
    {
        return site->control(QStringLiteral("size"), QUrlQuery(QStringLiteral("path=/members/clip.mp4"))).toLongLong();
    }

    // Pastes the members' page and expects the analysis to fail with `reason`.
    void analysisFailsWith(const QString &reason)
    {
        Window w;
        QApplication::clipboard()->setText(site->url(QStringLiteral("/members/clip.html")));
        w.buttonclicked();
        const int row = w.rowFormat;
        QLabel *status = w.lable7List[row - 1];
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Analysis Failed."), kLong);
        QVERIFY(w.retryList[row - 1]->isVisibleTo(w.listWidget));
        QCOMPARE(status->toolTip(), reason);
        QCOMPARE(status->accessibleDescription(), reason);
        waitForWorkers(w);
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
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }

    void cleanupTestCase()
    {
        setSource({});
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
        QCOMPARE(QFileInfo(file).lastModified(), changed);
        // The settings hold where the cookies are, never what they are.
        QFile conf(root.filePath(QStringLiteral("config/Quillow/quillow.conf")));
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
        analysisFailsWith(kSignInReason);
    }

    void realFirefoxSignsIn()
    {
        const QString firefox = firstProgram({QStringLiteral("firefox-esr"), QStringLiteral("firefox")});
        if (firefox.isEmpty())
            QSKIP("Firefox cannot be started: it is not installed (scripts/test.sh installs firefox-esr)");
        const QString profile = root.filePath(QStringLiteral("firefox-profile"));
        QDir().mkpath(profile);
        QFile prefs(profile + QStringLiteral("/user.js"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write(kFirefoxPrefs);
        prefs.close();
        const QString why = runBrowser(firefox, {QStringLiteral("--headless"), QStringLiteral("--no-remote"),
                                                 QStringLiteral("--profile"), profile, QStringLiteral("--screenshot"),
                                                 root.filePath(QStringLiteral("firefox.png")),
                                                 site->url(QStringLiteral("/signin.html"))});
        if (why.contains(QLatin1String("cannot be started")))
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(QFile::exists(profile + QStringLiteral("/cookies.sqlite")));
        setSource({QStringLiteral("firefox:") + profile, QString()});
        downloadsTheMembersPage(QStringLiteral("firefox"));
    }

    void realChromiumSignsIn()
    {
        const QString chromium = firstProgram({QStringLiteral("chromium"), QStringLiteral("chromium-browser")});
        if (chromium.isEmpty())
            QSKIP("Chromium cannot be started: it is not installed (scripts/test.sh installs chromium)");
        const QString data = root.filePath(QStringLiteral("chromium-data"));
        // The flags that keep it to loopback on a closed network; cookies
        // encrypted with the basic key, as where no keyring runs.
        const QString why = runBrowser(
            chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                       QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                       QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                       QStringLiteral("--disable-sync"), QStringLiteral("--password-store=basic"),
                       QStringLiteral("--user-data-dir=") + data,
                       QStringLiteral("--screenshot=") + root.filePath(QStringLiteral("chromium.png")),
                       site->url(QStringLiteral("/signin.html"))});
        if (why.contains(QLatin1String("cannot be started")))
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        setSource({QStringLiteral("chromium+basictext:") + data + QStringLiteral("/Default"), QString()});
        // Chromium 130 and later put a hash of the site before each value;
        // engines older than that cannot decrypt them, and say so.
        if (MediaEngine::loaded().version < QLatin1String("2024.10")) {
            analysisFailsWith(reasonFor("cookies:decrypt"));
            return;
        }
        downloadsTheMembersPage(QStringLiteral("chromium"));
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

QTEST_MAIN(TestSignInEndToEnd)
#include "tst_e2e_signin.moc"
