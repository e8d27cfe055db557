// An engine that cannot be imported still ends the analysis with its failure
// form. A stand-in yt_dlp package that refuses to import goes first on the
// interpreter's own module path, where the system's engine is looked for,
// the last place the program tries.
#include "analysis/formatthread.h"
#include "engine/mediaengine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestEngineMissing : public QObject {
    Q_OBJECT
    QTemporaryDir standIn;

private slots:
    void initTestCase()
    {
        QVERIFY(standIn.isValid());
        QVERIFY(QDir(standIn.path()).mkdir(QStringLiteral("yt_dlp")));
        QFile init(standIn.path() + QStringLiteral("/yt_dlp/__init__.py"));
        QVERIFY(init.open(QIODevice::WriteOnly));
        init.write("raise ImportError('stand-in engine: not installed')\n");
        init.close();
        qunsetenv("QUILLOW_ENGINE_PATH");
        qputenv("PYTHONPATH", QFile::encodeName(standIn.path()));
        MediaEngine::startInterpreter();
        MediaEngine::warmUpAsync();
    }

    void extractReportsEngineMissing()
    {
        MediaEngine engine({{QStringLiteral("outtmpl"), QStringLiteral("%(title)s%(ext)s")}});
        EngineFailure failure;
        QVERIFY(!engine.extract(QStringLiteral("http://127.0.0.1:9/dash.html"), nullptr, &failure));
        QCOMPARE(failure.kind, EngineFailureKind::EngineMissing);
        QVERIFY(!engine.download(&failure));
        QCOMPARE(failure.kind, EngineFailureKind::EngineMissing);
    }

    void analysisGivesFailureForm()
    {
        QList<QVariantList> failures;
        auto *worker = new FormatThread(QStringLiteral("http://127.0.0.1:9/dash.html"), 4);
        connect(worker, &FormatThread::formatThread_exception, this,
                [&failures](QVariantList values) { failures.append(values); }, Qt::QueuedConnection);
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(failures.size() == 1, 30000);
        QCOMPARE(failures.first().mid(0, 2), QVariantList({QStringLiteral("error"), 4}));
        QVERIFY2(failures.first().value(2).toString().startsWith(QStringLiteral("engine missing")),
                 qPrintable(failures.first().value(2).toString()));
    }
};

QTEST_GUILESS_MAIN(TestEngineMissing)
#include "tst_e2e_enginemissing.moc"
