// An engine without the internals the adapter makes use of (the extractor
// table, get_output_path, process_ie_result, format_resolution, the older
// failure classes) must still work or fail cleanly, with an "engine:" line
// that says why: a stand-in engine with only the public calls goes first on
// the engine's module path. Its address's query makes it a changed engine.
#include "engine/mediaengine.h"
#include "workers/downloadthread.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {
const QString kAddress = QStringLiteral("http://127.0.0.1:9/clip.html");

// Everything written to standard output meanwhile, by any thread.
class StdoutCapture {
public:
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

QVariantMap settingsFor(const QString &folder)
{
    return {{QStringLiteral("outtmpl"), folder + QStringLiteral("/2021-05-01-10-20-30_%(title)s.%(ext)s")},
            {QStringLiteral("format"), QStringLiteral("0")},
            {QStringLiteral("noplaylist"), true}};
}

// A FormatChoice for the stand-in's one format, saving into the folder.
QVariantList choiceFor(const QString &folder, int row, const QString &address = kAddress)
{
    return {folder, QStringLiteral("0"), address, 3, QStringLiteral("1.00MB"), QStringLiteral("UnKnown"), row,
            false, QString(), QStringLiteral("0"), QString(), QStringLiteral("0"), QStringLiteral("0")};
}

QString addressWith(const QUrlQuery &query)
{
    QUrl url(kAddress);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

struct Attempt {
    QList<QVariantList> reports; // what the row would be shown
    QStringList engineLines;     // "engine: " lines printed meanwhile
};

// One download attempt of the Download worker, as the row starts it.
Attempt runAttempt(QObject *context, const QString &folder, const QString &address)
{
    Attempt attempt;
    StdoutCapture out;
    {
        Download worker({{QStringLiteral("url"), address}, {QStringLiteral("rowcount"), 3}}, choiceFor(folder, 3, address),
                        folder + QStringLiteral("/2021-05-01-10-20-30_%(title)s.%(ext)s"), false, 0);
        QObject::connect(&worker, &Download::add_update_list_signal, context,
                         [&attempt](QVariantList values) { attempt.reports.append(values); }, Qt::QueuedConnection);
        QObject::connect(&worker, &Download::download_finished_signal, context,
                         [&attempt](QVariantList) { attempt.reports.append({QStringLiteral("finished")}); },
                         Qt::QueuedConnection);
        worker.start();
        worker.wait(30000);
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()
               && (attempt.reports.isEmpty() || (attempt.reports.last().value(1) != QLatin1String("exception")
                                                 && attempt.reports.last().value(0) != QLatin1String("finished"))))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    attempt.engineLines = out.text().split(QLatin1Char('\n')).filter(QStringLiteral("engine: "));
    return attempt;
}

bool failed(const Attempt &attempt)
{
    return !attempt.reports.isEmpty() && attempt.reports.last().mid(0, 2) == QVariantList({3, QStringLiteral("exception")});
}
} // namespace

class TestEngineInternals : public QObject {
    Q_OBJECT
    QString startOutput;

private slots:
    void initTestCase()
    {
        qputenv("QUILLOW_ENGINE_PATH", QUILLOW_STANDIN_ENGINE);
        StdoutCapture out;
        MediaEngine::startInterpreter();
        // Without an extractor table the warm-up has nothing to do; it must
        // neither crash nor keep the first analysis waiting.
        MediaEngine::warmUpAsync();
        MediaEngine engine({});
        QVERIFY(engine.extract(kAddress, nullptr, nullptr));
        engine.clearCache();
        startOutput = out.text();
    }

    // A failure class the engine dropped is said once, after the start
    // line; the engine still loads and analyses.
    void missingUtilityIsSaidOnce()
    {
        const QStringList lines = startOutput.split(QLatin1Char('\n')).filter(QStringLiteral("engine: "));
        QVERIFY2(lines.value(0).contains(QStringLiteral(" loaded from ")), qPrintable(startOutput));
        QVERIFY2(lines.filter(QStringLiteral("has no yt_dlp.utils.UnavailableVideoError")).size() == 1, qPrintable(startOutput));
        QVERIFY2(lines.filter(QStringLiteral("engine missing")).isEmpty(), qPrintable(startOutput));
        // Nor does it have the cache object the program clears; that is said too, once.
        QVERIFY2(lines.filter(QStringLiteral("has no cache to clear")).size() == 1, qPrintable(startOutput));
        QVERIFY2(lines.filter(QStringLiteral("loaded from")).size() == 1, qPrintable(startOutput));
    }

