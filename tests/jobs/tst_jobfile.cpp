// The file of kept jobs: its format, what a bad file or record does, the
// writing thread and the lock that keeps a second copy from writing.
#include "jobs/jobfile.h"
#include "jobs/jobfilewriter.h"
#include "jobs/jobstore.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using RecordChange = std::function<void(QJsonObject &)>;
Q_DECLARE_METATYPE(RecordChange)

namespace {
KeptJob sampleJob(const QString &title)
{
    KeptJob job;
    job.address = QStringLiteral("http://127.0.0.1:9/watch?v=") + title;
    job.choice = {QStringLiteral("/tmp/videos"), QStringLiteral("2"), job.address, 4.5, QStringLiteral("1.50MB"),
                  QStringLiteral("UnKnown"), 3, true, QStringLiteral("140"), QStringLiteral("0"),
                  QStringLiteral("m4a"), QStringLiteral("1"), QStringLiteral("0")};
    job.outputTemplate = QStringLiteral("/tmp/videos/2024-03-05-14-07-09_%(title)s.%(ext)s");
    job.offset = 100;
    job.title = title;
    job.size = QStringLiteral("1.50MB");
    job.bar = 104;
    job.percent = QStringLiteral("Completed: 94%");
    job.duration = QStringLiteral("00:04");
    job.extension = QStringLiteral("mp4");
    job.thumbnail = QStringLiteral("http://127.0.0.1:9/thumb.jpg");
    job.state = KeptJob::State::Paused;
    return job;
}

// A file of three sound records, with `change` applied to the second one's JSON.
QByteArray fileWithSecondRecord(const std::function<void(QJsonObject &)> &change)
{
    QJsonArray records;
    for (const char *title : {"one", "two", "three"})
        records.append(keptJobToJson(sampleJob(QLatin1String(title))));
    QJsonObject second = records.at(1).toObject();
    change(second);
    records[1] = second;
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), kJobFileVersion}, {QStringLiteral("jobs"), records}})
        .toJson();
}

