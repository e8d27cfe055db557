// A running copy keeps the engine it loaded while other copies update: the
// engine file it reads from is never deleted under it. Python's zip import
// opens the file again for every module it loads, and the engine loads its
// extractors when a site first needs them, long after the start.
#include "app/window.h"
#include "engine/enginefolder.h"
#include "engine/mediaengine.h"
#include "support/releasehost.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const int kLong = 120000; // a bound, never an expectation of speed
const QString kOldest = QStringLiteral("2025.04.30");

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

QString pointer(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}
} // namespace

class TestEngineInUse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_site; }
    void updatesLeaveTheEngineOfARunningCopy();

private:
    QString engineFolder() const { return EngineFolder::defaultPath(); }
    bool updateFrom(const QString &release, QString *said);

    QTemporaryDir m_home;
    ReleaseHost m_host;
    TestSite *m_site = nullptr;
};

bool TestEngineInUse::updateFrom(const QString &release, QString *said)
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

void TestEngineInUse::initTestCase()
{
    // The oldest (FIXTURE_ENGINES "old", 2025.04.30) is the engine this
    // process runs on; the releases "second" and "third" come after it.
    QString error;
    QVERIFY2(m_host.prepare(&error), qPrintable(error));
    const QString oldest = m_host.engineFile(QStringLiteral("old"));
    QVERIFY2(m_host.start(&error), qPrintable(error));

    // This process is the user's running window: its own folders, only the
    // test key trusted, the engine from the engine folder alone. A runtime
    // on PATH, so that the updates fetch no deno; the test site needs none.
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
    qputenv("QUILLOW_ENGINE_KEY", QFile::encodeName(m_host.keyFile()));
    qunsetenv("QUILLOW_ENGINE_PATH");
    const QString bin = m_home.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(bin));
    QFile deno(bin + QStringLiteral("/deno"));
    QVERIFY(deno.open(QIODevice::WriteOnly));
    deno.write("#!/bin/sh\necho 'deno 2.9.6 (stable, release, x86_64-unknown-linux-gnu)'\n");
    deno.close();
    QVERIFY(deno.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("PATH", QFile::encodeName(bin) + ":" + qgetenv("PATH"));

    QVERIFY(QDir().mkpath(engineFolder()));
    QVERIFY(QFile::copy(oldest, engineFolder() + QStringLiteral("/yt-dlp-") + kOldest));
    QFile current(engineFolder() + QStringLiteral("/current"));
    QVERIFY(current.open(QIODevice::WriteOnly));
    current.write("yt-dlp-" + kOldest.toLatin1() + '\n');
    current.close();

    // Started without the warm-up, as a window that has not met a site
    // yet: the engine's extractors are still to be loaded from the file.
    MediaEngine::startInterpreter();
    QCOMPARE(MediaEngine::loaded().version, kOldest);
    m_site = new TestSite;
    QVERIFY2(m_site->isRunning(), qPrintable(m_site->errorText()));
}

void TestEngineInUse::updatesLeaveTheEngineOfARunningCopy()
{
    const QString inUse = engineFolder() + QStringLiteral("/yt-dlp-") + kOldest;
    const QByteArray inUseHash = fileHash(inUse);
    // Each update runs on the engine current at its start, and keeps only
    // that one and the one before the new: the second would delete ours.
    for (const QString &release : {QStringLiteral("second"), QStringLiteral("third")}) {
        const QString version = release == QLatin1String("second") ? QStringLiteral("2026.12.07") : QStringLiteral("2026.12.08");
        QString said;
        QVERIFY2(updateFrom(release, &said), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("engine: yt-dlp %1 is ready").arg(version)), qPrintable(said));
    }
    QCOMPARE(pointer(engineFolder() + QStringLiteral("/current")), QStringLiteral("yt-dlp-2026.12.08"));
    QCOMPARE(pointer(engineFolder() + QStringLiteral("/previous")), QStringLiteral("yt-dlp-2026.12.07"));
    QVERIFY2(QFileInfo::exists(inUse), "the engine this copy runs on was deleted");
    QCOMPARE(fileHash(inUse), inUseHash);

    // The first site: the engine loads its extractors from the file now.
    const QString folder = m_home.path() + QStringLiteral("/saved");
    QDir().mkpath(folder);
    Window w;
    const int row = pasteAndDownload(w, m_site->url(QStringLiteral("/dash.html")), folder, {}, kLong);
    QVERIFY2(row, "the analysis failed");
    QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
    QCOMPARE(MediaEngine::loaded().version, kOldest);
}

QTEST_MAIN(TestEngineInUse)
#include "tst_e2e_engineinuse.moc"
