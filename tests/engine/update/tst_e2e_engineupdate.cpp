// The engine update against our own release host on 127.0.0.1, run the way
// users meet it: "quillow --update-engine", and the program's own check after
// start. Whatever is refused leaves the engine folder exactly as it was.
#include "support/releasehost.h"
#include "support/skips.h"
#include "support/tmpfsmount.h"
#include "buildsettings.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kRelease = QStringLiteral("2026.12.06");
// Looked up with QStringList::contains, which compares whole lines: any text added to the line
// fails the cases that expect it.
const QString kReady = QStringLiteral("engine: yt-dlp 2026.12.06 is ready; it is used from the next start");

// What one run of the program left behind, its output split into lines without the empty ones. An
// exit code of -1 stands for a run that did not end normally, by a timeout or a crash.
struct Run {
    int exitCode = -1;
    QStringList out;
    QStringList err;
    // Drops whatever else the program or its libraries print, so that cases can demand exactly one
    // line about the engine.
    QStringList engineLines(const QStringList &lines) const { return lines.filter(QRegularExpression(QStringLiteral("^engine: "))); }
};

// A user of their own: data, settings and runtime folders.
class Home {
public:
    // The engine folder is not made here: a case can start without one, or call
    // installOldEngine(). The runtime folder is closed to other users, as the XDG rules demand of
    // XDG_RUNTIME_DIR.
    Home()
    {
        QDir().mkpath(data());
        QDir().mkpath(m_dir.path() + QStringLiteral("/config"));
        QDir().mkpath(m_dir.path() + QStringLiteral("/nothing-on-path"));
        QDir().mkdir(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString path() const { return m_dir.path(); }
    QString data() const { return m_dir.path() + QStringLiteral("/data"); }
    QString runtime() const { return m_dir.path() + QStringLiteral("/runtime"); }
    // Has to agree with the place the program derives from XDG_DATA_HOME; otherwise the cases
    // would prepare and inspect a folder the program never looks at.
    QString engineFolder() const
    {
        return data() + QLatin1Char('/') + QLatin1String(BuildSettings::applicationId) + QStringLiteral("/engine");
    }
    // Follows the layout QSettings uses below XDG_CONFIG_HOME: a folder for the organisation, then
    // a file for the application.
    QString settingsFile() const { return m_dir.path() + QStringLiteral("/config/Quillow/quillow.conf"); }

    // Name and SHA-256 of every file in the engine folder but the lock.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        // Hidden files are listed too, so an unfinished ".download-" file left behind shows up as
        // an additional entry and makes two snapshots differ. A folder that does not exist gives
        // an empty map.
        const QFileInfoList entries = QDir(engineFolder()).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &entry : entries) {
            // The lock belongs to the act of updating and says nothing about whether the engine
            // was touched.
            if (entry.fileName() == QLatin1String("update.lock"))
                continue;
            QFile file(entry.filePath());
            file.open(QIODevice::ReadOnly);
            files.insert(entry.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
        return files;
    }

private:
    // Removed together with the Home, so every path handed out above is good only as long as the
    // object lives.
    QTemporaryDir m_dir;
};

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// Reads "current" or "previous", small files that hold the name of an engine file and a line
// break. A missing pointer gives an empty array, which equals none of the names the cases expect.
QByteArray pointerIn(const Home &home, const QString &name)
{
    QFile file(home.engineFolder() + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}
} // namespace

// Each case works in a Home of its own, so nothing on disk passes from one to the next. The
// release host is shared and its request counts run on through all cases: a case either compares a
// count with one taken before its run, or uses a release no other case asks for, such as "twice"
// or "daily", and can then expect an absolute number.
class TestEngineUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedFileLeavesTheEngine_data();
    void refusedFileLeavesTheEngine();
    void nothingToDo_data();
    void nothingToDo();
    void damagedCurrentIsFetchedAgain_data();
    void damagedCurrentIsFetchedAgain();
    void fullDiskLeavesTheEngine();
    void updateBringsTheEngineAndDeno();
    void automaticCheckAtMostOnceADay();
    void updateLock_data();
    void updateLock();
    void engineFolderIsPrivate();
    void endlessFileIsCutOff();
    void ownDenoIsKeptUpToDate();
    void failedDenoReplacementKeepsTheOldOne();
    void denoRefused_data();
    void denoRefused();

private:
    // `release`: the name of a release on the host, or a full address beginning with "http".
    QProcessEnvironment environment(const Home &home, const QString &release, bool runtimeOnPath) const;
    // `wrapper`: a command the program runs under (strace).
    Run update(const Home &home, const QString &release, bool runtimeOnPath = true,
               const QProcessEnvironment &extra = QProcessEnvironment(), const QStringList &wrapper = {}) const;
    // Makes the engine folder, so it has to come before a snapshot or a lock file in it.
    void installOldEngine(const Home &home) const;
    // Starts the program's window and collects its lines until `until`
    // shows on standard error (or, with `fromStdout`, standard output).
    // With `lingerMs`, it runs that much longer.
    QStringList startProgram(const QProcessEnvironment &env, const QString &until, bool fromStdout = false,
                             int lingerMs = 0);

    ReleaseHost m_host;
    // The paths below are set once in initTestCase() and only read by the cases.
    QString m_goodEngine;
    QString m_oldEngine;
    QString m_brokenEngine; // reports 2026.12.06 and fails its import
    QString m_runtimeBin;   // a folder with deno in it, for PATH
};

void TestEngineUpdate::initTestCase()
{
    // The releases each case names are made once for all the update's tests
    // (FIXTURE_RELEASES in support/releaseserver.py): "good" serves the newest
    // Debian engine as 2026.12.06; the others break one thing each.
    QString error;
    // When a check in initTestCase() fails, QtTest runs none of the cases, so they can rely on the
    // host and the engine files being there.
    QVERIFY2(m_host.prepare(&error), qPrintable(error));
    m_goodEngine = m_host.engineFile(QStringLiteral("good"));
    m_oldEngine = m_host.engineFile(QStringLiteral("old"));
    m_brokenEngine = m_host.engineFile(QStringLiteral("broken"));
    QVERIFY2(m_host.start(&error), qPrintable(error));

    // deno on PATH for the cases that are not about the runtime.
    m_runtimeBin = m_host.path() + QStringLiteral("/bin");
    QVERIFY2(m_host.unpackDeno(m_runtimeBin, &error), qPrintable(error));
}

QProcessEnvironment TestEngineUpdate::environment(const Home &home, const QString &release, bool runtimeOnPath) const
{
    // Starts from the caller's environment, so that things like library paths still reach the
    // program, then replaces each folder variable that would lead it to the files of the person
    // running the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value set in the caller's shell must not decide which engine the program loads.
    env.remove(QStringLiteral("QUILLOW_ENGINE_PATH"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.data());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.runtime());
    env.insert(QStringLiteral("QUILLOW_ENGINE_RELEASES"), release.startsWith(QLatin1String("http")) ? release : m_host.recordUrl(release));
    env.insert(QStringLiteral("QUILLOW_DENO_RELEASES"), m_host.denoUrl());
    env.insert(QStringLiteral("QUILLOW_ENGINE_KEY"), m_host.keyFile());
    // The program finds no runtime on an empty PATH; it needs nothing from it.
    env.insert(QStringLiteral("PATH"), runtimeOnPath ? m_runtimeBin + QStringLiteral(":/usr/bin:/bin")
                                                     : home.path() + QStringLiteral("/nothing-on-path"));
    return env;
}

// Runs the program with --update-engine and blocks until it ends. `extra` is applied after
// environment() has set its values, so it wins over them.
Run TestEngineUpdate::update(const Home &home, const QString &release, bool runtimeOnPath,
                             const QProcessEnvironment &extra, const QStringList &wrapper) const
{
    QProcessEnvironment env = environment(home, release, runtimeOnPath);
    for (const QString &key : extra.keys()) {
        // An empty value in `extra` means removal: QUILLOW_ENGINE_KEY with an empty string leaves
        // the program without the variable, not with an empty one.
        if (extra.value(key).isEmpty())
            env.remove(key);
        else
            env.insert(key, extra.value(key));
    }
    QProcess program;
    program.setProcessEnvironment(env);
    // Without a wrapper the first element is the program itself. With one it is the wrapper, such
    // as strace, and the program follows among its arguments.
    const QStringList command = wrapper + QStringList{QStringLiteral(QUILLOW_PROGRAM), QStringLiteral("--update-engine")};
    program.start(command.first(), command.mid(1));
    Run run;
    if (!program.waitForFinished(180000)) {
        // The exit code stays -1, which no case expects, so a run that hangs fails its case with
        // the text below among the messages. The second wait lets the killed process end before
        // the QProcess is destroyed.
        program.kill();
        program.waitForFinished(5000);
        run.err << QStringLiteral("(still running after three minutes)");
        return run;
    }
    // exitCode() means nothing after a crash, hence the -1.
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(program.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// Leaves the folder as an earlier update would: the engine under its versioned name, and "current"
// naming it. There is no "previous" yet. The pointer file is written out in full when `pointer`
// goes out of scope, before the caller starts the program.
void TestEngineUpdate::installOldEngine(const Home &home) const
{
    QDir().mkpath(home.engineFolder());
    QFile::copy(m_oldEngine, home.engineFolder() + QStringLiteral("/yt-dlp-2025.04.30"));
    QFile pointer(home.engineFolder() + QStringLiteral("/current"));
    pointer.open(QIODevice::WriteOnly);
    pointer.write("yt-dlp-2025.04.30\n");
}

void TestEngineUpdate::refusedFileLeavesTheEngine_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<bool>("trustTestKey");
    // A part of the message, not the whole: the text about the broken transfer, for one, stops
    // before the number of bytes, which can differ from run to run.
    QTest::addColumn<QString>("reason");
    QTest::newRow("a bad SHA-256") << "bad-sha" << true << "the SHA-256 of yt-dlp is not the one SHA2-256SUMS lists";
    QTest::newRow("a digest that disagrees with SHA2-256SUMS")
        << "digest-disagrees" << true << "the SHA-256 of yt-dlp is not the release record's digest";
    QTest::newRow("a bad signature") << "bad-signature" << true << "the signature does not match the signed file";
    // Kept apart from the row above: there the signature does not fit the file, here it comes from
    // a key that is not trusted. The two must give different reasons.
    QTest::newRow("a signature by another key") << "other-key" << true << "the signature is not made by the trusted key";
    QTest::newRow("without QUILLOW_ENGINE_KEY only yt-dlp's key is trusted")
        << "good" << false << "the signature is not made by the trusted key";
    QTest::newRow("an HTML page served as yt-dlp") << "html" << true << "127.0.0.1 sent an HTML page instead of yt-dlp";
    QTest::newRow("a truncated file") << "cut" << true << "the transfer of yt-dlp broke off after";
    QTest::newRow("a 404 for yt-dlp") << "missing-file" << true << "127.0.0.1 answered 404 Not Found for yt-dlp";
    // In this row and the next the file passes the checks on its transfer, digest and signature;
    // it is refused for what it does when tried out.
    QTest::newRow("a file whose import fails") << "import-fails" << true << "yt-dlp 2026.12.06 failed its check: it does not import";
    QTest::newRow("a file that reports another version")
        << "other-version" << true << "yt-dlp 2026.12.06 failed its check: it reports version 2026.12.07, not 2026.12.06";
}

void TestEngineUpdate::refusedFileLeavesTheEngine()
{
    QFETCH(QString, release);
    QFETCH(bool, trustTestKey);
    QFETCH(QString, reason);
    Home home;
    installOldEngine(home);
    // Taken after the old engine is in place, so the comparison at the end covers the engine file,
    // the pointer and anything new beside them.
    const QMap<QString, QByteArray> before = home.snapshot();

    QProcessEnvironment extra;
    // update() takes the empty value as a removal, so the program falls back on the key it trusts
    // by itself. The release "good" has no other defect, so the key alone is the reason for the
    // refusal.
    if (!trustTestKey)
        extra.insert(QStringLiteral("QUILLOW_ENGINE_KEY"), QString());
    const Run run = update(home, release, true, extra);
    const QString said = run.err.join(QLatin1Char('\n'));
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.engineLines(run.err);
    // Exactly one: a second line would mean that the failure is reported twice or that the update
    // went on after it. The line naming the loaded engine goes to standard output and does not
    // count here.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("engine: update failed: ")) && lines.first().contains(reason), qPrintable(said));
    QVERIFY2(lines.first().endsWith(QStringLiteral("; the engine in use stays")), qPrintable(said));
    // Covers the engine's success line and deno's alike, as both contain these words.
    QVERIFY(run.out.filter(QStringLiteral("is ready")).isEmpty());
    QCOMPARE(home.snapshot(), before); // nothing half-written left either
}

void TestEngineUpdate::nothingToDo_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("exitCode");
    // The beginning of the expected line. Several rows stop where the text starts to depend on the
    // machine or the moment, such as the time at which a rate limit ends.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("lockHeld"); // by another update
    // Port 1 on loopback: nothing listens there.
    QTest::newRow("the release host is unreachable")
        << "http://127.0.0.1:1/yt-dlp/release" << 1 << "engine: update failed: cannot reach 127.0.0.1: Connection refused" << false;
    QTest::newRow("a 403 rate limit") << "ratelimit" << 1 << "engine: update failed: 127.0.0.1 refuses more requests for now (rate limit reached until " << false;
    QTest::newRow("a 404 for the release record")
        << "no-such-release" << 1 << "engine: update failed: 127.0.0.1 answered 404 Not Found for release" << false;
    // Being held back is a normal outcome with status 0, and its line goes to standard output; the
    // failures go to standard error with status 1. The text stops at "Python 3." because the minor
    // version is that of the machine.
    QTest::newRow("the _update_spec file holds the version back")
        << "held-back" << 0 << "engine: yt-dlp 2026.12.06 is held back at 2025.08.11 for Python 3." << false;
    QTest::newRow("another update holds the lock")
        << "good" << 1 << "engine: update skipped: another update is running" << true;
}

void TestEngineUpdate::nothingToDo()
{
    QFETCH(QString, release);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    QFETCH(bool, lockHeld);
    Home home;
    installOldEngine(home);
    // Held by this process, which lives on: the lock is not stale.
    QLockFile otherUpdate(home.engineFolder() + QStringLiteral("/update.lock"));
    // The lock is released when `otherUpdate` is destroyed at the end of the case, so it is held
    // for the whole run below.
    if (lockHeld)
        QVERIFY(otherUpdate.tryLock(0));
    const QMap<QString, QByteArray> before = home.snapshot();
    // "good" is fetched by other cases too, so the counts before this run are the measure, not
    // zero.
    const int downloads = m_host.requests(QStringLiteral("/") + release + QStringLiteral("/yt-dlp"));
    const int records = m_host.requests(QStringLiteral("/") + release + QStringLiteral("/release"));

    const Run run = update(home, release);
    QCOMPARE(run.exitCode, exitCode);
    // One line says what happened; the start line of the engine in use aside.
    const QStringList report = run.engineLines(exitCode ? run.err : run.out)
                                   .filter(QRegularExpression(QStringLiteral("^(?!.* loaded from )")));
    // The held-back row reads standard output, where the start line of the old engine stands as
    // well. The pattern above rejects a line with " loaded from " anywhere in it, which leaves the
    // report alone.
    QCOMPARE(report.size(), 1);
    QVERIFY2(report.first().startsWith(line), qPrintable(report.first()));
    QCOMPARE(home.snapshot(), before);
    QCOMPARE(m_host.requests(QStringLiteral("/") + release + QStringLiteral("/yt-dlp")), downloads);
    // The lock is taken before the host is asked anything: with another update running, not even
    // the release record is requested.
    if (lockHeld)
        QCOMPARE(m_host.requests(QStringLiteral("/") + release + QStringLiteral("/release")), records);
}

void TestEngineUpdate::damagedCurrentIsFetchedAgain_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("the current engine file cut short") << "cut";
    QTest::newRow("the current engine fails its import") << "broken";
    // Needs no branch of its own in the case: the file is simply not written, and "current" names
    // something that is not there.
    QTest::newRow("the current engine file gone") << "gone";
}

