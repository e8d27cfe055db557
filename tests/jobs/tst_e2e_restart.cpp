// Kept jobs across real ends of the real program: a clean close, kill -9
// during downloads and during writing, and two copies at once. The program
// runs as a process of its own (keptjobs_program, which starts as main()
// does), with its own data, runtime and download folders, against the real
// engine and our test site.
#include "jobs/jobfile.h"
#include "support/mediaprobe.h"
#include "support/skips.h"
#include "support/testsite.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>

namespace {
const int kLong = 120000; // a bound, never an expectation of speed

struct RowLook {
    QString look;
    int bar = 0;
    QString worker;
    QString title;
    QString percent;
    QString speed; // empty until a report of this run arrives
};

// One run of the program. Everything it waits for is bounded in time.
class ProgramRun {
public:
    // `wrapper`: a command line that runs the program (its path and
    // arguments follow), as a sandbox or a tracer would.
    ProgramRun(const QString &dataHome, const QString &folder, const QStringList &addresses,
               const QString &runtime = QString(), const QStringList &wrapper = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        // A runtime folder of its own: no other running copy takes this start over.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.isEmpty() ? m_runtime.path() : runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        QStringList command = wrapper + QStringList{QStringLiteral(QUILLOW_KEPTJOBS_PROGRAM), folder} + addresses;
        m_process.start(command.takeFirst(), command);
        m_process.waitForStarted(10000);
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool waitFor(const std::function<bool()> &done, int ms = kLong)
    {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                return done();
            m_process.waitForReadyRead(50);
            take();
        }
        return true;
    }
    bool waitForLook(int row, const QString &look, int ms = kLong)
    {
        return waitFor([&] { return rows.value(row).look == look; }, ms);
    }
    // The row's download is over and its files complete.
    bool waitForCompleted(int row)
    {
        return waitFor([&] { return rows.value(row).look == QLatin1String("completed")
                                    && rows.value(row).worker == QLatin1String("ended"); });
    }
    void send(const QByteArray &command)
    {
        m_process.write(command + '\n');
        m_process.waitForBytesWritten(5000);
    }
    // The title bar's close button; true when the program then ended well.
    bool quit()
    {
        send("quit");
        const bool ended = m_process.waitForFinished(30000);
        take();
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void kill9()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000); // reaped: the kernel has let go of its locks
    }
    // Kills the program inside its wrapper (the last of the line of first
    // children) and waits for the wrapper to end.
    void kill9Inside()
    {
        QString pid = QString::number(m_process.processId());
        for (;;) {
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
            if (!children.open(QIODevice::ReadOnly))
                break;
            const QString first = QString::fromLatin1(children.readAll()).simplified().section(QLatin1Char(' '), 0, 0);
            if (first.isEmpty())
                break;
            pid = first;
        }
        ::kill(pid.toInt(), SIGKILL);
        m_process.waitForFinished(10000);
    }
    bool finished(int ms)
    {
        const bool ended = m_process.waitForFinished(ms);
        take();
        return ended;
    }
    QString failure() const
    {
        return QStringLiteral("rows: ") + m_log.join(QLatin1Char('\n')) + QStringLiteral("\nstderr: ")
               + QString::fromUtf8(m_errors)
               + (m_process.state() == QProcess::NotRunning
                      ? QStringLiteral("\nended: %1 %2").arg(m_process.exitCode()).arg(m_process.errorString())
                      : QString());
    }

    QMap<int, RowLook> rows;
    QString count;
    bool ready = false;
    QByteArray errors() { take(); return m_errors; }

private:
    void take()
    {
        m_errors += m_process.readAllStandardError();
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line == QLatin1String("ready"))
                ready = true;
            else if (line.startsWith(QLatin1String("count ")))
                count = line.mid(6);
            else if (line.startsWith(QLatin1String("row ")))
                takeRow(line);
        }
    }
    void takeRow(const QString &line)
    {
        m_log.append(line);
        if (m_log.size() > 40)
            m_log.removeFirst();
        const QStringList parts = line.split(QLatin1Char('|'));
        const QStringList words = parts.value(0).split(QLatin1Char(' '));
        RowLook look;
        look.look = words.value(2);
        look.bar = words.value(3).toInt();
        look.worker = words.value(4);
        look.title = parts.value(1);
        look.percent = parts.value(2);
        look.speed = parts.value(3);
        rows[words.value(1).toInt()] = look;
    }

    QTemporaryDir m_runtime;
    QProcess m_process;
    QByteArray m_errors;
    QStringList m_log;
};

QString jobFileIn(const QString &dataHome)
{
    return dataHome + QStringLiteral("/" QUILLOW_APP_ID "/jobs.json");
}

QList<KeptJob> keptIn(const QString &dataHome, QString *problem = nullptr)
{
    QFile file(jobFileIn(dataHome));
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return {};
    }
    const DecodedJobs decoded = decodeJobs(file.readAll());
    if (problem)
        *problem = decoded.unusable + decoded.skipped.join(QLatin1Char(' '));
    return decoded.jobs;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int linesWith(const QByteArray &text, const QByteArray &what)
{
    int n = 0;
    for (const QByteArray &line : text.split('\n'))
        n += line.contains(what);
    return n;
}

