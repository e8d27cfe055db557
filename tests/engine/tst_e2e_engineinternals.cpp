// An engine without the internals the adapter makes use of (the extractor
// table, get_output_path) must still work or fail cleanly: a stand-in engine
// with only the public calls goes first on the engine's module path.
#include "engine/mediaengine.h"
#include "workers/downloadthread.h"

#include <QDir>
#include <QFile>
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
QVariantList choiceFor(const QString &folder, int row)
{
    return {folder, QStringLiteral("0"), kAddress, 3, QStringLiteral("1.00MB"), QStringLiteral("UnKnown"), row,
            false, QString(), QStringLiteral("0"), QString(), QStringLiteral("0"), QStringLiteral("0")};
}
} // namespace

class TestEngineInternals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("QUILLOW_ENGINE_PATH", QUILLOW_STANDIN_ENGINE);
        MediaEngine::startInterpreter();
        // Without an extractor table the warm-up has nothing to do; it must
        // neither crash nor keep the first analysis waiting.
        MediaEngine::warmUpAsync();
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
        QCOMPARE(reports.last(), QVariantList({6, QStringLiteral("exception")}));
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
