/*
 * Exercises EngineFolder on real files: staged downloads are installed one after another, and the
 * tests then look at which engine is current, which is previous and which files are left on disk.
 * A helper writes each staged file with a known text, so the installed engine can be recognised by
 * what it holds. Other tests feed the folder a bad pointer or a bad version and expect an empty
 * result or a refusal. The last one holds a kernel lock on an installed engine to see that
 * clean-up spares it. Every test works in its own temporary folder, so they share no state and can
 * run in any order.
 */
#include "engine/enginefolder.h"
#include "platform/kernellock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestEngineFolder : public QObject {
    Q_OBJECT
private slots:
    void installKeepsCurrentAndPrevious_data();
    void installKeepsCurrentAndPrevious();
    void pointerOutsideTheFolderIsIgnored_data();
    void pointerOutsideTheFolderIsIgnored();
    void badVersionIsRefused();
    void lineEndIsNoVersion();
    void markedEngineIsNotDeleted();

private:
    static QString stage(const QString &folder, const QString &content);
};

// Writes the file that install() is to take over and returns its path, or an empty string if it
// can't be opened. The content doubles as the name's suffix.
QString TestEngineFolder::stage(const QString &folder, const QString &content)
{
    // The engine folder does not exist before the first install, and opening a file does not
    // create its parents.
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/.download-") + content;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content.toUtf8());
    return path;
}

void TestEngineFolder::installKeepsCurrentAndPrevious_data()
{
    QTest::addColumn<QStringList>("versions");
    QTest::addColumn<QStringList>("keep");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QStringList>("files");
    // Passed with the last install only; it is about the engine that is current just before it.
    QTest::addColumn<bool>("currentFailed"); // before the last install
    QTest::newRow("first install has no previous")
        << QStringList{"2026.12.06"} << QStringList() << "2026.12.06" << QString() << QStringList{"yt-dlp-2026.12.06"} << false;
    QTest::newRow("second install keeps the first as previous")
        << QStringList{"2025.04.30", "2026.12.06"} << QStringList() << "2026.12.06" << "2025.04.30"
        << QStringList{"yt-dlp-2025.04.30", "yt-dlp-2026.12.06"} << false;
    // After two installs 2025.11.12 is current and 2025.04.30 previous. The third moves 2025.11.12
    // to previous, and 2025.04.30 has no role left.
    QTest::newRow("third install deletes the oldest")
        << QStringList{"2025.04.30", "2025.11.12", "2026.12.06"} << QStringList() << "2026.12.06" << "2025.11.12"
        << QStringList{"yt-dlp-2025.11.12", "yt-dlp-2026.12.06"} << false;
    // The keep list holds file names, not bare versions.
    QTest::newRow("an engine still in use is not deleted")
        << QStringList{"2025.04.30", "2025.11.12", "2026.12.06"} << QStringList{"yt-dlp-2025.04.30"} << "2026.12.06"
        << "2025.11.12" << QStringList{"yt-dlp-2025.04.30", "yt-dlp-2025.11.12", "yt-dlp-2026.12.06"} << false;
    // Were the current engine simply moved to previous, both would be 2026.12.06 and 2025.04.30
    // would be lost as the fallback.
    QTest::newRow("the same version again changes nothing")
        << QStringList{"2025.04.30", "2026.12.06", "2026.12.06"} << QStringList() << "2026.12.06" << "2025.04.30"
        << QStringList{"yt-dlp-2025.04.30", "yt-dlp-2026.12.06"} << false;
    // 2026.12.07 is current when the last install comes, but is marked as failed: it is deleted
    // and 2025.04.30 stays previous. The version then goes down to 2026.12.06, so the order of
    // installs counts, not the higher number.
    QTest::newRow("a current engine that failed its check does not become the previous")
        << QStringList{"2025.04.30", "2026.12.07", "2026.12.06"} << QStringList() << "2026.12.06" << "2025.04.30"
        << QStringList{"yt-dlp-2025.04.30", "yt-dlp-2026.12.06"} << true;
}

void TestEngineFolder::installKeepsCurrentAndPrevious()
{
    QFETCH(QStringList, versions);
    QFETCH(QStringList, keep);
    QFETCH(QString, current);
    QFETCH(QString, previous);
    QFETCH(QStringList, files);
    QFETCH(bool, currentFailed);
    QTemporaryDir dir;
    EngineFolder folder(dir.path() + QStringLiteral("/engine"));
    for (int i = 0; i < versions.size(); ++i) {
        QString error;
        const bool last = i == versions.size() - 1;
        QVERIFY2(folder.install(stage(folder.path(), versions[i]), versions[i], keep, &error, last && currentFailed),
                 qPrintable(error));
    }
    QCOMPARE(EngineFolder::versionOf(folder.current()), current);
    QCOMPARE(EngineFolder::versionOf(folder.previous()), previous);
    // entryList sorts by name, so the expected lists must be in that order too.
    QCOMPARE(QDir(folder.path()).entryList({"yt-dlp-*"}, QDir::Files), files);
    // No staged file may remain after an install. Names with a leading dot are listed only with
    // QDir::Hidden; without it this check would pass whatever was left.
    QCOMPARE(QDir(folder.path()).entryList({".download-*"}, QDir::Files | QDir::Hidden), QStringList());
    // The staged text was the version, so this shows that the current file holds the last download
    // and not just its name.
    QFile engine(folder.current());
    QVERIFY(engine.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(engine.readAll()), current);
}