// The folder holds one complete MP4 whose name begins with `start` (engine
// versions differ in what they append to this page's title).
bool onlyFileIs(const QString &folder, const QString &start)
{
    const QStringList files = filesIn(folder);
    return files.size() == 1 && files.at(0).startsWith(start) && files.at(0).endsWith(QLatin1String(".mp4"));
}

// A paused job of the plain page in `folder`, as a run would keep it; it is
// never resumed, so its choice need only be sound.
KeptJob craftedJob(const QString &address, const QString &folder, const QString &title)
{
    KeptJob job;
    job.address = address;
    job.choice = {folder, QStringLiteral("1"), address, 10.0, QStringLiteral("1.00MB"), QStringLiteral("UnKnown"), 1,
                  false, QString(), QStringLiteral("0"), QString(), QStringLiteral("0"), QStringLiteral("0")};
    job.outputTemplate = folder + QStringLiteral("/2024-03-05-14-07-09_%(title)s.%(ext)s");
    job.title = title;
    job.bar = 40;
    job.percent = QStringLiteral("Completed: 40%");
    job.state = KeptJob::State::Paused;
    return job;
}

bool unshareWorks()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                                            QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// The name's time stamp, up to the first "_".
QString stampOf(const QString &outputTemplate)
{
    return QFileInfo(outputTemplate).fileName().section(QLatin1Char('_'), 0, 0);
}
} // namespace

class TestRestart : public QObject {
    Q_OBJECT
private:
    TestSite *site = nullptr;
    QTemporaryDir *root = nullptr;
    int folders = 0;

    QString newFolder()
    {
        const QString path = root->filePath(QString::number(++folders));
        QDir().mkpath(path);
        return path;
    }
    QString titled(const QString &title) const
    {
        return site->url(QStringLiteral("/titled.html?title=") + QString::fromLatin1(QUrl::toPercentEncoding(title)));
    }

    KeptJob pausedPlainJob;
    QString pausedPlainFolder;

    // A real record: the plain page paused partway, the program closed.
    bool makePausedPlainJob()
    {
        const QString data = newFolder();
        pausedPlainFolder = newFolder();
        site->throttle(20000, QStringLiteral("/plain.mp4"));
        ProgramRun run(data, pausedPlainFolder, {site->url(QStringLiteral("/plain.html"))});
        if (!run.waitFor([&] { return run.rows.value(1).bar > 0; }))
            return false;
        run.send("pause 1");
        if (!run.waitForLook(1, QStringLiteral("paused")) || !run.quit())
            return false;
        site->throttle(0, QStringLiteral("/plain.mp4"));
        const QList<KeptJob> kept = keptIn(data);
        if (kept.size() != 1)
            return false;
        pausedPlainJob = kept.at(0);
        return true;
    }

    // The job moved to `folder` (which need not exist).
    KeptJob plainJobIn(const QString &folder) const
    {
        KeptJob job = pausedPlainJob;
        job.choice[0] = folder;
        job.outputTemplate = folder + QLatin1Char('/') + stampOf(job.outputTemplate) + QStringLiteral("_%(title)s.%(ext)s");
        return job;
    }

private slots:
    void initTestCase()
    {
        root = new QTemporaryDir;
        QVERIFY(root->isValid());
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }
    void init() { QVERIFY(site->reset()); }
    void cleanupTestCase()
    {
        delete site;
        delete root;
    }

