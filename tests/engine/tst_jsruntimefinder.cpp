/*
 * Tests JsRuntimeFinder at two levels through data tables: the reading of a version out of a
 * program's answer with the verdict on its age, then the whole search over an engine folder and a
 * PATH string. The search cases write small fake programs into a temporary folder, run the finder
 * over them and reduce what it returns to one string of name, version and folder. A row therefore
 * states which kind of runtime wins and also where it was found. The last case gives the search a
 * program that hangs, and bounds the time it may take.
 */
#include "engine/jsruntimefinder.h"
#include "support/fakeruntime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Which JavaScript runtime the engine is given. The runtimes here are small
// stand-ins that answer as the real ones do when asked for their version.
class TestJsRuntimeFinder : public QObject {
    Q_OBJECT

private slots:
    void versionIn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("newEnough");
        // Three versions stand in this answer, 2.9.6, 14.0 and 5.9; the one on deno's own line
        // counts.
        QTest::newRow("deno 2.9.6") << "deno" << "deno 2.9.6 (stable, release, x86_64-unknown-linux-gnu)\nv8 14.0\ntypescript 5.9"
                                    << "2.9.6" << true;
        // The lower bound itself passes. In the rows below, 2.2.12 fails on its second part and
        // 1.46.3 on its first, although 46 is more than 3.
        QTest::newRow("deno 2.3.0 is the oldest") << "deno" << "deno 2.3.0 (stable)" << "2.3.0" << true;
        QTest::newRow("deno 2.2.12 too old") << "deno" << "deno 2.2.12 (stable)" << "2.2.12" << false;
        QTest::newRow("deno 1.46 too old") << "deno" << "deno 1.46.3 (stable)" << "1.46.3" << false;
        QTest::newRow("node 22") << "node" << "v22.11.0" << "22.11.0" << true;
        QTest::newRow("node 20 too old") << "node" << "v20.20.2" << "20.20.2" << false;
        // Both QuickJS lines go by the name "quickjs", one with dates and one with numbers. 0.10.1
        // must pass although it is smaller than any date when read as numbers.
        QTest::newRow("quickjs") << "quickjs" << "QuickJS version 2024-01-13\nusage: qjs [options] [file [args]]"
                                 << "2024-01-13" << true;
        QTest::newRow("quickjs-ng") << "quickjs" << "QuickJS-ng version 0.10.1\nusage: qjs" << "0.10.1" << true;
        QTest::newRow("quickjs too old") << "quickjs" << "QuickJS version 2021-03-27" << "2021-03-27" << false;
        QTest::newRow("bun") << "bun" << "1.2.23" << "1.2.23" << true;
        // No version found gives an empty string, and an empty version is never new enough.
        QTest::newRow("deno answer without a version") << "deno" << "error: unknown option" << "" << false;
    }

    void versionIn()
    {
        QFETCH(QString, name);
        QFETCH(QString, output);
        QFETCH(QString, version);
        QFETCH(bool, newEnough);
        const auto kinds = JsRuntimeFinder::kinds();
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto &k) { return k.name == name; });
        // A failed QVERIFY returns from the function, so the end iterator is not dereferenced
        // below.
        QVERIFY(kind != kinds.end());
        QCOMPARE(JsRuntimeFinder::versionIn(*kind, output), version);
        QCOMPARE(JsRuntimeFinder::newEnough(*kind, version), newEnough);
    }

    void find_data()
    {
        // runtimes: "<folder>/<program>=<answer>", folder "engine" or "bin"
        QTest::addColumn<QStringList>("runtimes");
        QTest::addColumn<QString>("expected"); // "<name> <version> <folder>", or empty for none
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("deno on PATH") << QStringList{"bin/deno=deno 2.5.0 (stable)"} << "deno 2.5.0 bin";
        // The folder decides before the version does: 2.5.0 wins over the newer 2.9.9.
        QTest::newRow("engine folder before PATH")
            << QStringList{"bin/deno=deno 2.9.9 (stable)", "engine/deno=deno 2.5.0 (stable)"} << "deno 2.5.0 engine";
        QTest::newRow("deno before node") << QStringList{"bin/node=v24.1.0", "bin/deno=deno 2.4.1"} << "deno 2.4.1 bin";
        QTest::newRow("old deno passed over for node")
            << QStringList{"engine/deno=deno 1.46.3 (stable)", "bin/node=v22.2.0"} << "node 22.2.0 bin";
        // A runtime that is too old does not end the search for its kind: 2.1.0 is passed over and
        // 2.3.1 on PATH taken.
        QTest::newRow("old deno in the folder, new one on PATH")
            << QStringList{"engine/deno=deno 2.1.0", "bin/deno=deno 2.3.1"} << "deno 2.3.1 bin";
        QTest::newRow("old node passed over for quickjs")
            << QStringList{"bin/node=v20.20.2", "bin/qjs=QuickJS version 2025-04-26"} << "quickjs 2025-04-26 bin";
        QTest::newRow("bun last") << QStringList{"bin/bun=1.3.0", "bin/node=v18.19.0"} << "bun 1.3.0 bin";
        QTest::newRow("only old ones") << QStringList{"bin/node=v20.20.2", "bin/deno=deno 2.0.0"} << QString();
    }

    void find()
    {
        QFETCH(QStringList, runtimes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString engine = dir.filePath(QStringLiteral("engine"));
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(engine);
        QDir().mkpath(bin);
        for (const QString &runtime : runtimes) {
            // "bin/deno=deno 2.5.0 (stable)" gives where "bin", program "deno" and answer "deno
            // 2.5.0 (stable)".
            const QString where = runtime.section(QLatin1Char('/'), 0, 0);
            const QString program = runtime.section(QLatin1Char('/'), 1).section(QLatin1Char('='), 0, 0);
            const QString answer = runtime.section(QLatin1Char('='), 1);
            QVERIFY(makeFakeRuntime(dir.filePath(where), program, answer, program == QLatin1String("qjs") ? 1 : 0));
        }
        // An empty folder on PATH, and one that does not exist, change nothing.
        const QString path = QStringList{dir.filePath(QStringLiteral("none")), bin, dir.path()}.join(QDir::listSeparator());
        QStringList passedOver;
        const std::optional<JsRuntime> found = JsRuntimeFinder(engine, path).find(&passedOver);
        // Stays null when nothing is found; a null QString equals the empty one a row expects.
        QString got;
        if (found)
            got = QStringLiteral("%1 %2 %3").arg(found->name, found->version,
                                                 QFileInfo(found->path).dir().dirName());
        QVERIFY2(got == expected, qPrintable(got + QStringLiteral(" / passed over: ") + passedOver.join(QStringLiteral("; "))));
    }

    void hangingRuntimeIsPassedOver()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(makeFakeRuntime(dir.path(), QStringLiteral("deno"), QString(), 0, true));
        QStringList passedOver;
        QElapsedTimer timer;
        timer.start();
        // The engine folder is never made here, so the hanging deno on the path is the one
        // candidate.
        QVERIFY(!JsRuntimeFinder(dir.filePath(QStringLiteral("engine")), dir.path()).find(&passedOver));
        QVERIFY(timer.elapsed() < 20000);
        // The hang has to be reported as passed over, not merely survived.
        QCOMPARE(passedOver.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJsRuntimeFinder)
#include "tst_jsruntimefinder.moc"
