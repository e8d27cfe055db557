// Where the program takes its engine from, seen the way a user sees it: the
// real program started on a data folder of its own, with real engine files
// in its engine folder, and the start line it prints.
#include "support/enginefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Each row sets up an engine folder and environment, starts the real program with them, and
// compares the start line it prints with the line the row predicts. The packed engine, its version
// and the system engine's version and folder are found once in initTestCase and shared by the
// rows. For each row, startLine lets put write the pointer files and the engine files they name,
// while place supplies the same file names to put and to the expected text. The line is then read
// from left to right: first the engine that was loaded, then the reason for each place passed
// over.
const QString kBroken = QStringLiteral("yt-dlp-2099.01.01");
} // namespace

class TestEngineOrder : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The rows copy this file or name it by path. They don't change it, since later rows need it
    // whole.
    QString engine; // the tested engine as an engine file
    // Does double duty: it is the version expected in the start line and the last part of a good
    // engine's file name.
    QString version;
    QString systemVersion, systemFolder;

private slots:
    // Qt Test runs no row if a check fails here, so the rows can rely on these fields being
    // filled.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        engine = dir.filePath(QStringLiteral("packed"));
        QString error;
        QVERIFY2(EngineFiles::packTestedEngine(engine, &version, &error), qPrintable(error));
        QVERIFY2(EngineFiles::importedEngine(QString(), &systemVersion, &systemFolder, &error), qPrintable(error));
    }

    void startLine_data()
    {
        // current, previous: what the pointers name: "good" (the tested
        // engine), a kind of broken file, "gone" (named but deleted), or
        // empty for no pointer. variable: QUILLOW_ENGINE_PATH's value.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("loaded");     // "current", "previous", "variable", "system"
        QTest::addColumn<QStringList>("passed"); // what the start line gives for each place passed over
        QTest::newRow("current engine") << "good" << QString() << QString() << "current" << QStringList();
        QTest::newRow("corrupted current: the previous, and it says so")
            << "truncated" << "good" << QString() << "previous" << QStringList{"engine folder %current: ZipImportError"};
        QTest::newRow("HTML page as current: the previous")
            << "html" << "good" << QString() << "previous" << QStringList{"engine folder %current: ZipImportError"};
        QTest::newRow("current deleted: the previous")
            << "gone" << "good" << QString() << "previous" << QStringList{"engine folder %current: not found"};
        QTest::newRow("current without the engine: the previous")
            << "noengine" << "good" << QString() << "previous"
            << QStringList{"engine folder %current: holds no yt_dlp package"};
        // The failed import leaves part of the broken engine loaded; the
        // previous one must not be mixed with it (it would give its version).
        QTest::newRow("current failing midway through its import: the previous")
            << "damaged" << "good" << QString() << "previous"
            << QStringList{"engine folder %current: ImportError: damaged"};
        // The two kinds get different file names from place: yt-dlp-2099.01.01 for the truncated
        // file and yt-dlp-2098.01.01 for the damaged one. With one shared name, the second put
        // would write over the first file and both pointers would name the same engine.
        QTest::newRow("both broken: the system's")
            << "truncated" << "damaged" << QString() << "system"
            << QStringList{"engine folder %current: ZipImportError",
                           "engine folder, previous %previous: ImportError: damaged"};
        QTest::newRow("no engine folder: the system's") << QString() << QString() << QString() << "system" << QStringList();
        QTest::newRow("engine file named by the variable") << QString() << QString() << "%engine" << "variable" << QStringList();
        QTest::newRow("variable before the engine folder") << "good" << QString() << "%engine" << "variable" << QStringList();
        QTest::newRow("variable naming nothing: the engine folder")
            << "good" << QString() << "%dir/nothing" << "current"
            << QStringList{"QUILLOW_ENGINE_PATH %dir/nothing: not found"};
        QTest::newRow("variable naming a folder without the engine: the engine folder")
            << "good" << QString() << "%dir" << "current" << QStringList{"QUILLOW_ENGINE_PATH %dir: holds no yt_dlp package"};
    }

    void startLine()
    {
        QFETCH(QString, current);
        QFETCH(QString, previous);
        QFETCH(QString, variable);
        QFETCH(QString, loaded);
        QFETCH(QStringList, passed);

        // Every row gets a new data folder, so no pointer or engine file is left over from the row
        // before.
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QTemporaryDir empty;
        // The engine folder of that data folder, as the program names it.
        const QString folder = data.path() + QStringLiteral("/" QUILLOW_APP_ID "/engine");
        // The folder is made even for rows without pointers, which therefore start the program on
        // an empty engine folder.
        QVERIFY(QDir().mkpath(folder));
        // The path is worked out for "gone" too, because the start line is expected to name a file
        // that isn't there.
        const QString currentFile = current.isEmpty() ? QString() : folder + QLatin1Char('/') + place(current, version);
        const QString previousFile = previous.isEmpty() ? QString() : folder + QLatin1Char('/') + place(previous, version);
        if (!current.isEmpty())
            QVERIFY(put(folder, QStringLiteral("current"), current, version));
        if (!previous.isEmpty())
            QVERIFY(put(folder, QStringLiteral("previous"), previous, version));
        // Row texts are written before the temporary paths exist, so they carry marks that are
        // filled in here. "%dir/nothing" becomes a path inside the empty folder at which no file
        // was made.
        const auto expand = [&](QString text) {
            return text.replace(QStringLiteral("%current"), currentFile)
                .replace(QStringLiteral("%previous"), previousFile)
                .replace(QStringLiteral("%engine"), engine)
                .replace(QStringLiteral("%dir"), empty.path());
        };

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        // A value inherited from the tester's own environment would otherwise be tried in the rows
        // that leave the variable unset.
        env.remove(QStringLiteral("QUILLOW_ENGINE_PATH"));
        if (!variable.isEmpty())
            env.insert(QStringLiteral("QUILLOW_ENGINE_PATH"), expand(variable));
        const QStringList lines = EngineFiles::startLines(QStringLiteral(QUILLOW_PROGRAM), env);
        const QString line = EngineFiles::loadedLine(lines);

        QString expected;
        if (loaded == QLatin1String("system"))
            expected = QStringLiteral("yt-dlp %1 loaded from %2 (system)").arg(systemVersion, systemFolder);
        else if (loaded == QLatin1String("variable"))
            expected = QStringLiteral("yt-dlp %1 loaded from %2 (QUILLOW_ENGINE_PATH)").arg(version, engine);
        else if (loaded == QLatin1String("current"))
            expected = QStringLiteral("yt-dlp %1 loaded from %2 (engine folder)").arg(version, currentFile);
        else
            expected = QStringLiteral("yt-dlp %1 loaded from %2 (engine folder, previous)").arg(version, previousFile);
        // The closing "; " makes the match cover the whole first clause. For a truncated current
        // and a good previous, the text is "engine: yt-dlp VERSION loaded from
        // FOLDER/yt-dlp-VERSION (engine folder, previous); passed over: ".
        expected = QStringLiteral("engine: ") + expected + QStringLiteral("; ");
        if (!passed.isEmpty())
            expected += QStringLiteral("passed over: ");
        QVERIFY2(line.startsWith(expected), qPrintable(expected + QStringLiteral("\n") + lines.join(QLatin1Char('\n'))));
        // Each place passed over, in order, with why.
        QString rest = line.mid(expected.size());
        // A reason is matched only by its beginning, so the error text that may follow
        // "ZipImportError" is left open. The cut after the next "; " skips that text and puts the
        // following reason at the front, which is how the order gets checked.
        for (const QString &reason : passed) {
            QVERIFY2(rest.startsWith(expand(reason)), qPrintable(expand(reason) + QStringLiteral("\n") + line));
            rest = rest.mid(rest.indexOf(QStringLiteral("; ")) + 2);
        }
        // Once the listed reasons are consumed, one more place passed over would begin with one of
        // these two prefixes.
        QVERIFY2(!rest.startsWith(QLatin1String("engine folder")) && !rest.startsWith(QLatin1String("QUILLOW_")),
                 qPrintable(line));
        // The program goes on with the engine it loaded.
        QCOMPARE(lines.filter(QStringLiteral("could not be loaded")), QStringList());
    }