void TestEngineFolder::pointerOutsideTheFolderIsIgnored_data()
{
    QTest::addColumn<QByteArray>("pointer");
    QTest::newRow("parent folder") << QByteArray("../yt-dlp-2026.12.06\n");
    QTest::newRow("absolute path") << QByteArray("/etc/passwd\n");
    QTest::newRow("not an engine name") << QByteArray("evil.py\n");
    // A well-formed name is not enough: the file must also exist in the folder.
    QTest::newRow("engine file that is gone") << QByteArray("yt-dlp-2027.01.01\n");
    QTest::newRow("empty") << QByteArray();
}

void TestEngineFolder::pointerOutsideTheFolderIsIgnored()
{
    QFETCH(QByteArray, pointer);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("engine"));
    // The target of the "parent folder" row really exists, so that row can't pass merely because
    // the file is missing.
    QFile outside(dir.path() + QStringLiteral("/yt-dlp-2026.12.06"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    QFile file(dir.path() + QStringLiteral("/engine/current"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pointer);
    file.close();
    QCOMPARE(EngineFolder(dir.path() + QStringLiteral("/engine")).current(), QString());
}

void TestEngineFolder::badVersionIsRefused()
{
    QTemporaryDir dir;
    EngineFolder folder(dir.path());
    QString error;
    // The version becomes part of the engine's file name, where "../" could lead out of the
    // folder.
    QVERIFY(!folder.install(stage(dir.path(), QStringLiteral("x")), QStringLiteral("../../x"), {}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(folder.current(), QString());
}

// In a regular expression "$" also matches before a final line end, so a check resting on it would
// accept these strings.
void TestEngineFolder::lineEndIsNoVersion()
{
    QTemporaryDir dir;
    EngineFolder folder(dir.path());
    QCOMPARE(EngineFolder::versionOf(QStringLiteral("yt-dlp-2026.12.06\n")), QString());
    QString error;
    QVERIFY(!folder.install(stage(dir.path(), QStringLiteral("x")), QStringLiteral("2026.12.06\n"), {}, &error));
    QCOMPARE(QDir(dir.path()).entryList({"yt-dlp-*"}, QDir::Files), QStringList());
}

void TestEngineFolder::markedEngineIsNotDeleted()
{
    // The mark a running copy holds on the engine it loaded (EngineMarks);
    // here this process's own, which conflicts all the same.
    QTemporaryDir dir;
    EngineFolder folder(dir.path() + QStringLiteral("/engine"));
    QString error;
    QVERIFY2(folder.install(stage(folder.path(), QStringLiteral("2025.04.30")), QStringLiteral("2025.04.30"), {}, &error),
             qPrintable(error));
    KernelLock mark;
    // At this point current() is 2025.04.30, the engine that two more installs would otherwise
    // delete.
    QCOMPARE(mark.tryLock(folder.current(), KernelLock::Mode::Shared, false), KernelLock::Result::Locked);
    // The keep list stays empty here, so the lock alone protects the oldest engine.
    for (const QString version : {QStringLiteral("2025.11.12"), QStringLiteral("2026.12.06")})
        QVERIFY2(folder.install(stage(folder.path(), version), version, {}, &error), qPrintable(error));
    QCOMPARE(QDir(folder.path()).entryList({"yt-dlp-*"}, QDir::Files),
             QStringList({"yt-dlp-2025.04.30", "yt-dlp-2025.11.12", "yt-dlp-2026.12.06"}));
    // Once no copy runs on it, the next install deletes it.
    mark.unlock();
    QVERIFY2(folder.install(stage(folder.path(), QStringLiteral("2026.12.07")), QStringLiteral("2026.12.07"), {}, &error),
             qPrintable(error));
    // One install removes two engines: 2025.04.30, now unmarked, and 2025.11.12, which has just
    // stopped being the previous one. Clean-up therefore covers older leftovers as well.
    QCOMPARE(QDir(folder.path()).entryList({"yt-dlp-*"}, QDir::Files),
             QStringList({"yt-dlp-2026.12.06", "yt-dlp-2026.12.07"}));
}

QTEST_APPLESS_MAIN(TestEngineFolder)
#include "tst_enginefolder.moc"