QStringList titles(const QList<KeptJob> &jobs)
{
    QStringList names;
    for (const KeptJob &job : jobs)
        names << job.title;
    return names;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestJobFile : public QObject {
    Q_OBJECT
private slots:
    void recordsComeBackAsTheyWent()
    {
        QList<KeptJob> jobs{sampleJob(QStringLiteral("one")), sampleJob(QStringLiteral("two"))};
        jobs[1].state = KeptJob::State::Failed;
        jobs[1].offset = 0;
        jobs[1].choice[3] = QVariant(); // a page without a duration
        const DecodedJobs decoded = decodeJobs(encodeJobs(jobs));
        QVERIFY2(decoded.unusable.isEmpty(), qPrintable(decoded.unusable));
        QVERIFY(decoded.skipped.isEmpty());
        QCOMPARE(decoded.jobs.size(), 2);
        QCOMPARE(decoded.jobs.at(0), jobs.at(0));
        QCOMPARE(decoded.jobs.at(1).state, KeptJob::State::Failed);
        QVERIFY(decoded.jobs.at(1).choice.at(3).isNull());
        QCOMPARE(decoded.jobs.at(0).choice.at(7).toBool(), true);
        QCOMPARE(decoded.jobs.at(0).choice.at(6).toInt(), 3);
    }

    void badRecordIsSkippedAlone_data()
    {
        using Change = RecordChange;
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("why");
        QTest::newRow("template missing") << Change([](QJsonObject &o) { o.remove(QStringLiteral("template")); })
                                          << QStringLiteral("\"template\" is missing");
        QTest::newRow("offset is a text") << Change([](QJsonObject &o) { o[QStringLiteral("offset")] = QStringLiteral("100"); })
                                          << QStringLiteral("\"offset\" is not a whole number");
        QTest::newRow("offset out of range") << Change([](QJsonObject &o) { o[QStringLiteral("offset")] = 50; })
                                             << QStringLiteral("\"offset\" is neither 0 nor 100");
        QTest::newRow("bar beyond 110") << Change([](QJsonObject &o) { o[QStringLiteral("bar")] = 111; })
                                        << QStringLiteral("\"bar\"");
        QTest::newRow("choice of twelve fields") << Change([](QJsonObject &o) {
            QJsonArray choice = o[QStringLiteral("choice")].toArray();
            choice.removeLast();
            o[QStringLiteral("choice")] = choice;
        }) << QStringLiteral("\"choice\" is not a confirmed choice");
        QTest::newRow("merge flag is a text") << Change([](QJsonObject &o) {
            QJsonArray choice = o[QStringLiteral("choice")].toArray();
            choice[7] = QStringLiteral("True");
            o[QStringLiteral("choice")] = choice;
        }) << QStringLiteral("\"choice\"");
        QTest::newRow("title is a number") << Change([](QJsonObject &o) { o[QStringLiteral("title")] = 7; })
                                           << QStringLiteral("\"title\" is not a text");
        QTest::newRow("unknown state") << Change([](QJsonObject &o) { o[QStringLiteral("state")] = QStringLiteral("completed"); })
                                       << QStringLiteral("\"state\"");
        QTest::newRow("record is not an object") << Change([](QJsonObject &o) { o = QJsonObject(); })
                                                 << QStringLiteral("is missing");
    }

    void badRecordIsSkippedAlone()
    {
        QFETCH(RecordChange, change);
        QFETCH(QString, why);
        const DecodedJobs decoded = decodeJobs(fileWithSecondRecord(change));
        QVERIFY(decoded.unusable.isEmpty());
        QCOMPARE(titles(decoded.jobs), QStringList({QStringLiteral("one"), QStringLiteral("three")}));
        QCOMPARE(decoded.skipped.size(), 1);
        QVERIFY2(decoded.skipped.at(0).startsWith(QStringLiteral("record 2 skipped: ")), qPrintable(decoded.skipped.at(0)));
        QVERIFY2(decoded.skipped.at(0).contains(why), qPrintable(decoded.skipped.at(0)));
    }

    void unusableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<QStringList>("restored");
        const QStringList none;
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"jobs\": [{\"addr") << true << none;
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe\x01garbage", 11) << true << none;
        QTest::newRow("empty file") << QByteArray() << true << none;
        QTest::newRow("a list, not an object") << QByteArray("[1, 2]") << true << none;
        QTest::newRow("no version") << QByteArray("{\"jobs\": []}") << true << none;
        QTest::newRow("newer format") << QByteArray("{\"version\": 2, \"jobs\": []}") << true << none;
        QTest::newRow("one bad record")
            << fileWithSecondRecord([](QJsonObject &o) { o.remove(QStringLiteral("choice")); }) << false
            << QStringList({QStringLiteral("one"), QStringLiteral("three")});
    }

    void unusableFileIsSetAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, setAside);
        QFETCH(QStringList, restored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        QVERIFY(writeFile(path, bytes));
        // An earlier set-aside of the same second is not written over.
        const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
        QVERIFY(writeFile(path + QStringLiteral(".bad-20240305-140709"), "earlier"));

        const LoadedJobs loaded = loadJobFile(path, now);
        QCOMPARE(titles(loaded.jobs), restored);
        QCOMPARE(loaded.problems.size(), 1);
        QVERIFY(!loaded.problems.at(0).contains(QLatin1Char('\n')));
        QCOMPARE(QFile::exists(path), !setAside);
        if (setAside) {
            const QString aside = path + QStringLiteral(".bad-20240305-140709-2");
            QVERIFY2(loaded.problems.at(0).contains(aside), qPrintable(loaded.problems.at(0)));
            QFile kept(aside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), bytes);
        }
    }

    void missingFileIsAnEmptyList()
    {
        QTemporaryDir dir;
        const LoadedJobs loaded = loadJobFile(dir.filePath(QStringLiteral("jobs.json")));
        QVERIFY(loaded.jobs.isEmpty());
        QVERIFY(loaded.problems.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    void writerKeepsTheNewestListOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data/app/jobs.json")); // the folders do not exist yet
        {
            JobFileWriter writer(path);
            for (int i = 0; i < 200; ++i)
                writer.submit({sampleJob(QString::number(i))});
            writer.flush();
            QCOMPARE(titles(loadJobFile(path).jobs), QStringList{QStringLiteral("199")});
            QVERIFY(writer.writes() >= 1);
            writer.submit({sampleJob(QStringLiteral("last"))});
        } // the destructor writes what still waits
        QCOMPARE(titles(loadJobFile(path).jobs), QStringList{QStringLiteral("last")});
        // Replaced at once: no temporary file stays beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("data/app"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("jobs.json")});
    }

    void onlyTheFirstCopyWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        auto first = std::make_unique<JobStore>(path);
        QVERIFY(first->open());
        first->save({sampleJob(QStringLiteral("first"))});
        first->flush();

        JobStore second(path);
        QVERIFY(!second.open());
        QVERIFY(!second.isWriter());
        QVERIFY(second.load().jobs.isEmpty()); // the first copy's jobs are not taken over
        second.save({});
        second.flush();
        QCOMPARE(titles(loadJobFile(path).jobs), QStringList{QStringLiteral("first")});

        first.reset();
        JobStore third(path);
        QVERIFY(third.open());
        QCOMPARE(titles(third.load().jobs), QStringList{QStringLiteral("first")});
    }

    void lockOfACrashedCopyIsTakenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        // A lock file as a copy leaves it when it is killed: the same contents
        // with the number of a process that has ended.
        QByteArray contents;
        {
            QLockFile real(path + QStringLiteral(".lock"));
            QVERIFY(real.tryLock(0));
            QFile file(path + QStringLiteral(".lock"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents = file.readAll();
        }
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        QVERIFY(ended.waitForStarted(10000));
        const qint64 deadPid = ended.processId();
        QVERIFY(ended.waitForFinished(10000));
        contents = QByteArray::number(deadPid) + contents.mid(contents.indexOf('\n'));
        QVERIFY(writeFile(path + QStringLiteral(".lock"), contents));

        // And the temporary file of a write it did not finish.
        QVERIFY(writeFile(path + QStringLiteral(".Ab12Cd"), "{\"version\":1,\"jo"));
        QVERIFY(writeFile(path, encodeJobs({sampleJob(QStringLiteral("kept"))})));

        JobStore store(path);
        QVERIFY(store.open());
        QCOMPARE(titles(store.load().jobs), QStringList{QStringLiteral("kept")});
        QVERIFY(!QFile::exists(path + QStringLiteral(".Ab12Cd")));
    }
};

QTEST_GUILESS_MAIN(TestJobFile)
#include "tst_jobfile.moc"
