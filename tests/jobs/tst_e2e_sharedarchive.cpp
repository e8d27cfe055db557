// One download archive kept by this program and by the engine run by hand
// (its own archive code, on each engine version): one after the other, in
// both orders, and both writing at once. Every line of both is kept, once,
// and each side reads the other's.
#include "jobs/archiveindex.h"
#include "jobs/archives.h"
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const int kLines = 3000; // each side's, as in years of use of both

// The engine adds `n` lines "theirs <i>" through its own code for its
// --download-archive, once it reads a line on its input, `pause` seconds
// apart; then a fresh engine instance reads the file and says how many of
// our n lines it finds.
const char *const kEngineSide = R"(
import sys, time, yt_dlp
path, n, pause = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
params = {'download_archive': path, 'quiet': True, 'no_warnings': True}
ydl = yt_dlp.YoutubeDL(params)
print('ready', yt_dlp.version.__version__, flush=True)
sys.stdin.readline()
for i in range(n):
    ydl.record_download_archive({'id': str(i), 'extractor_key': 'Theirs'})
    if pause:
        time.sleep(pause)
seen = yt_dlp.YoutubeDL(params)
ours = sum(1 for i in range(n) if seen.in_download_archive({'id': str(i), 'extractor_key': 'Ours'}))
print('done', ours, flush=True)
)";

class EngineSide {
public:
    bool start(const QString &path, double pause)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The engine version under test, as the program would load it.
        const QString engine = qEnvironmentVariable("QUILLOW_ENGINE_PATH");
        if (!engine.isEmpty())
            env.insert(QStringLiteral("PYTHONPATH"), engine);
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QString::fromLatin1(kEngineSide), path, QString::number(kLines),
                         QString::number(pause)});
        if (!m_process.waitForStarted(10000))
            return false;
        const QByteArray line = readLine(60000);
        if (!line.startsWith("ready "))
            return false;
        qInfo("engine %s", line.mid(6).trimmed().constData());
        return true;
    }
    void go()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten(10000);
    }
    // How many of our lines the engine found, or -1.
    int finish()
    {
        const QByteArray line = readLine(120000);
        m_process.waitForFinished(10000);
        return line.startsWith("done ") ? line.mid(5).trimmed().toInt() : -1;
    }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QByteArray readLine(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        return m_process.readLine();
    }
    QProcess m_process;
};

// Records our lines through the window's own archive, `perTick` of them
// each millisecond (all at once for 0), and waits until they are on disk.
bool recordOurs(Archives &archives, const QString &path, int perTick = 0)
{
    ArchiveIndex *index = archives.at(path);
    for (int i = 0; i < kLines; ++i) {
        index->record(QStringLiteral("ours %1").arg(i));
        if (perTick && i % perTick == perTick - 1)
            QTest::qWait(1);
    }
    return archives.finish(60000);
}

bool readyWithin(ArchiveIndex *index)
{
    if (index->isReady())
        return true;
    QSignalSpy ready(index, &ArchiveIndex::ready);
    return ready.wait(20000);
}
} // namespace

class TestSharedArchive : public QObject {
    Q_OBJECT
private slots:
    void bothProgramsKeepEveryLine_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("this program first") << "ours first";
        QTest::newRow("the engine first") << "theirs first";
        QTest::newRow("both at once") << "at once";
    }

    void bothProgramsKeepEveryLine()
    {
        QFETCH(QString, order);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        Archives archives;
        EngineSide engine;
        if (order == QLatin1String("ours first"))
            QVERIFY(recordOurs(archives, path));
        // At once: both spread over a second or so, as downloads end, so
        // that their writes meet many times.
        const bool atOnce = order == QLatin1String("at once");
        QVERIFY2(engine.start(path, atOnce ? 0.0003 : 0), engine.errors().constData());
        engine.go();
        int oursSeen = -1;
        if (atOnce) {
            QVERIFY(recordOurs(archives, path, 5));
            oursSeen = engine.finish();
        } else {
            oursSeen = engine.finish();
            if (order == QLatin1String("theirs first"))
                QVERIFY(recordOurs(archives, path));
        }
        QVERIFY2(oursSeen >= 0, engine.errors().constData());
        if (order == QLatin1String("ours first"))
            QCOMPARE(oursSeen, kLines); // the engine reads every line of ours

        // This program reads every line of theirs, as taken in at the next refresh.
        ArchiveIndex *index = archives.at(path);
        QVERIFY(readyWithin(index));
        QTRY_VERIFY_WITH_TIMEOUT(index->contains(QStringLiteral("theirs %1").arg(kLines - 1)), 20000);
        for (int i = 0; i < kLines; ++i) {
            QVERIFY(index->contains(QStringLiteral("theirs %1").arg(i)));
            QVERIFY(index->contains(QStringLiteral("ours %1").arg(i)));
        }

        // The file: every line of both, once each, none glued to another.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.endsWith('\n'));
        const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
        QSet<QByteArray> distinct;
        const QRegularExpression shape(QStringLiteral("^(ours|theirs) [0-9]+$"));
        int switches = 0;
        for (int i = 0; i < lines.size(); ++i) {
            QVERIFY2(shape.match(QString::fromLatin1(lines.at(i))).hasMatch(), lines.at(i).constData());
            distinct.insert(lines.at(i));
            switches += i > 0 && lines.at(i).at(0) != lines.at(i - 1).at(0);
        }
        QCOMPARE(int(lines.size()), 2 * kLines);
        QCOMPARE(int(distinct.size()), 2 * kLines);
        qInfo("%d changes of writer along the file", switches);
        if (atOnce)
            QVERIFY2(switches > 2, "the two did not write at once");
    }
};

QTEST_GUILESS_MAIN(TestSharedArchive)
#include "tst_e2e_sharedarchive.moc"