void TestEngineUpdate::damagedCurrentIsFetchedAgain()
{
    // The latest release is the current engine's version; the current
    // engine no longer works, so the program runs on the previous one.
    QFETCH(QString, damage);
    Home home;
    installOldEngine(home);
    const QString engine = home.engineFolder() + QStringLiteral("/yt-dlp-2026.12.06");
    if (damage == QLatin1String("broken")) {
        QVERIFY(QFile::copy(m_brokenEngine, engine));
    } else if (damage == QLatin1String("cut")) {
        QFile good(m_goodEngine);
        QFile cut(engine);
        QVERIFY(good.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
        // Half the bytes are enough to spoil it: the engine is a zip archive, and a zip keeps its
        // directory at the end.
        cut.write(good.read(good.size() / 2));
    }
    // Overwrites the "current" that installOldEngine() wrote. Afterwards "current" names the
    // damaged 2026.12.06 and "previous" the working 2025.04.30.
    for (const char *pointer : {"previous", "current"}) {
        QFile file(home.engineFolder() + QLatin1Char('/') + QLatin1String(pointer));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pointer == QByteArray("current") ? "yt-dlp-2026.12.06\n" : "yt-dlp-2025.04.30\n");
    }
    // Hashed from the original, not from the copy in the engine folder, so a copy that went wrong
    // would be noticed as well.
    const QByteArray previousHash = fileHash(m_oldEngine);

    const Run run = update(home, QStringLiteral("good"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err.join(QLatin1Char('\n'))));
    QVERIFY2(run.out.contains(kReady), qPrintable(run.out.join(QLatin1Char('\n'))));
    // The version on record already equals the latest release, so comparing version numbers alone
    // would find nothing to do. The file has to be replaced under the same name.
    QCOMPARE(fileHash(engine), fileHash(m_goodEngine));
    // The one before it stays, to fall back on.
    QCOMPARE(pointerIn(home, QStringLiteral("current")), QByteArray("yt-dlp-2026.12.06"));
    // "previous" must name the engine that really ran. Had the damaged one moved there, as
    // "current" does in an ordinary update, there would be nothing left to fall back on.
    QCOMPARE(pointerIn(home, QStringLiteral("previous")), QByteArray("yt-dlp-2025.04.30"));
    QCOMPARE(fileHash(home.engineFolder() + QStringLiteral("/yt-dlp-2025.04.30")), previousHash);

    // The next start loads it from the engine folder, and it is current then.
    const Run again = update(home, QStringLiteral("good"));
    // The first run still worked on 2025.04.30. This one shows that the fetched file can be
    // loaded, and that a sound current engine is not fetched a second time.
    QVERIFY2(again.exitCode == 0, qPrintable(again.err.join(QLatin1Char('\n'))));
    QVERIFY2(!again.out.filter(QStringLiteral("engine: yt-dlp 2026.12.06 loaded from ") + engine + QStringLiteral(" (engine folder)")).isEmpty(),
             qPrintable(again.out.join(QLatin1Char('\n'))));
    QVERIFY2(again.out.contains(QStringLiteral("engine: yt-dlp 2026.12.06 is current (latest release: 2026.12.06)")),
             qPrintable(again.out.join(QLatin1Char('\n'))));
}