    // Closed with one row downloading and one paused; both come back paused
    // as they were shown, and resumed they complete the same names, byte for
    // byte what an uninterrupted download gives, with no partial file left.
    void cleanCloseKeepsDownloadingAndPausedRows()
    {
        const QString data = newFolder(), folder = newFolder();
        const QStringList pages{titled(QStringLiteral("Kept Running")), titled(QStringLiteral("Kept Paused"))};
        QVERIFY(site->throttle(4000, QStringLiteral("/dash/")));
        QList<KeptJob> kept;
        {
            ProgramRun first(data, folder, pages);
            QVERIFY2(first.waitFor([&] { return first.rows.value(1).bar > 0 && first.rows.value(2).bar > 0; }),
                     qPrintable(first.failure()));
            first.send("pause 2");
            QVERIFY2(first.waitForLook(2, QStringLiteral("paused")), qPrintable(first.failure()));
            QVERIFY(first.rows.value(1).look == QLatin1String("downloading"));
            QVERIFY2(first.quit(), qPrintable(first.failure()));
            kept = keptIn(data);
            QCOMPARE(kept.size(), 2);
            QCOMPARE(kept.at(0).state, KeptJob::State::Downloading);
            QCOMPARE(kept.at(1).state, KeptJob::State::Paused);
            // The paused row's last look is what was written.
            QCOMPARE(kept.at(1).title, first.rows.value(2).title);
            QCOMPARE(kept.at(1).percent, first.rows.value(2).percent);
            QVERIFY(kept.at(0).bar >= first.rows.value(1).bar);
        }
        QVERIFY(!filesIn(folder).filter(QStringLiteral(".part")).isEmpty());

        QVERIFY(site->throttle(0, QStringLiteral("/dash/")));
        ProgramRun second(data, folder, {});
        QVERIFY2(second.waitFor([&] { return second.rows.size() == 2 && second.count == QLatin1String("Total: 2 video(s)"); }),
                 qPrintable(second.failure()));
        for (int row : {1, 2}) {
            const RowLook look = second.rows.value(row);
            QCOMPARE(look.look, QStringLiteral("paused"));
            QCOMPARE(look.worker, QStringLiteral("none"));
            QCOMPARE(look.title, kept.at(row - 1).title);
            QCOMPARE(look.percent, kept.at(row - 1).percent);
            QCOMPARE(look.bar, kept.at(row - 1).bar);
            QVERIFY2(look.title.startsWith(QLatin1String("Kept ")), qPrintable(look.title));
        }
        second.send("resume 1");
        second.send("resume 2");
        QVERIFY2(second.waitForCompleted(1) && second.waitForCompleted(2), qPrintable(second.failure()));
        QVERIFY2(second.quit(), qPrintable(second.failure()));
        QVERIFY(keptIn(data).isEmpty());

        // The same names as before, and nothing else: no partial file, no second file.
        const QStringList expected{stampOf(kept.at(0).outputTemplate) + QStringLiteral("_Kept Running.mp4"),
                                   stampOf(kept.at(1).outputTemplate) + QStringLiteral("_Kept Paused.mp4")};
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(filesIn(folder), sortedExpected);

        // An uninterrupted download of the same choice, in a run of its own.
        const QString reference = newFolder();
        {
            ProgramRun whole(newFolder(), reference, {pages.at(0)});
            QVERIFY2(whole.waitForCompleted(1), qPrintable(whole.failure()));
            QVERIFY2(whole.quit(), qPrintable(whole.failure()));
        }
        QCOMPARE(filesIn(reference).size(), 1);
        const QByteArray uninterrupted = contents(reference + QLatin1Char('/') + filesIn(reference).at(0));
        QVERIFY(!uninterrupted.isEmpty());
        QCOMPARE(streamKinds(reference + QLatin1Char('/') + filesIn(reference).at(0)), QStringList({"audio", "video"}));
        for (const QString &name : expected)
            QVERIFY2(contents(folder + QLatin1Char('/') + name) == uninterrupted, qPrintable(name));
    }

