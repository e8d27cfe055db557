/*
 * Checks which engine candidates EngineSources::list offers for a variable and an engine folder,
 * and in what order. order_data() describes a folder by its file names and two pointer texts;
 * order() builds it afresh in a temporary directory, asks for the list and flattens the result to
 * strings of the form what=path. The files hold just a shebang line and are not run here, so the
 * rows are about names and order, not about engines that work.
 */
#include "engine/enginesources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Where the engine is looked for, and in which order.
class TestEngineSources : public QObject {
    Q_OBJECT
private slots:
    void order_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("engines");  // files in the engine folder
        QTest::addColumn<QString>("current");      // pointer texts; empty: no pointer
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QStringList>("expected"); // "<what>=<file name or path>"
        const QStringList both{"yt-dlp-2025.11.12", "yt-dlp-2026.12.06"};
        // An absolute path on this platform: /opt/engine, or C:/opt/engine.
        const QString opt = QDir::rootPath() + QStringLiteral("opt/engine");
        QTest::newRow("nothing set: the system's alone")
            << QString() << QStringList() << QString() << QString() << QStringList{"system="};
        // The test does not create the path in opt; the row expects it in the list all the same.
        QTest::newRow("variable first, then the system's")
            << opt << QStringList() << QString() << QString()
            << QStringList{"QUILLOW_ENGINE_PATH=" + opt, "system="};
        QTest::newRow("current, previous, system")
            << QString() << both << "yt-dlp-2026.12.06" << "yt-dlp-2025.11.12"
            << QStringList{"engine folder=yt-dlp-2026.12.06", "engine folder, previous=yt-dlp-2025.11.12", "system="};
        QTest::newRow("variable before the engine folder")
            << opt << both << "yt-dlp-2026.12.06" << "yt-dlp-2025.11.12"
            << QStringList{"QUILLOW_ENGINE_PATH=" + opt, "engine folder=yt-dlp-2026.12.06",
                           "engine folder, previous=yt-dlp-2025.11.12", "system="};
        // Tried all the same, so that the start line says it is gone.
        QTest::newRow("current deleted still listed")
            << QString() << QStringList{"yt-dlp-2025.11.12"} << "yt-dlp-2026.12.06" << "yt-dlp-2025.11.12"
            << QStringList{"engine folder=yt-dlp-2026.12.06", "engine folder, previous=yt-dlp-2025.11.12", "system="};
        // The file name at the end of this path is in the folder, so the row fails if the pointer
        // is cut down to its last part.
        QTest::newRow("pointer out of the folder ignored")
            << QString() << both << "../../bin/yt-dlp-2026.12.06" << "yt-dlp-2025.11.12"
            << QStringList{"engine folder, previous=yt-dlp-2025.11.12", "system="};
        // passwd is not in the folder, but neither is the deleted engine above, which is listed:
        // the form of the name has to make the difference, not whether the file exists.
        QTest::newRow("pointer to a file that is no engine ignored")
            << QString() << both << "passwd" << QString() << QStringList{"system="};
        QTest::newRow("previous the same as current listed once")
            << QString() << both << "yt-dlp-2026.12.06" << "yt-dlp-2026.12.06"
            << QStringList{"engine folder=yt-dlp-2026.12.06", "system="};
    }

    void order()
    {
        QFETCH(QString, variable);
        QFETCH(QStringList, engines);
        QFETCH(QString, current);
        QFETCH(QString, previous);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A failed QVERIFY in here returns from the lambda alone; the failure is recorded, but
        // order() runs on.
        const auto write = [&](const QString &name, const QByteArray &content) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        for (const QString &engine : engines)
            write(engine, "#!/usr/bin/env python3\n");
        if (!current.isEmpty())
            write(QStringLiteral("current"), current.toUtf8() + '\n');
        if (!previous.isEmpty())
            write(QStringLiteral("previous"), previous.toUtf8() + '\n');

        QStringList got;
        for (const EngineSource &source : EngineSources::list(variable, EngineFolder(dir.path()))) {
            QString where = source.path;
            // The temporary folder's name changes from run to run, so it is cut off: with /tmp/a,
            // six characters, mid(7) leaves the bare file name. Paths elsewhere, such as opt, stay
            // whole.
            if (where.startsWith(dir.path() + QLatin1Char('/')))
                where = where.mid(dir.path().size() + 1);
            got << source.what + QLatin1Char('=') + where;
        }
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestEngineSources)
#include "tst_enginesources.moc"
