// The real program says on standard output which engine it loaded, and an
// engine without an extractor table only costs it the warm-up.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The line the program should print for the engine on this module path,
// as the same Python reports it.
QString expectedLine(const QString &enginePath)
{
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONPATH"), enginePath);
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    python.setProcessEnvironment(env);
    python.start(QStringLiteral(QUILLOW_PYTHON),
                 {QStringLiteral("-c"), QStringLiteral("import os, yt_dlp; from yt_dlp.version import __version__ as v; "
                                                       "print('engine: yt-dlp %s loaded from %s' % "
                                                       "(v, os.path.dirname(yt_dlp.__file__)))")});
    if (!python.waitForFinished(30000))
        return QStringLiteral("(python did not answer)");
    const QString where = enginePath.isEmpty() ? QStringLiteral("system") : QStringLiteral("QUILLOW_ENGINE_PATH");
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed() + QStringLiteral(" (%1); ").arg(where);
}
} // namespace

class TestStartLine : public QObject {
    Q_OBJECT
private slots:
    void namesTheEngine_data()
    {
        QTest::addColumn<QString>("enginePath");
        QTest::addColumn<QString>("alsoPrinted");
        // In the second engine run QUILLOW_ENGINE_PATH holds the other version:
        // this row shows that run really loads it.
        QTest::newRow("engine the tests run with") << QString::fromLocal8Bit(qgetenv("QUILLOW_ENGINE_PATH")) << QString();
        QTest::newRow("stand-in without extractor table")
            << QStringLiteral(QUILLOW_STANDIN_ENGINE)
            << QStringLiteral("engine: warm-up skipped: this engine has no extractor table");
    }

    void namesTheEngine()
    {
        QFETCH(QString, enginePath);
        QFETCH(QString, alsoPrinted);
        const QString expected = expectedLine(enginePath);
        QVERIFY2(expected.startsWith(QStringLiteral("engine: yt-dlp ")), qPrintable(expected));
        if (!enginePath.isEmpty())
            QVERIFY2(expected.contains(QStringLiteral(" loaded from ") + enginePath + QStringLiteral("/yt_dlp (")),
                     qPrintable(expected));

        // A runtime folder of its own, so that no other running copy takes
        // this start over.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLOW_ENGINE_PATH"), enginePath);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QUILLOW_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));

        QStringList lines;
        QDeadlineTimer deadline(60000);
        const auto startLine = [&] {
            const QStringList found = lines.filter(QStringLiteral(" loaded from "));
            return found.isEmpty() ? QString() : found.first();
        };
        const auto done = [&] {
            return startLine().startsWith(expected) && (alsoPrinted.isEmpty() || lines.contains(alsoPrinted));
        };
        while (!done() && !deadline.hasExpired() && program.state() == QProcess::Running) {
            program.waitForReadyRead(500);
            while (program.canReadLine())
                lines << QString::fromUtf8(program.readLine()).trimmed();
        }
        // Still running once the warm-up is over or skipped.
        QTest::qWait(500);
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished(10000);
        lines << QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'));
        QVERIFY2(done(), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(running, qPrintable(lines.join(QLatin1Char('\n'))));
        // The engine line comes once, before any other engine line.
        QCOMPARE(lines.filter(QStringLiteral("engine: ")).first(), startLine());
        QCOMPARE(lines.filter(QStringLiteral(" loaded from ")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStartLine)
#include "tst_e2e_startline.moc"
