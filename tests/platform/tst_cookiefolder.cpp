// The folders of private cookie copies: a start removes those of copies that
// have ended (killed, say) and leaves those of copies still running, told
// apart by the kernel lock each running copy holds, never by age.
#include "platform/cookiefolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kSecret = "member\tquillow-test-session-5f2c";

// The permissions are set after the folder is made, because mkpath leaves them to the process's
// umask. Only the last folder of the path gets them.
bool makeFolder(const QString &path, QFile::Permissions permissions)
{
    return QDir().mkpath(path) && QFile::setPermissions(path, permissions);
}

// Creates or empties the file and reports a short write as a failure. The lock file is made with
// it too, since there the file only has to exist.
bool writeCopy(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(kSecret) == kSecret.size();
}

// The id of a process that has certainly ended.
qint64 endedPid()
{
    QProcess p;
    // No shell stands in between, so $$ is expanded by the started sh itself and gives that
    // process's own id.
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    // A finished wait means the process has been collected and its id given up. 0 stands for
    // failure, and the test refuses a folder of that name.
    if (!p.waitForFinished(10000))
        return 0;
    return p.readAllStandardOutput().trimmed().toLongLong();
}
} // namespace

class TestCookieFolder : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString runtime;
    // Numbers the base folders, so that each row sweeps a folder of its own and the number removed
    // counts nothing left by another row.
    int cases = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        runtime = root.filePath(QStringLiteral("runtime"));
        QVERIFY(makeFolder(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString temp = root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        // On Unix, Qt's temporary folder follows TMPDIR, so the tests never sweep the real one.
        qputenv("TMPDIR", QFile::encodeName(temp));
    }

    void sweepTellsEndedFromRunning_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("holder"); // "flock": another process holds the lock file
        QTest::addColumn<bool>("withLockFile");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("removed");
        const QString ended = QString::number(endedPid());
        // The parent is a running process other than this one. Process 1 has no parent to name, so
        // its own id is used there.
        const QString running = QString::number(QCoreApplication::applicationPid() == 1 ? 1 : getppid());
        QTest::newRow("killed: its lock file, held by nobody") << ended << QString() << true << true << true;
        // The lock decides before the process id: a lock file nobody holds means the copy has
        // ended, even if a process with that id runs.
        QTest::newRow("killed, though its id is taken again") << running << QString() << true << true << true;
        QTest::newRow("running: its lock held by another process") << ended << "flock" << true << true << false;
        // Without a lock file only the id in the name is left to go by. This row and the next
        // differ in nothing else.
        QTest::newRow("being made: no lock yet, its maker runs") << running << QString() << false << true << false;
        QTest::newRow("made half-way, its maker ended") << ended << QString() << false << true << true;
        QTest::newRow("an older version's random name") << QStringLiteral("a1b2c3x9") << QString() << false << true
                                                        << true;
        // Its id has ended and its lock is free, so the permissions for group and others are the
        // one thing that keeps it.
        QTest::newRow("not private: left alone") << ended << QString() << true << false << false;
    }

    void sweepTellsEndedFromRunning()
    {
        QFETCH(QString, name);
        QFETCH(QString, holder);
        QFETCH(bool, withLockFile);
        QFETCH(bool, isPrivate);
        QFETCH(bool, removed);
        QVERIFY(name != QLatin1String("0"));
        const QString base = root.filePath(QStringLiteral("sweep-%1").arg(++cases));
        QVERIFY(QDir().mkpath(base));
        const QString folder = base + QLatin1Char('/') + QLatin1String(CookieFolder::kPrefix) + name;
        QVERIFY(makeFolder(folder, isPrivate ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                             : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther));
        QVERIFY(writeCopy(folder + QStringLiteral("/tmpa1b2.txt")));
        // A folder within the folder, so that the removal has to go down into it.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/firefox-x1")));
        QVERIFY(writeCopy(folder + QStringLiteral("/firefox-x1/cookies.sqlite")));
        const QString lockFile = folder + QLatin1Char('/') + QLatin1String(CookieFolder::kLockName);
        if (withLockFile)
            QVERIFY(writeCopy(lockFile));
        QProcess flock;
        if (holder == QLatin1String("flock")) {
            // With -o the lock is not passed on to sleep, so the flock process alone holds it.
            // Killing flock then frees the lock even while sleep runs on.
            flock.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-o"), lockFile, QStringLiteral("sleep"),
                                                  QStringLiteral("60")});
            if (!flock.waitForStarted(10000))
                QSKIP("flock (util-linux) cannot be started: it holds the lock as a running copy would");
            QTest::qWait(300); // it takes the lock before it runs sleep
        }
        // sweep returns how many folders it removed, and each base holds just one.
        QCOMPARE(CookieFolder::sweep(base), removed ? 1 : 0);
        QCOMPARE(QFileInfo::exists(folder), !removed);
        // Only the row with a holder gets here. Its folder was left a moment ago, and nothing but
        // the end of the holder has changed since.
        if (flock.state() != QProcess::NotRunning) {
            flock.kill();
            flock.waitForFinished(5000);
            // Once the holder has ended, the next start removes it.
            QCOMPARE(CookieFolder::sweep(base), 1);
            QVERIFY(!QFileInfo::exists(folder));
        }
    }

    void ownFolderIsPrivateAndGoesWithRemoveOwn()
    {
        // Left by an ended copy that had this process's id.
        const QString mine = runtime + QLatin1Char('/') + QLatin1String(CookieFolder::kPrefix)
                             + QString::number(QCoreApplication::applicationPid());
        // It has the very name open() will use, so open() has to clear out the old content and not
        // just take the folder over.
        QVERIFY(makeFolder(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(writeCopy(mine + QStringLiteral("/tmpold.txt")));
        // And by an older version, in the temporary folder.
        const QString older = QDir::tempPath() + QLatin1Char('/') + QLatin1String(CookieFolder::kPrefix)
                              + QStringLiteral("q8w7e6r5");
        QVERIFY(makeFolder(older, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(writeCopy(older + QStringLiteral("/tmpzz.txt")));

        QCOMPARE(CookieFolder::base(), runtime);
        const QString folder = CookieFolder::open();
        QCOMPARE(folder, mine);
        // A second call gives the same folder and does not fail on the lock this process already
        // holds.
        QCOMPARE(CookieFolder::open(), folder);
        // open() also clears the temporary folder, though the base in use is the runtime folder.
        QVERIFY(!QFileInfo::exists(older));
        // Shows that tmpold.txt is gone. Hidden files are listed too, so that nothing with a
        // leading dot is missed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QLatin1String(CookieFolder::kLockName)});
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        // Held: another start's sweep leaves it.
        QCOMPARE(CookieFolder::sweep(runtime), 0);
        // Gives removeOwn() a folder with a copy in it, not just the lock file.
        QVERIFY(writeCopy(folder + QStringLiteral("/tmpnew.txt")));
        CookieFolder::removeOwn();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QDir(runtime).entryList({QLatin1String(CookieFolder::kPrefix) + QLatin1Char('*')},
                                        QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    void withoutRuntimeFolderThePrivateTemporaryOne()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString where = CookieFolder::base();
        // Put back before the first check, because a failed check leaves the function at once and
        // later tests would run without the variable.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QVERIFY2(where.startsWith(QDir::tempPath() + QLatin1Char('/')), qPrintable(where));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(where).constData(), &info), 0);
        // Only the bits for group and others are tested; none of them may be set.
        QCOMPARE(int(info.st_mode & 077), 0);
    }
};

QTEST_GUILESS_MAIN(TestCookieFolder)
#include "tst_cookiefolder.moc"