    // A list's rows: one downloading and two waiting for their turn, the
    // program closed or killed. All come back, the waiting rows go on by
    // themselves as the queue allows, and the interrupted one resumes into
    // the same name, byte for byte what the uninterrupted entries gave (the
    // feed's entries are the same media under other titles).
    void listRowsComeBack_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("closed") << false;
        QTest::newRow("killed -9") << true;
    }
    void listRowsComeBack()
    {
        QFETCH(bool, killed);
        const QString data = newFolder(), folder = newFolder(), config = newFolder();
        QDir(config).mkpath(QStringLiteral("Quillow"));
        QVERIFY(writeFile(config + QStringLiteral("/Quillow/quillow.conf"),
                          "[downloads]\nparallel=1\n[lists]\nrequestSleep=0\n"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        QVERIFY(site->throttle(4000, QStringLiteral("/dash/")));
        QList<KeptJob> kept;
        {
            ProgramRun first(data, folder, {site->url(QStringLiteral("/feed.xml?n=3"))});
            QVERIFY2(first.waitFor([&] {
                return first.rows.value(2).bar > 0 && first.rows.value(3).look == QLatin1String("waiting")
                       && first.rows.value(4).look == QLatin1String("waiting");
            }), qPrintable(first.failure()));
            if (killed)
                first.kill9();
            else
                QVERIFY2(first.quit(), qPrintable(first.failure()));
            kept = keptIn(data);
        }
        QCOMPARE(kept.size(), 3);
        QVERIFY(kept.at(0).entry && !kept.at(0).outputTemplate.isEmpty());
        QCOMPARE(kept.at(1).state, KeptJob::State::Waiting);
        QCOMPARE(kept.at(2).state, KeptJob::State::Waiting);
        QCOMPARE(kept.at(2).entry->index, 3);

        QVERIFY(site->throttle(0, QStringLiteral("/dash/")));
        ProgramRun second(data, folder, {});
        QVERIFY2(second.waitForLook(1, QStringLiteral("paused")), qPrintable(second.failure()));
        QCOMPARE(second.rows.value(1).title, QStringLiteral("Feed Entry 1"));
        // The waiting rows need nobody: the queue takes them one after the other.
        QVERIFY2(second.waitForCompleted(2) && second.waitForCompleted(3), qPrintable(second.failure()));
        second.send("resume 1");
        QVERIFY2(second.waitForCompleted(1), qPrintable(second.failure()));
        QVERIFY2(second.quit(), qPrintable(second.failure()));
        qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(keptIn(data).isEmpty());

        const QStringList files = filesIn(folder).filter(QRegularExpression(QStringLiteral("_Feed Entry \\d+\\.mp4$")));
        QCOMPARE(int(files.size()), 3);
        QVERIFY2(filesIn(folder).filter(QStringLiteral(".part")).isEmpty(), qPrintable(filesIn(folder).join(QLatin1Char('|'))));
        const QString resumed = stampOf(kept.at(0).outputTemplate) + QStringLiteral("_Feed Entry 1.mp4");
        QVERIFY2(files.contains(resumed), qPrintable(files.join(QLatin1Char('|'))));
        const QByteArray whole = contents(folder + QLatin1Char('/') + resumed);
        QCOMPARE(streamKinds(folder + QLatin1Char('/') + resumed), QStringList({"audio", "video"}));
        for (const QString &name : files)
            QVERIFY2(contents(folder + QLatin1Char('/') + name) == whole, qPrintable(name));
    }

    // One download at a time, and a list's entries kept paused and waiting:
    // at the next start the waiting entry takes the one place by itself, so
    // the paused one, resumed, waits its turn without asking the site for
    // anything, and completes after the other.
    void aResumedKeptRowWaitsItsTurn()
    {
        const QString data = newFolder(), folder = newFolder(), config = newFolder();
        QVERIFY(writeFile(config + QStringLiteral("/Quillow/quillow.conf"),
                          "[downloads]\nparallel=1\n[lists]\nrequestSleep=0\n"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        QVERIFY(site->throttle(4000, QStringLiteral("/dash/")));
        {
            ProgramRun first(data, folder, {site->url(QStringLiteral("/feed.xml?n=2"))});
            QVERIFY2(first.waitFor([&] {
                return first.rows.value(2).bar > 0 && first.rows.value(3).look == QLatin1String("waiting");
            }), qPrintable(first.failure()));
            first.send("pause 2");
            QVERIFY2(first.waitForLook(2, QStringLiteral("paused")), qPrintable(first.failure()));
            QVERIFY2(first.quit(), qPrintable(first.failure()));
        }
        const QList<KeptJob> kept = keptIn(data);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.at(0).state, KeptJob::State::Paused);
        QCOMPARE(kept.at(1).state, KeptJob::State::Waiting);

        QVERIFY(site->reset());
        const QString holder = QStringLiteral("/entry/2.html"), resumed = QStringLiteral("/entry/1.html");
        QVERIFY(site->hold(holder));
        ProgramRun second(data, folder, {});
        QVERIFY2(second.waitForLook(1, QStringLiteral("paused")), qPrintable(second.failure()));
        QTRY_COMPARE_WITH_TIMEOUT(site->transfersInFlight(holder), 1, kLong);
        const int asked = site->requestCount(resumed);
        second.send("resume 1");
        QVERIFY2(second.waitForLook(1, QStringLiteral("waiting"), 10000), qPrintable(second.failure()));
        // Long enough for a wrongly started attempt to reach the site.
        second.waitFor([] { return false; }, 1500);
        QCOMPARE(second.rows.value(1).look, QStringLiteral("waiting"));
        QCOMPARE(site->requestCount(resumed), asked);

        QVERIFY(site->release(holder));
        QVERIFY2(second.waitForCompleted(2) && second.waitForCompleted(1), qPrintable(second.failure()));
        QVERIFY2(second.quit(), qPrintable(second.failure()));
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(site->peakTransfers(QStringLiteral("/dash/")), 1);
        QCOMPARE(filesIn(folder).filter(QRegularExpression(QStringLiteral("_Feed Entry [12]\\.mp4$"))).size(), 2);
    }

    // A row that completed or was closed is not kept; the other row is.
    void completedOrClosedRowIsNotKept_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::newRow("completed") << true;
        QTest::newRow("closed while paused") << false;
    }
    void completedOrClosedRowIsNotKept()
    {
        QFETCH(bool, complete);
        const QString data = newFolder(), folder = newFolder();
        QVERIFY(site->throttle(4000, QStringLiteral("/dash/")));
        if (!complete)
            QVERIFY(site->throttle(20000, QStringLiteral("/plain.mp4")));
        {
            ProgramRun first(data, folder, {site->url(QStringLiteral("/plain.html")), titled(QStringLiteral("Kept Row"))});
            QVERIFY2(first.waitFor([&] { return first.rows.value(2).bar > 0; }), qPrintable(first.failure()));
            if (complete) {
                QVERIFY2(first.waitForCompleted(1), qPrintable(first.failure()));
            } else {
                QVERIFY2(first.waitFor([&] { return first.rows.value(1).bar > 0; }), qPrintable(first.failure()));
                first.send("pause 1");
                QVERIFY2(first.waitForLook(1, QStringLiteral("paused")), qPrintable(first.failure()));
                first.send("close 1");
                QVERIFY2(first.waitForLook(1, QStringLiteral("closed")), qPrintable(first.failure()));
            }
            QVERIFY2(first.quit(), qPrintable(first.failure()));
        }
        QCOMPARE(keptIn(data).size(), 1);
        ProgramRun second(data, folder, {});
        QVERIFY2(second.waitFor([&] { return second.ready && second.rows.size() == 1; }), qPrintable(second.failure()));
        QVERIFY2(second.rows.value(1).title.startsWith(QLatin1String("Kept Row")), qPrintable(second.failure()));
        QCOMPARE(second.rows.value(1).look, QStringLiteral("paused"));
        QVERIFY(second.waitFor([&] { return second.count == QLatin1String("Total: 1 video(s)"); }, 5000));
    }

    // A failed row comes back failed, with retry; retry completes it.
    void failedRowComesBackFailed()
    {
        const QString data = newFolder(), folder = newFolder();
        QVERIFY(site->limit(0, QStringLiteral("/plain.mp4"))); // every request of it refused
        QString stamp;
        {
            ProgramRun first(data, folder, {site->url(QStringLiteral("/plain.html"))});
            QVERIFY2(first.waitForLook(1, QStringLiteral("failed")), qPrintable(first.failure()));
            QVERIFY2(first.quit(), qPrintable(first.failure()));
            const QList<KeptJob> kept = keptIn(data);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.at(0).state, KeptJob::State::Failed);
            stamp = stampOf(kept.at(0).outputTemplate);
        }
        QVERIFY(site->limit(-1, QStringLiteral("/plain.mp4")));
        ProgramRun second(data, folder, {});
        QVERIFY2(second.waitForLook(1, QStringLiteral("failed")), qPrintable(second.failure()));
        QCOMPARE(second.rows.value(1).worker, QStringLiteral("none"));
        second.send("retry 1");
        QVERIFY2(second.waitForCompleted(1), qPrintable(second.failure()));
        QVERIFY2(onlyFileIs(folder, stamp + QStringLiteral("_Plain Clip Test")), qPrintable(filesIn(folder).join(' ')));
    }

    // What the program finds at start; nothing of it costs the other jobs.
    void badInputs_data()
    {
        QTest::addColumn<int>("restored");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<int>("errorLines");
        QTest::addColumn<QString>("afterResume"); // the first row's look once resumed; empty: not resumed
        QTest::newRow("missing file") << 0 << false << 0 << QString();
        QTest::newRow("unreadable file") << 0 << true << 1 << QString();
        QTest::newRow("newer format") << 0 << true << 1 << QString();
        QTest::newRow("one bad record") << 2 << false << 1 << QString();
        QTest::newRow("download folder gone") << 1 << false << 0 << QStringLiteral("failed");
        // Its drive no longer mounted: the folder is an empty mount point on another disk.
        QTest::newRow("download folder on another device") << 1 << false << 0 << QStringLiteral("failed");
        QTest::newRow("partial files deleted") << 1 << false << 0 << QStringLiteral("completed");
    }
    void badInputs()
    {
        QFETCH(int, restored);
        QFETCH(bool, setAside);
        QFETCH(int, errorLines);
        QFETCH(QString, afterResume);
        if (pausedPlainJob.address.isEmpty())
            QVERIFY(makePausedPlainJob());
        const QString data = newFolder(), folder = newFolder();
        const QString file = jobFileIn(data);
        const QByteArray tag = QTest::currentDataTag();
        QByteArray written;
        if (tag == "unreadable file") {
            written = QByteArray("{\"version\": 1, \"jobs\": [\x00\xff", 26);
        } else if (tag == "newer format") {
            written = encodeJobs({plainJobIn(folder)}).replace("\"version\":1", "\"version\":99");
        } else if (tag == "one bad record") {
            QJsonArray records;
            for (int i = 0; i < 3; ++i)
                records.append(keptJobToJson(plainJobIn(folder)));
            QJsonObject broken = records.at(1).toObject();
            broken.remove(QStringLiteral("choice"));
            records[1] = broken;
            written = QJsonDocument(QJsonObject{{QStringLiteral("version"), kJobFileVersion},
                                                {QStringLiteral("jobs"), records}}).toJson();
        } else if (tag == "download folder on another device") {
            KeptJob job = plainJobIn(folder);
            QVERIFY(!job.device.isEmpty());
            job.device = QString::number(job.device.toULongLong() + 1);
            written = encodeJobs({job});
        } else if (tag == "download folder gone") {
            written = encodeJobs({plainJobIn(folder + QStringLiteral("/gone"))});
        } else if (tag == "partial files deleted") {
            // The record of a real paused download whose partial file is no more.
            for (const QString &name : filesIn(pausedPlainFolder))
                QVERIFY(QFile::remove(pausedPlainFolder + QLatin1Char('/') + name));
            written = encodeJobs({pausedPlainJob});
        }
        if (!written.isEmpty())
            QVERIFY(writeFile(file, written));

        ProgramRun run(data, folder, {});
        QVERIFY2(run.waitFor([&] { return run.ready && run.rows.size() == restored; }, 60000), qPrintable(run.failure()));
        QTest::qWait(300); // no further row comes
        QCOMPARE(run.rows.size(), restored);
        QVERIFY(run.waitFor([&] { return run.count == QStringLiteral("Total: %1 video(s)").arg(restored); }, 5000));
        for (const RowLook &look : run.rows)
            QCOMPARE(look.look, QStringLiteral("paused"));
        QCOMPARE(linesWith(run.errors(), "jobs: "), errorLines);
        const QStringList aside = QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("jobs.json.bad-*")});
        // A file whose records were skipped is kept whole beside the new one.
        QCOMPARE(aside.size(), setAside || tag == "one bad record" ? 1 : 0);
        if (setAside) {
            QCOMPARE(contents(QFileInfo(file).absolutePath() + QLatin1Char('/') + aside.at(0)), written);
            QVERIFY(!QFile::exists(file));
        }
        if (!afterResume.isEmpty()) {
            run.send("resume 1");
            if (afterResume == QLatin1String("completed"))
                QVERIFY2(run.waitForCompleted(1), qPrintable(run.failure()));
            else
                QVERIFY2(run.waitForLook(1, afterResume), qPrintable(run.failure()));
        }
        if (tag == "download folder on another device")
            QCOMPARE(filesIn(folder), QStringList()); // nothing started again from zero
        if (tag == "partial files deleted") {
            const QString start = stampOf(pausedPlainJob.outputTemplate) + QStringLiteral("_Plain Clip Test");
            QVERIFY2(onlyFileIs(pausedPlainFolder, start), qPrintable(filesIn(pausedPlainFolder).join(' ')));
            QCOMPARE(streamKinds(pausedPlainFolder + QLatin1Char('/') + filesIn(pausedPlainFolder).at(0)),
                     QStringList({"audio", "video"}));
        }
        QVERIFY2(run.quit(), qPrintable(run.failure()));
    }

    // Killed during a download: the job is back at the next start and completes.
    void killedDuringADownloadComesBack()
    {
        const QString data = newFolder(), folder = newFolder();
        QVERIFY(site->throttle(4000, QStringLiteral("/dash/")));
        QString stamp;
        {
            ProgramRun first(data, folder, {titled(QStringLiteral("Crashed"))});
            QVERIFY2(first.waitFor([&] { return first.rows.value(1).bar > 0; }), qPrintable(first.failure()));
            first.kill9();
            const QList<KeptJob> kept = keptIn(data);
            QCOMPARE(kept.size(), 1);
            stamp = stampOf(kept.at(0).outputTemplate);
        }
        QVERIFY(site->throttle(0, QStringLiteral("/dash/")));
        ProgramRun second(data, folder, {});
        QVERIFY2(second.waitForLook(1, QStringLiteral("paused")), qPrintable(second.failure()));
        second.send("resume 1");
        QVERIFY2(second.waitForCompleted(1), qPrintable(second.failure()));
        // It took over the lock the killed copy left behind: it writes.
        QVERIFY2(second.waitFor([&] { return keptIn(data).isEmpty(); }, 10000), qPrintable(second.failure()));
        QVERIFY(!second.errors().contains("memory only"));
        QCOMPARE(filesIn(folder), QStringList{stamp + QStringLiteral("_Crashed.mp4")});
    }

    // Killed at random moments while ten rows are resumed and report
    // progress: the file is always whole and holds every job that had
    // started. A run reaches its rows' first reports only after the engine's
    // start, which takes seconds: so every tenth run waits for them and is
    // killed within the next second and a half, and the others are killed
    // within three seconds of the resumes, while the rows start again.
    void killedWhileWritingKeepsAWholeFile()
    {
        // Long: CTest runs it as a test of its own (tst_e2e_restart_kills),
        // side by side with the rest of this suite.
        if (!qEnvironmentVariableIsSet("QUILLOW_TEST_KILLS"))
            QSKIP("the 50 kills run as tst_e2e_restart_kills (QUILLOW_TEST_KILLS=1)");
        const QString data = newFolder(), folder = newFolder();
        QVERIFY(site->control(QStringLiteral("bigfile"), QUrlQuery(QStringLiteral("bytes=30000000"))) == QLatin1String("ok"));
        QVERIFY(site->throttle(100000, QStringLiteral("/big.mp4")));
        QStringList pages;
        for (int i = 1; i <= 10; ++i)
            pages << site->url(QStringLiteral("/big.html?copy=%1").arg(i));
        {
            ProgramRun first(data, folder, pages);
            QVERIFY2(first.waitFor([&] {
                for (int row = 1; row <= 10; ++row) {
                    if (first.rows.value(row).bar < 1)
                        return false;
                }
                return true;
            }), qPrintable(first.failure()));
            first.kill9();
        }
        QString problem;
        QStringList started;
        int firstBars = 0;
        for (const KeptJob &job : keptIn(data, &problem)) {
            started << job.address;
            firstBars += job.bar;
        }
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(started, pages);

        QRandomGenerator random(20);
        for (int kill = 1; kill <= 50; ++kill) {
            const QString at = QStringLiteral("kill %1: ").arg(kill);
            ProgramRun run(data, folder, {});
            QVERIFY2(run.waitFor([&] { return run.rows.size() == 10 && run.ready; }), qPrintable(at + run.failure()));
            for (int row = 1; row <= 10; ++row)
                run.send(QByteArray("resume ") + QByteArray::number(row));
            const bool reporting = kill % 10 == 0;
            if (reporting) {
                QVERIFY2(run.waitFor([&] {
                    for (const RowLook &look : run.rows) {
                        if (!look.speed.isEmpty()) // a report of this run
                            return true;
                    }
                    return false;
                }), qPrintable(at + run.failure()));
                QTest::qWait(random.bounded(1500));
            } else {
                QTest::qWait(random.bounded(3000));
            }
            run.kill9();
            QStringList kept;
            for (const KeptJob &job : keptIn(data, &problem))
                kept << job.address;
            QVERIFY2(problem.isEmpty(), qPrintable(at + problem));
            QCOMPARE(kept, started);
        }
        // The kills did meet writes of progress.
        int lastBars = 0;
        for (const KeptJob &job : keptIn(data))
            lastBars += job.bar;
        QVERIFY2(lastBars > firstBars, qPrintable(QStringLiteral("%1 %2").arg(firstBars).arg(lastBars)));
        QCOMPARE(QDir(QFileInfo(jobFileIn(data)).absolutePath()).entryList({QStringLiteral("jobs.json.bad-*")}),
                 QStringList());
    }

    // In a sandbox the program runs in a PID namespace of its own, where it
    // gets the same small process number at every start (the commands reach
    // it on a copy of the input: a job in the background reads nothing). After a close and
    // after kill -9 the next start there keeps the jobs and brings them back.
    void keptInAPidNamespaceOfItsOwn()
    {
        if (!unshareWorks())
            QUILLOW_SKIP_WITHOUT("unshare", "a PID namespace of its own needs root and unshare");
        const QStringList sandbox{QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                                  QStringLiteral("--mount-proc"), QStringLiteral("--kill-child"), QStringLiteral("/bin/sh"),
                                  QStringLiteral("-c"), QStringLiteral("exec 3<&0; \"$@\" <&3 3<&- & wait $!"),
                                  QStringLiteral("sh")};
        const QString data = newFolder(), folder = newFolder();
        QVERIFY(site->throttle(20000, QStringLiteral("/plain.mp4")));
        {
            ProgramRun first(data, folder, {site->url(QStringLiteral("/plain.html"))}, QString(), sandbox);
            QVERIFY2(first.waitFor([&] { return first.rows.value(1).bar > 0; }), qPrintable(first.failure()));
            QVERIFY2(first.quit(), qPrintable(first.failure()));
        }
        QCOMPARE(keptIn(data).size(), 1);
        {
            // After a close.
            ProgramRun second(data, folder, {}, QString(), sandbox);
            QVERIFY2(second.waitForLook(1, QStringLiteral("paused")), qPrintable(second.failure()));
            second.send("close 1"); // written at once: this copy is the writer
            QVERIFY2(second.waitFor([&] { return keptIn(data).isEmpty(); }, 20000), qPrintable(second.failure()));
            QVERIFY2(!second.errors().contains("memory only"), second.errors().constData());
            second.kill9Inside();
        }
        QVERIFY(writeFile(jobFileIn(data), encodeJobs({craftedJob(site->url(QStringLiteral("/plain.html")), folder,
                                                                  QStringLiteral("After the kill"))})));
        // After kill -9.
        ProgramRun third(data, folder, {}, QString(), sandbox);
        QVERIFY2(third.waitForLook(1, QStringLiteral("paused")), qPrintable(third.failure()));
        QCOMPARE(third.rows.value(1).title, QStringLiteral("After the kill"));
        third.send("close 1");
        QVERIFY2(third.waitFor([&] { return keptIn(data).isEmpty(); }, 20000), qPrintable(third.failure()));
        QVERIFY2(!third.errors().contains("memory only"), third.errors().constData());
        QVERIFY2(third.quit(), qPrintable(third.failure()));
    }

    // A kill that lands inside a write, for certain: the tracer holds the
    // write's final rename, and the program is killed while it is held. The
    // previous list comes back, and the next start clears the unfinished file.
    void killedInsideTheRenameKeepsThePreviousList()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QUILLOW_SKIP_WITHOUT("strace", "strace is not installed (scripts/test.sh installs it)");
        const QString data = newFolder(), folder = newFolder();
        const QString file = jobFileIn(data);
        const KeptJob kept = craftedJob(site->url(QStringLiteral("/plain.html")), folder, QStringLiteral("Kept Before"));
        QVERIFY(writeFile(file, encodeJobs({kept})));
        const QString trace = root->filePath(QStringLiteral("trace-%1").arg(++folders));
        const QString renames = QStringLiteral("rename,renameat,renameat2");
        // Every rename of the program is held; only the one of the file matters.
        const QStringList tracer{strace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                                 QStringLiteral("-e"), QStringLiteral("signal=none"), QStringLiteral("-e"),
                                 QStringLiteral("trace=") + renames, QStringLiteral("-e"),
                                 QStringLiteral("inject=%1:delay_enter=10000000").arg(renames)};
        {
            ProgramRun run(data, folder, {}, QString(), tracer);
            QVERIFY2(run.waitFor([&] { return run.ready && run.rows.value(1).look == QLatin1String("paused"); }),
                     qPrintable(run.failure()));
            QVERIFY(!contents(trace).contains(QFile::encodeName(file))); // nothing written yet
            run.send("close 1"); // a write of the empty list
            QByteArray line;
            QVERIFY2(run.waitFor([&] {
                for (const QByteArray &traced : contents(trace).split('\n')) {
                    if (traced.contains(QFile::encodeName(file)))
                        line = traced;
                }
                return !line.isEmpty();
            }, 30000), qPrintable(run.failure()));
            // The rename is held now: kill the process that makes it.
            const int pid = line.trimmed().split(' ').value(0).toInt();
            QVERIFY2(pid > 0, line.constData());
            QVERIFY2(line.contains(".unfinished-"), line.constData());
            ::kill(pid, SIGKILL);
            // The killed thread is let go, to die without renaming, once the hold ends.
            QVERIFY(run.finished(60000));
        }
        QCOMPARE(keptIn(data), QList<KeptJob>{kept});
        const QString dataFolder = QFileInfo(file).absolutePath();
        QCOMPARE(QDir(dataFolder).entryList({QStringLiteral("jobs.json.unfinished-*")}).size(), 1);

        ProgramRun next(data, folder, {});
        QVERIFY2(next.waitForLook(1, QStringLiteral("paused")), qPrintable(next.failure()));
        QCOMPARE(next.rows.value(1).title, QStringLiteral("Kept Before"));
        QCOMPARE(QDir(dataFolder).entryList({QStringLiteral("jobs.json.unfinished-*")}), QStringList());
        QCOMPARE(QDir(dataFolder).entryList({QStringLiteral("jobs.json.bad-*")}), QStringList());
        QVERIFY2(next.quit(), qPrintable(next.failure()));
    }

    // Quitting closes the program's socket before the last write of the jobs,
    // and that write has a time limit: held by the tracer far longer, the
    // program still ends, says so, and leaves the previous list whole.
    void quittingClosesTheSocketAndBoundsTheLastWrite()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QUILLOW_SKIP_WITHOUT("strace", "strace is not installed (scripts/test.sh installs it)");
        const QString data = newFolder(), folder = newFolder();
        const QString file = jobFileIn(data);
        const KeptJob kept = craftedJob(site->url(QStringLiteral("/plain.html")), folder, QStringLiteral("Kept Before"));
        QVERIFY(writeFile(file, encodeJobs({kept})));
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        auto sockets = [&] { return QDir(runtime.path()).entryList({QStringLiteral("*.socket")}, QDir::System); };
        const QString trace = root->filePath(QStringLiteral("trace-%1").arg(++folders));
        const QString renames = QStringLiteral("rename,renameat,renameat2");
        const QStringList tracer{strace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                                 QStringLiteral("-e"), QStringLiteral("signal=none"), QStringLiteral("-e"),
                                 QStringLiteral("trace=") + renames, QStringLiteral("-e"),
                                 QStringLiteral("inject=%1:delay_enter=30000000").arg(renames)};
        ProgramRun run(data, folder, {}, runtime.path(), tracer);
        QVERIFY2(run.waitFor([&] { return run.ready && run.rows.value(1).look == QLatin1String("paused"); }),
                 qPrintable(run.failure()));
        QCOMPARE(sockets().size(), 1);
        run.send("quit");
        QVERIFY2(run.waitFor([&] { return contents(trace).contains(QFile::encodeName(file)); }, 30000),
                 qPrintable(run.failure()));
        // The last write is under way, and held: nobody serves any more.
        QCOMPARE(sockets(), QStringList());
        QVERIFY2(run.waitFor([&] { return run.errors().contains("did not finish in time"); }, 25000),
                 qPrintable(run.failure()));
        QVERIFY2(!contents(trace).contains("(DELAYED)"), contents(trace).constData()); // still held when it ended
        QVERIFY(run.finished(60000));
        QCOMPARE(keptIn(data), QList<KeptJob>{kept});
    }

    // A second copy (another session of the same user) neither takes over
    // nor writes over the first copy's jobs, and says it keeps its own in memory
    // only, not for the next start.
    void twoCopiesKeepOutOfEachOthersJobs()
    {
        const QString data = newFolder(), folder = newFolder();
        QVERIFY(site->throttle(4000, QStringLiteral("/dash/")));
        ProgramRun first(data, folder, {titled(QStringLiteral("First Copy"))});
        QVERIFY2(first.waitFor([&] { return first.rows.value(1).bar > 0; }), qPrintable(first.failure()));
        {
            ProgramRun second(data, folder, {titled(QStringLiteral("Second Copy"))});
            QVERIFY2(second.waitFor([&] { return second.rows.value(1).bar > 0; }), qPrintable(second.failure()));
            // Only its own row: the first copy's job is not resumed here too.
            QCOMPARE(second.rows.size(), 1);
            QVERIFY2(second.rows.value(1).title.startsWith(QLatin1String("Second Copy")), qPrintable(second.failure()));
            const QList<QByteArray> lines = second.errors().split('\n');
            int said = 0;
            for (const QByteArray &line : lines)
                said += line.contains("memory only") && line.contains("not kept for the next start");
            QCOMPARE(said, 1);
            QTest::qWait(1500); // progress of both copies, written once a second by the first
            QVERIFY2(second.quit(), qPrintable(second.failure()));
        }
        QString problem;
        QList<KeptJob> kept = keptIn(data, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.at(0).address.contains(QLatin1String("First%20Copy")));
        QVERIFY2(first.quit(), qPrintable(first.failure()));
        kept = keptIn(data, &problem);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.at(0).address.contains(QLatin1String("First%20Copy")));

        ProgramRun third(data, folder, {});
        QVERIFY2(third.waitForLook(1, QStringLiteral("paused")), qPrintable(third.failure()));
        QVERIFY(third.waitFor([&] { return third.count == QLatin1String("Total: 1 video(s)"); }, 5000));
        QVERIFY(!third.errors().contains("memory only"));
    }
};

QTEST_GUILESS_MAIN(TestRestart)
#include "tst_e2e_restart.moc"