    // Each internal the adapter leans on, taken away: the attempt ends with
    // the failure form and one line that names what is missing, and nothing
    // is written.
    void changedEngineFailsClearly_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("said");
        QTest::newRow("no sanitize_info") << QStringLiteral("lacks=sanitize_info")
                                          << QStringLiteral("EngineChanged: this engine has no YoutubeDL.sanitize_info");
        QTest::newRow("no way to download a record")
            << QStringLiteral("lacks=download_with_info_file")
            << QStringLiteral("EngineChanged: this engine has no YoutubeDL.download_with_info_file");
        QTest::newRow("no prepare_filename, long title")
            << QStringLiteral("lacks=prepare_filename&title=") + QString(300, QLatin1Char('p'))
            << QStringLiteral("EngineChanged: cannot fit the title to the file system: this engine has no YoutubeDL.prepare_filename");
        QTest::newRow("names without the title, long title")
            << QStringLiteral("names=odd&title=") + QString(300, QLatin1Char('o'))
            << QStringLiteral("EngineChanged: cannot fit the title to the file system: this engine names files in a way");
        QTest::newRow("a file outside the folder")
            << QStringLiteral("outside=1") << QStringLiteral("EngineChanged: this engine writes");
    }

    void changedEngineFailsClearly()
    {
        QFETCH(QString, query);
        QFETCH(QString, said);
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/videos");
        const Attempt attempt = runAttempt(this, folder, addressWith(QUrlQuery(query)));
        QVERIFY(failed(attempt));
        QVERIFY2(attempt.engineLines.filter(said).size() == 1, qPrintable(attempt.engineLines.join('\n')));
        QVERIFY2(attempt.engineLines.filter(QStringLiteral("EngineChanged")).size() == 1,
                 qPrintable(attempt.engineLines.join('\n')));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        QVERIFY(QDir(folder + QStringLiteral("-beside")).entryList(QDir::Files).isEmpty());
    }

    // A title that fits anyway is left whole, with a line, and downloads.
    void shortTitleWithOddNamesDownloads()
    {
        QTemporaryDir root;
        const Attempt attempt = runAttempt(this, root.path(), addressWith(QUrlQuery(QStringLiteral("names=odd"))));
        QVERIFY2(!failed(attempt), qPrintable(attempt.engineLines.join('\n')));
        QVERIFY2(attempt.engineLines.filter(QStringLiteral("title left whole")).size() == 1,
                 qPrintable(attempt.engineLines.join('\n')));
        QVERIFY(QFile::exists(root.filePath(QStringLiteral("clip"))));
    }

    // Shortened titles end between whole graphemes. Over a run of lengths
    // before them, a cut by code points would part each of these sequences.
    void titlesAreCutBetweenGraphemes_data()
    {
        QTest::addColumn<QString>("cluster");
        QTest::newRow("flag") << QString::fromUtf8("\U0001F1EF\U0001F1F5");
        QTest::newRow("thumb with skin tone") << QString::fromUtf8("\U0001F44D\U0001F3FD");
        QTest::newRow("family joined by zero-width joiners")
            << QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("letter with two combining marks") << QString::fromUtf8("e\u0301\u0323");
    }