void TestEngineUpdate::fullDiskLeavesTheEngine()
{
    Home home;
    // A data folder with room for the engine folder's small files, not for a release.
    const TmpfsMount disk(home.data(), QStringLiteral("1m"));
    // Without root (or in a container that may not mount) there is no
    // small file system to fill: the case is skipped with the reason.
    if (!disk.mounted())
        QUILLOW_SKIP_WITHOUT("tmpfs", QStringLiteral("a small tmpfs cannot be mounted (it needs root): ") + disk.error());
    // Made after the mount: a folder created in the data folder before it would lie hidden beneath
    // the small file system.
    QDir().mkpath(home.engineFolder());
    QFile small(home.engineFolder() + QStringLiteral("/yt-dlp-2025.04.30"));
    QVERIFY(small.open(QIODevice::WriteOnly));
    // Takes 102,400 bytes of the 1 MiB, so the small files still fit and the space runs out on the
    // release itself.
    small.write(QByteArray(100 * 1024, 'x'));
    small.close();
    QFile pointer(home.engineFolder() + QStringLiteral("/current"));
    QVERIFY(pointer.open(QIODevice::WriteOnly));
    pointer.write("yt-dlp-2025.04.30\n");
    // QFile buffers what it writes. Without closing both files the snapshot could miss their
    // contents, and the comparison at the end would fail for no fault of the update.
    pointer.close();
    const QMap<QString, QByteArray> before = home.snapshot();

    const Run run = update(home, QStringLiteral("good"));
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.engineLines(run.err);
    QCOMPARE(lines.size(), 1);
    // Both parts are needed: what the program was doing, and the system's own reason for refusing
    // it.
    QVERIFY2(lines.first().startsWith(QStringLiteral("engine: update failed: cannot write"))
                 && lines.first().contains(QStringLiteral("No space left on device")),
             qPrintable(lines.first()));
    // Also shows that the part of the download that did fit was removed again.
    QCOMPARE(home.snapshot(), before);
}

