// An engine the update brought is the one the next start uses, with the real
// window and a real merged download; and an update that lands while a
// download runs leaves that download and the engine file under it alone.
#include "app/window.h"
#include "buildsettings.h"
#include "engine/enginefolder.h"
#include "engine/mediaengine.h"
#include "engine/update/updaterunner.h"
#include "support/mediaprobe.h"
#include "support/releasehost.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

namespace {
const int kLong = 120000; // a bound, never an expectation of speed

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The streams of the one MP4 in folder, or which MP4s are there instead.
QStringList mp4Streams(const QString &folder)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    return files.size() == 1 ? streamKinds(folder + QLatin1Char('/') + files.first())
                             : QStringList{QStringLiteral("MP4 files: ") + files.join(QStringLiteral(", "))};
}

QString pointer(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}
} // namespace

class TestUpdatedEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_site; }
    void init()
    {
        countRowsFromOne();
        m_site->reset();
    }
    void nextStartUsesTheUpdatedEngine();
    void updateDuringADownloadLeavesItAlone();

private:
    QString engineFolder() const { return EngineFolder::defaultPath(); }
    bool updateFrom(const QString &release, QString *said);

    QTemporaryDir m_home;
    ReleaseHost m_host;
    TestSite *m_site = nullptr;
};

bool TestUpdatedEngine::updateFrom(const QString &release, QString *said)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLOW_ENGINE_RELEASES"), m_host.recordUrl(release));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUILLOW_PROGRAM), {QStringLiteral("--update-engine")});
    const bool finished = program.waitForFinished(kLong);
    *said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    return finished && program.exitCode() == 0;
}

void TestUpdatedEngine::initTestCase()
{
    // Three releases, each a day newer than the one before ("first", "second"
    // and "third" in FIXTURE_RELEASES of support/releaseserver.py): the first
    // is the newest Debian engine as it is, the later ones report later versions.
    QString error;
    QVERIFY2(m_host.prepare(&error), qPrintable(error));
    QVERIFY2(m_host.start(&error), qPrintable(error));

    // This process is the user: its own folders, only the test key trusted,
    // the engine from the engine folder alone, deno on PATH.
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
    qputenv("QUILLOW_ENGINE_KEY", QFile::encodeName(m_host.keyFile()));
    qputenv("QUILLOW_DENO_RELEASES", m_host.denoUrl().toUtf8());
    qunsetenv("QUILLOW_ENGINE_PATH");
    const QString bin = m_home.path() + QStringLiteral("/bin");
    QVERIFY2(m_host.unpackDeno(bin, &error), qPrintable(error));
    qputenv("PATH", QFile::encodeName(bin) + ":" + qgetenv("PATH"));

    QString said;
    QVERIFY2(updateFrom(QStringLiteral("first"), &said), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("engine: yt-dlp 2026.12.06 is ready; it is used from the next start")), qPrintable(said));

    // This process starts after the update: the next start.
    MediaEngine::startInterpreter();
    m_site = new TestSite;
    QVERIFY2(m_site->isRunning(), qPrintable(m_site->errorText()));
}

void TestUpdatedEngine::nextStartUsesTheUpdatedEngine()
{
    // (tst_e2e_engineupdate checks the start line of such a start.)
    const MediaEngine::Loaded loaded = MediaEngine::loaded();
    QCOMPARE(loaded.version, QStringLiteral("2026.12.06"));
    QCOMPARE(loaded.folder, engineFolder() + QStringLiteral("/yt-dlp-2026.12.06/yt_dlp"));

    // A paste of the DASH page gives the dialog, and Download a merged MP4.
    const QString folder = m_home.path() + QStringLiteral("/saved-first");
    QDir().mkpath(folder);
    Window w;
    const int row = pasteAndDownload(w, m_site->url(QStringLiteral("/dash.html")), folder, {}, kLong);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
    QCOMPARE(mp4Streams(folder), QStringList({"audio", "video"}));
}

void TestUpdatedEngine::updateDuringADownloadLeavesItAlone()
{
    const QString inUse = engineFolder() + QStringLiteral("/yt-dlp-2026.12.06");
    const QByteArray inUseHash = fileHash(inUse);
    const QString folder = m_home.path() + QStringLiteral("/saved-during");
    QDir().mkpath(folder);
    // Slow enough that two updates land while it runs: some 200 kB at
    // 5 kB/s, where an update takes a few seconds.
    QVERIFY(m_site->throttle(5000, QStringLiteral("/dash/")));
    Window w;
    const int row = pasteAndDownload(w, m_site->url(QStringLiteral("/dash.html")), folder, {}, kLong);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(bytesIn(folder) > 0, kLong);

    // Two updates, as the program runs them after start: the second would
    // delete the engine this process runs on, were it not kept.
    for (const QString &release : {QStringLiteral("second"), QStringLiteral("third")}) {
        qputenv("QUILLOW_ENGINE_RELEASES", m_host.recordUrl(release).toUtf8());
        QFuture<EngineUpdater::Outcome> update = QtConcurrent::run([] { return UpdateRunner::runOnce(QStringLiteral(QUILLOW_PROGRAM)); });
        QTRY_VERIFY_WITH_TIMEOUT(update.isFinished(), kLong);
        const EngineUpdater::Outcome outcome = update.result();
        QVERIFY2(outcome.result == EngineUpdater::Result::Updated, qPrintable(outcome.lines.join(QLatin1Char('\n'))));
    }
    QVERIFY2(!rowCompleted(w, row), "the download ended before the updates: it should be slower");
    QCOMPARE(pointer(engineFolder() + QStringLiteral("/current")), QStringLiteral("yt-dlp-2026.12.08"));
    QCOMPARE(pointer(engineFolder() + QStringLiteral("/previous")), QStringLiteral("yt-dlp-2026.12.07"));
    QCOMPARE(fileHash(inUse), inUseHash);

    QVERIFY(m_site->throttle(0, QStringLiteral("/dash/")));
    QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
    QCOMPARE(mp4Streams(folder), QStringList({"audio", "video"}));
    // Still the engine it started with.
    QCOMPARE(MediaEngine::loaded().version, QStringLiteral("2026.12.06"));
}

QTEST_MAIN(TestUpdatedEngine)
#include "tst_e2e_updatedengine.moc"
