// The program's check of an engine file, as the updater runs it before an
// engine is ever used: a process of its own with no window, which names the
// version of the engine in that file and in no other place.
#include "support/enginefiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestEngineCheck : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Filled once by initTestCase together with version; the rows only read them, and the
    // cut-short fixture is made from this file.
    QString engine; // the tested engine, packed as an engine file
    QString version;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        engine = dir.filePath(QStringLiteral("yt-dlp"));
        QString error;
        QVERIFY2(EngineFiles::packTestedEngine(engine, &version, &error), qPrintable(error));
    }

    void check_data()
    {
        QTest::addColumn<QString>("file"); // "engine", or the name of a fixture below
        // An empty reason stands for success; else it is a part of the one line expected on
        // standard error.
        QTest::addColumn<QString>("reason");
        QTest::newRow("engine file") << "engine" << QString();
        QTest::newRow("HTML page in its place") << "html" << "not a Zip file";
        // A Zip file has its directory at the end, so the first half alone is not recognised as
        // one.
        QTest::newRow("cut short") << "truncated" << "not a Zip file";
        QTest::newRow("empty") << "empty" << "ZipImportError";
        // Python would go on to the system's engine and import that one.
        QTest::newRow("archive without the engine") << "noengine" << "holds no yt_dlp package";
        QTest::newRow("engine that fails to import") << "damaged" << "ImportError: damaged";
        QTest::newRow("engine that names no version") << "noversion" << "names no version";
        QTest::newRow("no such file") << "missing" << "not found";
    }

    void check()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        const QString path = fixture(file);
        // fixture() returns an empty path when it could not make the file; the row "no such file"
        // gets a path all the same.
        QVERIFY(!path.isEmpty());

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display: a window, or a GUI application object, would end the
        // program here.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUILLOW_PROGRAM), {QStringLiteral("--check-engine"), path});
        QVERIFY(program.waitForFinished(60000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        if (reason.isEmpty()) {
            QVERIFY2(program.exitCode() == 0, qPrintable(err));
            // The whole output is compared: the version and one newline, nothing before or after.
            QCOMPARE(out, version + QLatin1Char('\n'));
            QCOMPARE(err, QString());
        } else {
            QCOMPARE(program.exitCode(), 1);
            QCOMPARE(out, QString());
            // One newline in all, and that at the end, means exactly one line; a Python traceback
            // would fail here.
            QVERIFY2(err.endsWith(QLatin1Char('\n')) && err.count(QLatin1Char('\n')) == 1, qPrintable(err));
            QVERIFY2(err.startsWith(QStringLiteral("engine: ") + path + QStringLiteral(" failed its check: ")),
                     qPrintable(err));
            QVERIFY2(err.contains(reason), qPrintable(err));
        }
    }

    void fileArgumentIsNeeded()
    {
        QProcess program;
        program.start(QStringLiteral(QUILLOW_PROGRAM), {QStringLiteral("--check-engine")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }

private:
    // Makes the file a row names and returns its path. Files are named after their fixture inside
    // the shared temporary folder; "engine" is the packed engine itself and is not rewritten.
    QString fixture(const QString &name)
    {
        if (name == QLatin1String("engine"))
            return engine;
        const QString path = dir.filePath(name);
        // Clears any earlier file of that name; for "missing" this makes sure that the path leads
        // nowhere.
        QFile::remove(path);
        QString error;
        QFile file(path);
        // Opening for writing already creates the file with no content, which is all "empty"
        // needs. The files are closed, and so written out, when they go out of scope at the
        // return.
        if (name == QLatin1String("html") || name == QLatin1String("truncated") || name == QLatin1String("empty")) {
            QFile source(engine);
            if (!source.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
                return {};
            if (name == QLatin1String("html"))
                file.write("<!DOCTYPE html>\n<html><head><title>Rate limited</title></head><body></body></html>\n");
            else if (name == QLatin1String("truncated"))
                file.write(source.read(source.size() / 2));
            return path;
        }
        QMap<QString, QByteArray> files;
        if (name == QLatin1String("noengine"))
            files.insert(QStringLiteral("__main__.py"), "print('hello')\n");
        else if (name == QLatin1String("damaged"))
            files.insert(QStringLiteral("yt_dlp/__init__.py"), "from .version import __version__\nraise ImportError('damaged')\n");
        else if (name == QLatin1String("noversion"))
            files.insert(QStringLiteral("yt_dlp/__init__.py"), "\n");
        else
            return path; // missing
        // Goes into "noengine" too: that archive has a yt_dlp folder with a version module but no
        // __init__.py, and must still be reported as holding no package.
        files.insert(QStringLiteral("yt_dlp/version.py"), "__version__ = '2099.01.01'\n");
        // Inserting under the same key replaces the entry above, so version.py is there but sets
        // no version.
        if (name == QLatin1String("noversion"))
            files.insert(QStringLiteral("yt_dlp/version.py"), "\n");
        if (!EngineFiles::packFiles(path, files, &error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        return path;
    }
};

QTEST_GUILESS_MAIN(TestEngineCheck)
#include "tst_e2e_enginecheck.moc"