private:
    // The file name a pointer gives for a kind of file.
    static QString place(const QString &kind, const QString &version)
    {
        // Kinds without a name of their own here, which are truncated, html, gone and noengine,
        // share kBroken. A row can use only one of them, or the two pointers would name the same
        // file.
        return kind == QLatin1String("good") ? QStringLiteral("yt-dlp-") + version
                                             : (kind == QLatin1String("damaged") ? QStringLiteral("yt-dlp-2098.01.01")
                                                                                 : kBroken);
    }

    // Writes a pointer and the file of that kind it names.
    bool put(const QString &folder, const QString &pointer, const QString &kind, const QString &version)
    {
        const QString name = place(kind, version);
        const QString path = folder + QLatin1Char('/') + name;
        QFile pointerFile(folder + QLatin1Char('/') + pointer);
        if (!pointerFile.open(QIODevice::WriteOnly))
            return false;
        // The pointer holds a bare file name and a newline, not a path; the file itself lies
        // beside the pointer in the engine folder.
        pointerFile.write(name.toUtf8() + '\n');
        pointerFile.close();
        // The pointer is already written, so stopping here leaves it naming a file that doesn't
        // exist.
        if (kind == QLatin1String("gone"))
            return true;
        QString error;
        // QFile::copy doesn't overwrite, so a row with "good" for both pointers would fail at the
        // second copy, both having the same name.
        if (kind == QLatin1String("good"))
            return QFile::copy(engine, path);
        if (kind == QLatin1String("noengine"))
            return EngineFiles::packFiles(path, {{QStringLiteral("__main__.py"), "print('hello')\n"}}, &error);
        // The package imports its version module before it raises. Python then drops the failed
        // yt_dlp but keeps yt_dlp.version among its loaded modules, and a second engine imported
        // over it could report 2099.01.01. The file is named 2098.01.01, so that number can only
        // come from the module.
        if (kind == QLatin1String("damaged"))
            return EngineFiles::packFiles(path,
                                          {{QStringLiteral("yt_dlp/__init__.py"),
                                            "from . import version\nfrom .version import __version__\n"
                                            "raise ImportError('damaged')\n"},
                                           {QStringLiteral("yt_dlp/version.py"), "__version__ = '2099.01.01'\n"}},
                                          &error);
        QFile source(engine);
        QFile file(path);
        if (!source.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
            return false;
        if (kind == QLatin1String("html"))
            return file.write("<!DOCTYPE html>\n<html><body>Not Found</body></html>\n") > 0;
        // A zip archive keeps its directory at the end, so the first half of the file can't be
        // opened as an archive.
        return file.write(source.read(source.size() / 2)) > 0; // truncated
    }
};

QTEST_GUILESS_MAIN(TestEngineOrder)
#include "tst_e2e_engineorder.moc"