void TestEngineUpdate::updateBringsTheEngineAndDeno()
{
    // No old engine is installed either, so the update has to make the engine folder itself.
    Home home;
    // No runtime anywhere: the update brings deno too.
    const Run first = update(home, QStringLiteral("twice"), false);
    QVERIFY2(first.exitCode == 0, qPrintable(first.err.join(QLatin1Char('\n'))));
    QVERIFY2(first.out.contains(kReady), qPrintable(first.out.join(QLatin1Char('\n'))));
    // The version is matched by its form, as this case does not settle which deno the host serves.
    QVERIFY2(!first.out.filter(QRegularExpression(QStringLiteral("^engine: deno \\d+\\.\\d+\\.\\d+ is ready in "))).isEmpty(),
             qPrintable(first.out.join(QLatin1Char('\n'))));
    QCOMPARE(fileHash(home.engineFolder() + QStringLiteral("/yt-dlp-2026.12.06")), fileHash(m_goodEngine));
    QCOMPARE(pointerIn(home, QStringLiteral("current")), QByteArray("yt-dlp-2026.12.06"));
    QProcess deno;
    // Running the installed file proves more than its presence: it is whole, and it may be
    // executed.
    deno.start(home.engineFolder() + QStringLiteral("/deno"), {QStringLiteral("--version")});
    QVERIFY(deno.waitForFinished(30000));
    QCOMPARE(deno.exitCode(), 0);
    QVERIFY(deno.readAllStandardOutput().startsWith("deno "));
    const QStringList leftovers = QDir(home.engineFolder()).entryList({QStringLiteral(".download-*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(' '))));

    // Asked again: already current, nothing downloaded.
    const QMap<QString, QByteArray> before = home.snapshot();
    const Run second = update(home, QStringLiteral("twice"), false);
    QVERIFY2(second.exitCode == 0, qPrintable(second.err.join(QLatin1Char('\n'))));
    QVERIFY2(second.out.contains(QStringLiteral("engine: yt-dlp 2026.12.06 is current (latest release: 2026.12.06)")),
             qPrintable(second.out.join(QLatin1Char('\n'))));
    // An absolute count, as no other case asks for "twice". It is still one after two updates.
    QCOMPARE(m_host.requests(QStringLiteral("/twice/yt-dlp")), 1);
    QCOMPARE(home.snapshot(), before);

    // The next start loads it from the engine folder, with deno from there.
    const QString engine = home.engineFolder() + QStringLiteral("/yt-dlp-2026.12.06");
    // The words waited for stand in the middle of the start line. The half second more lets the
    // rest of that line arrive, and would also catch a second one.
    const QStringList lines = startProgram(environment(home, QStringLiteral("twice"), false), QStringLiteral(" loaded from "), true, 500);
    const QStringList startLine = lines.filter(QStringLiteral(" loaded from "));
    QVERIFY2(startLine.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(startLine.first().startsWith(QStringLiteral("engine: yt-dlp 2026.12.06 loaded from ") + engine + QStringLiteral(" (engine folder)")),
             qPrintable(startLine.first()));
    // The folder and the closing bracket are escaped together, so dots and brackets in them match
    // only themselves.
    QVERIFY2(QRegularExpression(QStringLiteral("JavaScript runtime: deno \\d+\\.\\d+\\.\\d+ \\(") + QRegularExpression::escape(home.engineFolder() + QStringLiteral("/deno)")))
                 .match(startLine.first()).hasMatch(),
             qPrintable(startLine.first()));
}

// Starts the program without arguments, as a window that does not end by itself, and kills it once
// enough was seen. Standard error comes first in the result and standard output after it, so the
// order of lines across the two streams says nothing about time.
QStringList TestEngineUpdate::startProgram(const QProcessEnvironment &env, const QString &until, bool fromStdout,
                                           int lingerMs)
{
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUILLOW_PROGRAM), QStringList());
    // The line returned here contains none of the texts the callers look for, so their check fails
    // and prints it.
    if (!program.waitForStarted(10000))
        return {QStringLiteral("(did not start)")};
    QStringList lines;
    QByteArray out;
    QByteArray err;
    QDeadlineTimer deadline(120000);
    // Ends at the text, after two minutes, or when the program stops by itself. Running out of
    // time is not reported here; callers notice it by the missing line.
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        // Waits on standard output, the channel a QProcess reads by default. The short slices make
        // sure that standard error and the deadline are looked at even while that channel is
        // silent.
        program.waitForReadyRead(300);
        out += program.readAllStandardOutput();
        err += program.readAllStandardError();
        // Searches everything read so far, not the last piece, because the text can arrive split
        // over two reads.
        if ((fromStdout ? out : err).contains(until.toUtf8()))
            break;
    }
    // With the default of 0 it has expired at once and the loop below does not run.
    QDeadlineTimer linger(lingerMs);
    while (!linger.hasExpired() && program.state() == QProcess::Running) {
        // Never less than 1 ms, so that the last rounds still wait and do not spin.
        program.waitForReadyRead(int(qMax<qint64>(1, linger.remainingTime())));
        out += program.readAllStandardOutput();
        err += program.readAllStandardError();
    }
    // The program gets no chance to tidy up, so whatever a case later checks on disk must have
    // been written while it was running.
    program.kill();
    program.waitForFinished(10000);
    return QString::fromUtf8(err + out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestEngineUpdate::automaticCheckAtMostOnceADay()
{
    // The three starts share this Home, and with it the settings file in which the program notes
    // its last check.
    Home home;
    const QString record = QStringLiteral("/daily/release");
    // The release is held back, so this check ends without a download and the same engine is in
    // use in all three starts.
    const QStringList first = startProgram(environment(home, QStringLiteral("daily"), true), QStringLiteral("is held back at"));
    QVERIFY2(!first.filter(QStringLiteral("engine: yt-dlp 2026.12.06 is held back at 2025.08.11")).isEmpty(), qPrintable(first.join(QLatin1Char('\n'))));
    QCOMPARE(m_host.requests(record), 1);

    // The same day again: no request at all.
    const QStringList second = startProgram(environment(home, QStringLiteral("daily"), true), QStringLiteral("engine: update check skipped"));
    QVERIFY2(!second.filter(QStringLiteral("engine: update check skipped: the last was at ")).isEmpty(), qPrintable(second.join(QLatin1Char('\n'))));
    QCOMPARE(m_host.requests(record), 1);

    // Turned off in the settings: no check even when one is due.
    {
        // The inner block matters: QSettings writes its changes out when it is destroyed, which
        // has to happen before the third start reads the file.
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        // Shows that the first start noted its check, and that this is the very file the program
        // uses. Changing some other file would make the checks below meaningless.
        QVERIFY(settings.contains(QStringLiteral("engine/lastCheck")));
        // Without a last check a new one is due, so the setting alone can hold it back in the
        // third start.
        settings.remove(QStringLiteral("engine/lastCheck"));
        settings.setValue(QStringLiteral("engine/updates"), false);
    }
    const QStringList third = startProgram(environment(home, QStringLiteral("daily"), true), QStringLiteral(" loaded from "), true, 3000);
    QVERIFY2(!third.filter(QStringLiteral(" loaded from ")).isEmpty(), qPrintable(third.join(QLatin1Char('\n'))));
    QCOMPARE(m_host.requests(record), 1);
    // With updates off the program says nothing at all about them, not even the "skipped" line of
    // the second start.
    QVERIFY(third.filter(QStringLiteral("engine: update")).isEmpty());
    // The request would come only after the warm-up, later than the
    // program ran here; a check is noted before it asks, at once.
    QSettings after(home.settingsFile(), QSettings::IniFormat);
    QVERIFY2(!after.contains(QStringLiteral("engine/lastCheck")), "the check ran although updates are off");
}

void TestEngineUpdate::updateLock_data()
{
    QTest::addColumn<bool>("holderAlive");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");
    // The lock names this test's process: alive, and of the same program
    // name, as a new copy in a sandbox of its own is under the id of the
    // copy that died before it.
    QTest::newRow("a lock left by a dead update, naming a live process of that name")
        << false << 0 << "engine: yt-dlp 2026.12.06 is held back at 2025.08.11";
    // Two hours is far beyond the 30 seconds after which QLockFile may by default count a lock as
    // stale. Age alone must not free a lock that is still held.
    QTest::newRow("a lock held by a live update, written two hours ago")
        << true << 1 << "engine: update skipped: another update is running";
}

void TestEngineUpdate::updateLock()
{
    QFETCH(bool, holderAlive);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    Home home;
    installOldEngine(home);
    const QString lockFile = home.engineFolder() + QStringLiteral("/update.lock");
    QTemporaryDir elsewhere;
    // The lock is a real one in both rows, so the text in the file is what QLockFile writes. When
    // the holder is to be dead, it is taken in another folder and just its text is used.
    QLockFile held(holderAlive ? lockFile : elsewhere.filePath(QStringLiteral("update.lock")));
    QVERIFY(held.tryLock(0));
    if (holderAlive) {
        QFile file(lockFile);
        // ReadWrite, because WriteOnly would empty the file and with it the note of who holds the
        // lock. The file has to be open for its time to be set.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 60 * 60), QFileDevice::FileModificationTime));
    } else {
        // What a lock file of the dead update says, naming a live process.
        QFile::remove(lockFile);
        // The copy carries the text of the lock but is a different file from the one `held` keeps,
        // so nobody holds it. QFile::copy does not overwrite, hence the removal before it.
        QVERIFY(QFile::copy(elsewhere.filePath(QStringLiteral("update.lock")), lockFile));
    }
    const Run run = update(home, QStringLiteral("locks"));
    const QStringList said = run.engineLines(exitCode ? run.err : run.out);
    QVERIFY2(run.exitCode == exitCode, qPrintable((run.out + run.err).join(QLatin1Char('\n'))));
    QVERIFY2(!said.filter(line).isEmpty(), qPrintable((run.out + run.err).join(QLatin1Char('\n'))));
}

void TestEngineUpdate::engineFolderIsPrivate()
{
    // Made as the umask allows, by this or by an earlier version.
    Home home;
    installOldEngine(home);
    // Readable and enterable for everyone (0755), the state the update has to narrow on a folder
    // that already exists.
    QVERIFY(QFile::setPermissions(home.engineFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const Run run = update(home, QStringLiteral("private"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err.join(QLatin1Char('\n'))));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Made after the run, since a QFileInfo may keep what it read about a file earlier.
    const QFileInfo folder(home.engineFolder());
    // A missing folder would report no permissions and pass the next check, so its existence comes
    // first.
    QVERIFY(folder.isDir());
    // The owner's bits are masked out: what counts is that nothing is left for the group and for
    // others, write access included.
    QCOMPARE(folder.permissions() & others, QFileDevice::Permissions());
}

void TestEngineUpdate::endlessFileIsCutOff()
{
    // A broken mirror that sends the engine file without end: the update
    // refuses it, and takes in little more than the file's announced size.
    Home home;
    installOldEngine(home);
    const QMap<QString, QByteArray> before = home.snapshot();
    const Run run = update(home, QStringLiteral("endless"));
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.engineLines(run.err);
    QVERIFY2(lines.size() == 1 && lines.first().contains(QStringLiteral("yt-dlp is larger than the release record says")),
             qPrintable(run.err.join(QLatin1Char('\n'))));
    // Counted by the host as it sends, so it includes what was still on its way when the program
    // hung up. Above zero shows that the transfer did begin; the 64 MiB leave room for such
    // buffers and still tell a cut-off from an endless transfer.
    const qint64 sent = m_host.bytesSent(QStringLiteral("/endless/yt-dlp"));
    QVERIFY2(sent > 0 && sent < 64LL * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes went out").arg(sent)));
    QCOMPARE(home.snapshot(), before);
}

void TestEngineUpdate::ownDenoIsKeptUpToDate()
{
    // The engine folder holds an older deno than the one released: the
    // daily check replaces it, and once it is current fetches nothing.
    Home home;
    installOldEngine(home);
    const QString deno = home.engineFolder() + QStringLiteral("/deno");
    {
        QFile old(deno);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 2.3.0 is the oldest version the engine accepts: it works as a runtime, so it is replaced
        // for being behind the release and not for being unusable.
        old.write("#!/bin/sh\necho 'deno 2.3.0 (stable, release, x86_64-unknown-linux-gnu)'\n");
    }
    // Set after the block above has closed the file: Linux refuses to run a file that is still
    // open for writing.
    QVERIFY(QFile::setPermissions(deno, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QString error;
    const QString zip = QStringLiteral("/deno/") + QFileInfo(ReleaseHost::denoZip(&error)).fileName();
    // Other cases fetch the same archive, so the count before this run is the measure.
    const int zips = m_host.requests(zip);

    // A deno is on PATH as well in this run. That does not excuse the update from looking after
    // the one in the engine folder.
    const Run first = update(home, QStringLiteral("own-deno"));
    const QString said = (first.out + first.err).join(QLatin1Char('\n'));
    QVERIFY2(first.exitCode == 0, qPrintable(said));
    // Captures the new version for the checks below, as the case does not fix it. The end anchor
    // makes "in place of deno 2.3.0" the last words of the line.
    const QRegularExpression replaced(QStringLiteral("^engine: deno (\\d+\\.\\d+\\.\\d+) is ready in ")
                                      + QRegularExpression::escape(home.engineFolder())
                                      + QStringLiteral(" for the engine's JavaScript challenges, in place of deno 2\\.3\\.0$"));
    const QStringList lines = first.out.filter(replaced);
    QVERIFY2(lines.size() == 1, qPrintable(said));
    const QString version = replaced.match(lines.first()).captured(1);
    QProcess run;
    run.start(deno, {QStringLiteral("--version")});
    QVERIFY(run.waitForFinished(30000));
    // The space after the version keeps a longer number from passing: "2.9.6" would otherwise
    // match 2.9.60.
    QVERIFY2(run.readAllStandardOutput().startsWith("deno " + version.toLatin1() + ' '), "the engine folder's deno is not the new one");
    QCOMPARE(m_host.requests(zip), zips + 1);

    const Run second = update(home, QStringLiteral("own-deno"));
    QVERIFY2(second.exitCode == 0, qPrintable(second.err.join(QLatin1Char('\n'))));
    QVERIFY2(second.out.contains(QStringLiteral("engine: deno %1 in %2 is current").arg(version, home.engineFolder())),
             qPrintable(second.out.join(QLatin1Char('\n'))));
    // Still one more than at the start: the second update compared versions and left the archive
    // alone.
    QCOMPARE(m_host.requests(zip), zips + 1);
}

// The new deno cannot take the old one's place (the rename over it is
// refused, as by a folder that became read-only): the old one stays, whole,
// and nothing is left beside it.
void TestEngineUpdate::failedDenoReplacementKeepsTheOldOne()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QUILLOW_SKIP_WITHOUT("strace", "strace is not installed (scripts/test.sh installs it)");
    Home home;
    installOldEngine(home);
    const QString deno = home.engineFolder() + QStringLiteral("/deno");
    {
        QFile old(deno);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("#!/bin/sh\necho 'deno 2.3.0 (stable, release, x86_64-unknown-linux-gnu)'\n");
    }
    QVERIFY(QFile::setPermissions(deno, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Taken from the small script, which has to survive byte for byte.
    const QByteArray before = fileHash(deno);
    // Every rename fails. The engine is held back in this release, so the
    // one rename of the run is deno's (a path filter would miss it: strace
    // applies one to the first thread only).
    const QString renames = QStringLiteral("rename,renameat,renameat2");
    // With -f strace follows all threads and children. Its own trace goes to /dev/null, because by
    // default it would land on standard error among the lines this case reads. Each injected call
    // returns EACCES without being carried out.
    const QStringList refused{strace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=") + renames,
                              QStringLiteral("-e"), QStringLiteral("inject=") + renames + QStringLiteral(":error=EACCES")};

    const Run run = update(home, QStringLiteral("own-deno"), true, QProcessEnvironment(), refused);
    const QString said = (run.out + run.err).join(QLatin1Char('\n'));
    const QString stays = QStringLiteral("engine: deno 2.3.0 stays; a newer one could not be fetched: cannot put it in place at ")
                          + deno + QStringLiteral(": ");
    // The text looked for ends before the system's reason. What counts is that the old version,
    // the failed step and the path are named, in a single line.
    QVERIFY2(run.engineLines(run.err).filter(stays).size() == 1, qPrintable(said));
    QCOMPARE(fileHash(deno), before);
    // The download itself succeeded, so there was a complete file under a temporary name that had
    // to be removed after the refused rename.
    const QStringList leftovers = QDir(home.engineFolder()).entryList({QStringLiteral(".download-*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(' '))));
}

void TestEngineUpdate::denoRefused_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("denoFolder"); // a release of the host, or an address
    // 2 means that the engine's part went well but no runtime could be had; 1 means that the
    // engine's part failed, whatever became of deno.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("engineLine");
    QTest::addColumn<QString>("denoLine");
    const QString noRuntime = QStringLiteral("engine: no JavaScript runtime, and deno could not be fetched: ");
    // 2.2.9 is below 2.3 by its second part; the 9 after it does not help.
    QTest::newRow("a deno older than 2.3 is not installed")
        << "held-back" << "old-deno" << 2 << "engine: yt-dlp 2026.12.06 is held back at"
        << noRuntime + "deno 2.2.9 is older than 2.3, the oldest the engine's challenges run in; not installed";
    // 0.0.0.0 is this machine too: nothing leaves it, even before the fix.
    QTest::newRow("deno over http from a host that is not loopback")
        << "held-back" << "http://0.0.0.0:1/deno" << 2 << "engine: yt-dlp 2026.12.06 is held back at"
        << noRuntime + "deno comes over https only, not from http://0.0.0.0:1/deno";
    // Both parts fail here. The status is the engine's 1, not 2, and deno's failure still gets a
    // line of its own.
    QTest::newRow("the engine's failure gives the status, deno's its line")
        << "missing-file" << "old-deno" << 1 << "engine: update failed: 127.0.0.1 answered 404 Not Found for yt-dlp"
        << noRuntime + "deno 2.2.9 is older than 2.3";
}

void TestEngineUpdate::denoRefused()
{
    QFETCH(QString, release);
    QFETCH(QString, denoFolder);
    QFETCH(int, exitCode);
    QFETCH(QString, engineLine);
    QFETCH(QString, denoLine);
    Home home;
    installOldEngine(home);
    QProcessEnvironment extra;
    // Replaces the address of the sound deno that environment() has set.
    extra.insert(QStringLiteral("QUILLOW_DENO_RELEASES"),
                 denoFolder.startsWith(QLatin1String("http")) ? denoFolder : m_host.folderUrl(denoFolder));
    // Without a runtime on PATH, or the update would have no need to fetch deno and these refusals
    // would not come up.
    const Run run = update(home, release, false, extra);
    const QString said = (run.out + run.err).join(QLatin1Char('\n'));
    QVERIFY2(run.exitCode == exitCode, qPrintable(said));
    // Each on its own line: the engine's where its outcome puts it, deno's failure on standard error.
    QVERIFY2(!run.engineLines(exitCode == 1 ? run.err : run.out).filter(engineLine).isEmpty(), qPrintable(said));
    // The engine's own failure can stand on standard error too; these words single out the line
    // about deno.
    const QStringList deno = run.engineLines(run.err).filter(QStringLiteral("JavaScript runtime"));
    QVERIFY2(deno.size() == 1 && deno.first().startsWith(denoLine), qPrintable(said));
    // A refused deno must not stay where the next start would find it and take it for a usable
    // runtime.
    QVERIFY(!QFileInfo::exists(home.engineFolder() + QStringLiteral("/deno")));
    const QStringList leftovers = QDir(home.engineFolder()).entryList({QStringLiteral(".download-*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(' '))));
}

// This process needs no window system of its own: the program it tests runs as a separate process.
QTEST_GUILESS_MAIN(TestEngineUpdate)
#include "tst_e2e_engineupdate.moc"