    void titlesAreCutBetweenGraphemes()
    {
        QFETCH(QString, cluster);
        const int clusterBytes = cluster.toUtf8().size();
        for (int lead = 180; lead < 180 + 2 * clusterBytes; ++lead) {
            const QString title = QString(lead, QLatin1Char('x')) + cluster.repeated(60);
            QTemporaryDir root;
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("title"), QString::fromUtf8(QUrl::toPercentEncoding(title)));
            const Attempt attempt = runAttempt(this, root.path(), addressWith(query));
            QVERIFY2(!failed(attempt), qPrintable(attempt.engineLines.join('\n')));
            const QStringList files = QDir(root.path()).entryList(QDir::Files);
            QCOMPARE(files.size(), 1);
            QVERIFY(files[0].toUtf8().size() <= 255);
            const QString kept = files[0].mid(20).chopped(4); // "<time stamp>_" and ".mp4"
            QVERIFY2(title.startsWith(kept) && kept.size() >= lead, qPrintable(QString::number(lead) + ' ' + kept));
            QVERIFY2((kept.size() - lead) % cluster.size() == 0, qPrintable(QString::number(lead) + ' ' + kept));
            // Not cut sooner than needed: one more would not have fitted.
            QVERIFY2(files[0].toUtf8().size() + clusterBytes > 255 - 10, qPrintable(files[0]));
        }
    }

    void analysisWorksWithoutTheExtractorTable()
    {
        MediaEngine engine({{QStringLiteral("outtmpl"), QStringLiteral("%(title)s%(ext)s")}});
        MediaInfo info;
        EngineFailure failure;
        QVERIFY2(engine.extract(kAddress, &info, &failure), qPrintable(failure.message));
        QCOMPARE(info.title.value_or(QString()), QStringLiteral("Stand-in Clip"));
        QVERIFY(info.formats && info.formats->size() == 1);
        QCOMPARE(engine.instance().resolution(info.formats->first()), QStringLiteral("640x360"));
    }

    // Without get_output_path the folder goes through the template with its
    // '%' escaped, and still arrives untouched.
    void folderStillArrivesLiterally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("template field and percent") << QStringLiteral("a b%(title)s 100%");
        QTest::newRow("quotes and accents") << QStringLiteral("'q' \"d\" \u00fcn\u00ef");
        QTest::newRow("tilde inside") << QStringLiteral("x~y");
    }

    void folderStillArrivesLiterally()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        const QString folder = root.path() + QLatin1Char('/') + name;
        MediaEngine engine(settingsFor(folder));
        engine.clearCache();
        QStringList reported;
        engine.setProgressCallback([&reported](const ProgressRecord &r) {
            reported << r.status + QLatin1Char(' ') + r.filename.value_or(QString());
        });
        EngineFailure failure;
        QVERIFY(engine.extract(kAddress, nullptr, &failure));
        QVERIFY2(engine.download(&failure), qPrintable(failure.message));

        const QString file = folder + QStringLiteral("/2021-05-01-10-20-30_Stand-in Clip.mp4");
        QVERIFY2(QFile::exists(file), qPrintable(QDir(root.path()).entryList().join(QLatin1Char('|'))));
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{name});
        // Progress still arrives, registered through the engine's public call.
        QVERIFY(!reported.isEmpty());
        QCOMPARE(reported.last(), QStringLiteral("finished ") + file);
    }

    // '~' and $NAME cannot be escaped in a template: the attempt fails with
    // the failure form and says why, and nothing is written anywhere.
    void unescapableFolderFailsTheAttempt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");
        QTest::newRow("variable in the folder") << QStringLiteral("a $HOME b") << false;
        QTest::newRow("folder starting with a tilde") << QStringLiteral("~quillow-no-such-folder") << true;
    }

    void unescapableFolderFailsTheAttempt()
    {
        QFETCH(QString, name);
        QFETCH(bool, relative);
        QTemporaryDir root;
        const QString folder = relative ? name : root.path() + QLatin1Char('/') + name;
        QList<QVariantList> reports;
        StdoutCapture out;
        {
            Download worker({{QStringLiteral("url"), kAddress}, {QStringLiteral("rowcount"), 6}},
                            choiceFor(folder, 6), folder + QStringLiteral("/t_%(title)s.%(ext)s"), false, 0);
            connect(&worker, &Download::add_update_list_signal, this,
                    [&reports](QVariantList values) { reports.append(values); }, Qt::QueuedConnection);
            worker.start();
            QVERIFY(worker.wait(30000));
            QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 10000);
        }
        const QString printed = out.text();
        QCOMPARE(reports.last().mid(0, 2), QVariantList({6, QStringLiteral("exception")}));
        const QStringList lines = printed.split(QLatin1Char('\n')).filter(QStringLiteral("engine: "));
        QVERIFY2(lines.size() == 1 && lines.first().contains(QStringLiteral("get_output_path"))
                     && lines.first().contains(name),
                 qPrintable(printed));
        QVERIFY(QDir(root.path()).isEmpty());
        QVERIFY(!QFileInfo::exists(QDir::home().filePath(QStringLiteral("quillow-no-such-folder"))));
        QVERIFY(!QFileInfo::exists(name));
    }
};

QTEST_GUILESS_MAIN(TestEngineInternals)
#include "tst_e2e_engineinternals.moc"
