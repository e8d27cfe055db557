// The JavaScript runtime the program hands to its engine, with a real deno
// (a CTest fixture fetches one and names it in QUILLOW_TEST_DENO): the start
// line names it with the version the engine itself finds, for engines that
// take a runtime; older engines are not given one and the line says so.
#include "support/enginefiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kSystemPath = QStringLiteral("/usr/bin:/bin");

// Whether the tested engine knows the js_runtimes setting and deno in it.
bool engineTakesDeno(QString *error)
{
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONPATH"), EngineFiles::testedEnginePath());
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    python.setProcessEnvironment(env);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import yt_dlp\n"
                                                       "try:\n"
                                                       "    from yt_dlp.globals import supported_js_runtimes as s\n"
                                                       "    print('deno' in s.value)\n"
                                                       "except ImportError:\n"
                                                       "    print(False)\n")});
    if (!python.waitForFinished(60000)) {
        *error = QStringLiteral("python did not answer");
        return false;
    }
    return python.readAllStandardOutput().trimmed() == "True";
}
} // namespace

class TestJsRuntime : public QObject {
    Q_OBJECT
    QString deno;
    QString denoVersion;
    bool takesDeno = false;

private slots:
    void initTestCase()
    {
        deno = qEnvironmentVariable("QUILLOW_TEST_DENO");
        QVERIFY2(QFileInfo(deno).isExecutable(),
                 "QUILLOW_TEST_DENO names no deno: ctest sets it and fetches deno first (the fixture input_deno: "
                 "tests/support/test_input.sh deno)");
        QProcess version;
        version.start(deno, {QStringLiteral("--version")});
        QVERIFY(version.waitForFinished(30000));
        denoVersion = QString::fromUtf8(version.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), 1, 1);
        QVERIFY2(!denoVersion.isEmpty(), "deno --version gave no version");
        QString error;
        takesDeno = engineTakesDeno(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void startLineNamesTheRuntime_data()
    {
        QTest::addColumn<QString>("where"); // "engine folder", "PATH" or "nowhere"
        QTest::newRow("deno in the engine folder") << "engine folder";
        QTest::newRow("deno on PATH") << "PATH";
        QTest::newRow("no runtime") << "nowhere";
    }

    void startLineNamesTheRuntime()
    {
        QFETCH(QString, where);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString engineFolder = data.path() + QStringLiteral("/" QUILLOW_APP_ID "/engine");
        const QString bin = data.path() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(engineFolder) && QDir().mkpath(bin));
        QString path = kSystemPath;
        QString placed;
        if (where == QLatin1String("engine folder")) {
            placed = engineFolder + QStringLiteral("/deno");
            QVERIFY(QFile::link(deno, placed));
            path = bin + QLatin1Char(':') + kSystemPath; // a folder on PATH without deno
        } else if (where == QLatin1String("PATH")) {
            placed = bin + QStringLiteral("/deno");
            QVERIFY(QFile::link(deno, placed));
            path = bin + QLatin1Char(':') + kSystemPath;
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("PATH"), path);
        const QStringList lines = EngineFiles::startLines(QStringLiteral(QUILLOW_PROGRAM), env);
        const QString line = EngineFiles::loadedLine(lines);
        QVERIFY2(line.contains(QLatin1String(" loaded from ")), qPrintable(lines.join(QLatin1Char('\n'))));

        QString expected;
        if (placed.isEmpty())
            expected = QStringLiteral("; no JavaScript runtime (deno, node, quickjs or bun) found: YouTube may fail");
        else if (takesDeno)
            // The version as the engine finds it, with the path it was given.
            expected = QStringLiteral("; JavaScript runtime: deno %1 (%2)").arg(denoVersion, placed);
        else
            expected = QStringLiteral("; JavaScript runtime deno %1 (%2) not used: this engine takes none")
                           .arg(denoVersion, placed);
        // The runtime's clause, at the end of the line or before a later note.
        QVERIFY2(line.endsWith(expected) || line.contains(expected + QLatin1String("; ")),
                 qPrintable(expected + QLatin1Char('\n') + line));
    }
};

QTEST_GUILESS_MAIN(TestJsRuntime)
#include "tst_e2e_jsruntime.moc"
