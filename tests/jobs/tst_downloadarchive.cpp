// The record of what was downloaded from lists, in the engine's archive
// format: reading a user's own file, adding to it without losing a line,
// and the set the window asks, read and written off its thread.
#include "jobs/archiveindex.h"
#include "jobs/archives.h"
#include "jobs/downloadarchive.h"
#include "platform/userdatafolder.h"
#include "support/folderaccess.h"
#include "support/pipefile.h"
#include "support/skips.h"
#include "support/tmpfsmount.h"
#include "support/wholefilelock.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QOperatingSystemVersion>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <optional>

using Status = DownloadArchive::Status;
Q_DECLARE_METATYPE(DownloadArchive::Status)

namespace {
// CRLF, blank lines, blanks around a line, bytes that are no UTF-8, and a
// last line without its newline: a write cut short.
const QByteArray kUsersFile = "youtube dQw4w9WgXcQ\r\n\r\n  generic entry-3  \r\n\n\xff\xfe not ours\nvimeo 76979871";

bool writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Puts a thing that is no archive at `path`: a pipe, a folder or a file over
// the cap. Where the platform has no such thing, `unsupported` says why.
bool makeThing(const QString &kind, const QString &path, QString *unsupported)
{
    if (kind == QLatin1String("fifo"))
        return makePipeFile(path, unsupported);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    QFile file(path);
    // Sparse: the size is what counts, not the blocks.
    return file.open(QIODevice::WriteOnly) && file.write("youtube a\n") == 10
           && file.resize(DownloadArchive::kLargestArchive + 1);
}

// Runs `work` on another thread; fails instead of hanging when it blocks.
template <typename T>
std::optional<T> withoutBlocking(const std::function<T()> &work)
{
    auto future = std::async(std::launch::async, work);
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

// Whether `ids` holds exactly `lines`.
bool holdsExactly(const ArchiveIds &ids, const QStringList &lines)
{
    if (ids.size() != lines.size())
        return false;
    for (const QString &line : lines) {
        if (!ids.contains(line))
            return false;
    }
    return true;
}

// A process that holds an exclusive kernel lock on `path` itself, as the
// engine does while it adds a line, until it is killed.
bool holdLock(QProcess &holder, const QString &path)
{
    holder.start(QStringLiteral(QUILLOW_LOCK_HOLDER), {QStringLiteral("--whole"), path});
    return holder.waitForReadyRead(10000) && holder.readAll().startsWith("held");
}

void endHolder(QProcess &holder)
{
    holder.kill(); // SIGKILL, or TerminateProcess on Windows
    holder.waitForFinished(10000);
}
} // namespace

class TestDownloadArchive : public QObject {
    Q_OBJECT
private slots:
    void idsAreRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("a user's file: CRLF, blank lines, blanks around; its last line cut short is not read")
            << kUsersFile
            << QStringList{"youtube dQw4w9WgXcQ", "generic entry-3", QString::fromUtf8("\xff\xfe not ours").trimmed()};
        QTest::newRow("the same file ending in its newline") << kUsersFile + "\n"
            << QStringList{"youtube dQw4w9WgXcQ", "generic entry-3", QString::fromUtf8("\xff\xfe not ours").trimmed(),
                           "vimeo 76979871"};
        QTest::newRow("an empty file") << QByteArray() << QStringList{};
        QTest::newRow("blank lines only") << QByteArray("\r\n \n\t\n") << QStringList{};
        QTest::newRow("one line cut short") << QByteArray("youtube dQw4") << QStringList{};
    }

    void idsAreRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, ids);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(writeFile(path, bytes));
        DownloadArchive archive(path);
        ArchiveIds read;
        bool whole = false;
        QCOMPARE(archive.read(&read, &whole), Status::Done);
        QVERIFY(whole);
        QVERIFY(holdsExactly(read, ids));
        QVERIFY(!read.contains(QStringLiteral("youtube other")));
    }

    // An entry a list gave without its extractor ("? <id>") is found by its
    // id under any extractor; a line without a blank is no extractor's.
    void anIdWithoutItsExtractor_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("a whole line") << "generic entry-3" << true;
        QTest::newRow("another extractor's") << "youtube entry-3" << false;
        QTest::newRow("the id under any extractor") << "? entry-3" << true;
        QTest::newRow("an id of two words") << "? a b" << true;
        QTest::newRow("an id nowhere") << "? entry-4" << false;
        QTest::newRow("a line of one word, whole") << "lonely" << true;
        QTest::newRow("a line of one word is no id") << "? lonely" << false;
        QTest::newRow("blank") << " " << false;
    }

    void anIdWithoutItsExtractor()
    {
        QFETCH(QString, asked);
        QFETCH(bool, found);
        ArchiveIds ids;
        for (const char *line : {"generic entry-3", "youtube dQw4w9WgXcQ", "odd a b", "lonely", ""})
            ids.insert(QString::fromLatin1(line));
        QCOMPARE(ids.size(), 4);
        QCOMPARE(ids.contains(asked), found);
    }

    void noArchiveIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Status>("status");
        QTest::newRow("no file") << "none" << Status::Done;
        QTest::newRow("a pipe, without blocking") << "fifo" << Status::Failed;
        QTest::newRow("a folder") << "folder" << Status::Failed;
        QTest::newRow("a file over the cap") << "large" << Status::Failed;
    }

    void noArchiveIsRead()
    {
        QFETCH(QString, kind);
        QFETCH(Status, status);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QString unsupported;
        if (kind != QLatin1String("none") && !makeThing(kind, path, &unsupported)) {
            if (!unsupported.isEmpty())
                QSKIP(qPrintable(unsupported));
            QFAIL("could not make the file");
        }
        ArchiveIds ids;
        const std::optional<Status> read = withoutBlocking<Status>([&] {
            bool whole = false;
            return DownloadArchive(path).read(&ids, &whole);
        });
        if (!read)
            writeFile(path, QByteArray()); // lets the blocked read end
        QVERIFY2(read, "reading blocked");
        QCOMPARE(*read, status);
        QVERIFY(ids.isEmpty());
    }

    // Each read takes in what was added since; a file written anew, cut
    // short or removed is read whole again, and one unchanged not at all.
    void readsTakeInWhatChanged_data()
    {
        QTest::addColumn<QString>("how"); // what another program does to the file
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("nothing changed") << "nothing" << QByteArray() << false << QStringList{};
        QTest::newRow("a line added") << "append" << QByteArray("generic c\n") << false << QStringList{"generic c"};
        QTest::newRow("a line being added") << "append" << QByteArray("generic c") << false << QStringList{};
        QTest::newRow("written anew, the same size") << "anew" << QByteArray("generic x\ngeneric y\n") << true
                                                     << QStringList{"generic x", "generic y"};
        QTest::newRow("written anew, longer") << "anew" << QByteArray("generic x\ngeneric y\ngeneric z\n") << true
                                              << QStringList{"generic x", "generic y", "generic z"};
        QTest::newRow("cut short") << "anew" << QByteArray("generic a\n") << true << QStringList{"generic a"};
        QTest::newRow("removed") << "remove" << QByteArray() << true << QStringList{};
    }

    void readsTakeInWhatChanged()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, then);
        QFETCH(bool, whole);
        QFETCH(QStringList, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(writeFile(path, "generic a\ngeneric b\n"));
        DownloadArchive archive(path);
        ArchiveIds first;
        bool wasWhole = false;
        QCOMPARE(archive.read(&first, &wasWhole), Status::Done);
        QVERIFY(holdsExactly(first, {"generic a", "generic b"}));
        QTest::qWait(20); // a time of its own for the change
        if (how == QLatin1String("remove"))
            QVERIFY(QFile::remove(path));
        else if (how == QLatin1String("append"))
            QVERIFY(writeFile(path, then, QIODevice::Append));
        else if (how == QLatin1String("anew"))
            QVERIFY(writeFile(path, then));
        ArchiveIds next;
        QCOMPARE(archive.read(&next, &wasWhole), Status::Done);
        QCOMPARE(wasWhole, whole);
        QVERIFY(holdsExactly(next, read));
    }

    void recordAddsTheLineOnce_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("the user's lines stay byte for byte; the one cut short stays a line of its own")
            << kUsersFile << "youtube new" << kUsersFile + "\nyoutube new\n";
        QTest::newRow("after a last newline") << QByteArray("generic a\r\n") << "generic b"
                                              << QByteArray("generic a\r\ngeneric b\n");
        QTest::newRow("an empty file") << QByteArray() << "generic b" << QByteArray("generic b\n");
        QTest::newRow("no file") << QByteArray("none") << "generic b" << QByteArray("generic b\n");
        QTest::newRow("a line already there, blanks and CR around it")
            << kUsersFile << "generic entry-3" << kUsersFile;
        QTest::newRow("an id given with blanks around it") << QByteArray() << " generic b " << QByteArray("generic b\n");
    }

    void recordAddsTheLineOnce()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, id);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(before == "none" || writeFile(path, before));
        DownloadArchive archive(path);
        ArchiveIds read;
        bool whole = false;
        QCOMPARE(archive.record(id, &read, &whole), Status::Done);
        QCOMPARE(readFile(path), after);
        // Appended to in place: nothing is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("archive.txt")});
        // A second program reads what the first wrote.
        ArchiveIds again;
        QCOMPARE(DownloadArchive(path).read(&again, &whole), Status::Done);
        QVERIFY(again.contains(id));
    }

    void missingFoldersAreMadePrivate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data/archives"));
        DownloadArchive archive(folder + QStringLiteral("/one.txt"));
        ArchiveIds read;
        bool whole = false;
        QCOMPARE(archive.record(QStringLiteral("youtube a"), &read, &whole), Status::Done);
        QCOMPARE(readFile(archive.path()), QByteArray("youtube a\n"));
        for (const QString &made : {folder, dir.filePath(QStringLiteral("data"))}) {
            bool ownerOnly = false;
            QString why;
            if (!ownerOnlyFolder(made, &ownerOnly, &why))
                QSKIP(qPrintable(why));
            QVERIFY2(ownerOnly, qPrintable(made));
        }
    }

    // A full disk: the line is not added and the file stays as it was, whole,
    // with nothing half written beside it or at its end; with room again it is added.
    void aFullDiskKeepsTheArchiveWhole()
    {
        if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
            QSKIP("a small full drive is a tmpfs of Linux's; Windows has none to mount here");
        QTemporaryDir dir;
        const TmpfsMount disk(dir.path(), QStringLiteral("64k"));
        if (!disk.mounted())
            QUILLOW_SKIP_WITHOUT("tmpfs", QStringLiteral("a small tmpfs cannot be mounted (it needs root): ") + disk.error());
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        // The file's last block full to its end: the line needs a new one.
        const QByteArray before = kUsersFile + QByteArray(4096 - kUsersFile.size() % 4096, 'x');
        QVERIFY(writeFile(path, before));
        QFile filler(dir.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Every byte of it taken: the file system says no room is left.
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        while (QStorageInfo(dir.path()).bytesFree() > 0 && filler.write("x", 1) == 1 && filler.flush()) {
        }
        filler.close();
        QCOMPARE(QStorageInfo(dir.path()).bytesFree(), qint64(0));
        DownloadArchive archive(path);
        ArchiveIds read;
        bool whole = false;
        QCOMPARE(archive.record(QStringLiteral("youtube new"), &read, &whole), Status::Failed);
        QVERIFY2(archive.errorString().startsWith(QLatin1String("cannot write to archive.txt")),
                 qPrintable(archive.errorString()));
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("archive.txt"), QStringLiteral("filler")}));
        QVERIFY(filler.remove());
        QCOMPARE(archive.record(QStringLiteral("youtube new"), &read, &whole), Status::Done);
        QCOMPARE(readFile(path), before + "\nyoutube new\n");
    }

    void recordRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("id");
        QTest::newRow("a pipe at the path") << "fifo" << "youtube a";
        QTest::newRow("a folder at the path") << "folder" << "youtube a";
        QTest::newRow("a file over the cap") << "large" << "youtube a";
        QTest::newRow("an id of two lines") << "none" << "youtube a\ngeneric b";
        QTest::newRow("an empty id") << "none" << " ";
    }

    void recordRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, id);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QString unsupported;
        if (kind != QLatin1String("none") && !makeThing(kind, path, &unsupported)) {
            if (!unsupported.isEmpty())
                QSKIP(qPrintable(unsupported));
            QFAIL("could not make the file");
        }
        const QFileInfo before(path);
        const std::optional<Status> recorded = withoutBlocking<Status>([&] {
            ArchiveIds read;
            bool whole = false;
            return DownloadArchive(path).record(id, &read, &whole);
        });
        if (!recorded)
            writeFile(path, QByteArray());
        QVERIFY2(recorded, "recording blocked");
        QCOMPARE(*recorded, Status::Failed);
        // What was there is left as it was.
        const QFileInfo after(path);
        QCOMPARE(after.exists(), before.exists());
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.size(), before.size());
    }

    // While another program holds the lock on the file itself (the engine
    // adding its line), neither a read nor a write waits for it.
    void aLockHeldElsewhereIsBusy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(writeFile(path, "generic a\n"));
        QProcess holder;
        QVERIFY(holdLock(holder, path));
        DownloadArchive archive(path);
        ArchiveIds read;
        bool whole = false;
        const std::optional<Status> recorded =
            withoutBlocking<Status>([&] { return archive.record(QStringLiteral("generic b"), &read, &whole); });
        const std::optional<Status> readStatus =
            withoutBlocking<Status>([&] { return DownloadArchive(path).read(&read, &whole); });
        endHolder(holder);
        QVERIFY2(recorded && readStatus, "waited for the lock");
        QCOMPARE(*recorded, Status::Busy);
        QCOMPARE(*readStatus, Status::Busy);
        QCOMPARE(readFile(path), QByteArray("generic a\n"));
    }

    // Two writers at once, each with its own object as two programs would
    // have, or the second one writing as the engine does: its buffered line
    // reaches the file only when it closes it, after it has let go of the
    // lock. Every line of both is kept, each a line of its own, and no
    // blank line comes between them.
    void writersAtOnceLoseNoLine_data()
    {
        QTest::addColumn<bool>("asTheEngine");
        QTest::newRow("two of ours") << false;
        QTest::newRow("ours and one that writes after its lock") << true;
    }

    void writersAtOnceLoseNoLine()
    {
        QFETCH(bool, asTheEngine);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        auto asEngine = [&path](const QString &extractor) {
            for (int i = 0; i < 500; ++i) {
                // The time the engine takes from its unlock to its close, or more.
                const QByteArray line = DownloadArchive::idOf(extractor, QString::number(i)).toUtf8() + '\n';
                if (!appendAfterUnlock(path, line, i % 50))
                    return false;
            }
            return true;
        };
        auto writer = [&path](const QString &extractor) {
            DownloadArchive archive(path);
            for (int i = 0; i < 500; ++i) {
                ArchiveIds read;
                bool whole = false;
                Status status;
                while ((status = archive.record(DownloadArchive::idOf(extractor, QString::number(i)), &read, &whole))
                       == Status::Busy) {
                }
                if (status != Status::Done)
                    return false;
            }
            return true;
        };
        auto first = std::async(std::launch::async, writer, QStringLiteral("First"));
        std::future<bool> second;
        if (asTheEngine)
            second = std::async(std::launch::async, asEngine, QStringLiteral("Second"));
        else
            second = std::async(std::launch::async, writer, QStringLiteral("Second"));
        QVERIFY(first.get());
        QVERIFY(second.get());
        QStringList expected;
        for (int i = 0; i < 500; ++i)
            expected << QStringLiteral("first %1").arg(i) << QStringLiteral("second %1").arg(i);
        const QByteArray bytes = readFile(path);
        QVERIFY2(!bytes.startsWith('\n') && !bytes.contains("\n\n"), "a blank line between two");
        QCOMPARE(bytes.count('\n'), 1000);
        ArchiveIds read;
        bool whole = false;
        QCOMPARE(DownloadArchive(path).read(&read, &whole), Status::Done);
        QVERIFY(holdsExactly(read, expected));
    }

    // The window's set: read in the background, a line of this run known
    // at once and written once, however often it is recorded.
    void theIndexKnowsWhatWasReadAndRecorded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(writeFile(path, "generic a\ngeneric b\n"));
        Archives archives;
        ArchiveIndex *index = archives.at(path);
        QCOMPARE(archives.at(dir.path() + QStringLiteral("/./archive.txt")), index); // one for each file
        QSignalSpy ready(index, &ArchiveIndex::ready);
        QVERIFY(ready.wait(10000));
        QVERIFY(index->isReady());
        QVERIFY(index->contains(QStringLiteral("generic a")));
        QVERIFY(index->contains(QStringLiteral("? b")));
        QVERIFY(!index->contains(QStringLiteral("generic c")));
        for (int i = 0; i < 3; ++i) {
            index->record(QStringLiteral("generic c"));
            index->record(QStringLiteral("generic a"));
            index->record(QStringLiteral("? d")); // no line
        }
        QVERIFY(index->contains(QStringLiteral("generic c")));
        QVERIFY(archives.finish(10000));
        QCOMPARE(readFile(path), QByteArray("generic a\ngeneric b\ngeneric c\n"));
    }

    // Lines another program adds are taken in at the next refresh.
    void theIndexTakesInOtherProgramsLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(writeFile(path, "generic a\n"));
        Archives archives;
        ArchiveIndex *index = archives.at(path);
        QSignalSpy ready(index, &ArchiveIndex::ready);
        QVERIFY(ready.wait(10000));
        QSignalSpy changed(index, &ArchiveIndex::changed);
        QVERIFY(writeFile(path, "theirs 1\ntheirs 2\n", QIODevice::Append));
        index->refresh();
        QVERIFY(changed.wait(10000));
        QVERIFY(index->contains(QStringLiteral("theirs 2")));
        QVERIFY(index->contains(QStringLiteral("generic a")));
        // A file written anew replaces what was known, but not this run's own lines.
        index->record(QStringLiteral("mine 1"));
        QVERIFY(archives.finish(10000));
        QTest::qWait(20);
        QVERIFY(writeFile(path, "other x\n"));
        changed.clear();
        archives.at(path); // asked again: refreshed
        QVERIFY(changed.wait(10000));
        QVERIFY(index->contains(QStringLiteral("other x")));
        QVERIFY(!index->contains(QStringLiteral("theirs 2")));
        QVERIFY(index->contains(QStringLiteral("mine 1")));
    }

    // While another program holds the file, recording waits for nobody and
    // drops nothing: the line goes in once the lock is let go.
    void aLineWaitsWhileAnotherProgramHoldsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(writeFile(path, "generic a\n"));
        Archives archives;
        ArchiveIndex *index = archives.at(path);
        QSignalSpy ready(index, &ArchiveIndex::ready);
        QVERIFY(ready.wait(10000));
        QProcess holder;
        QVERIFY(holdLock(holder, path));
        index->record(QStringLiteral("generic b"));
        QVERIFY(index->contains(QStringLiteral("generic b")));
        QVERIFY(!archives.finish(300)); // still held
        QTest::qWait(1500);             // longer than any single wait before
        QCOMPARE(readFile(path), QByteArray("generic a\n"));
        endHolder(holder);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(path), QByteArray("generic a\ngeneric b\n"), 10000);
    }

    // A file that cannot be read (here a folder in its place) holds nothing
    // known: the index is ready all the same, so that nobody waits for it,
    // and this run's lines still count.
    void anArchiveThatCannotBeReadIsReadyEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        Archives archives;
        ArchiveIndex *index = archives.at(path);
        QSignalSpy ready(index, &ArchiveIndex::ready);
        QVERIFY(ready.wait(10000));
        QVERIFY(!index->contains(QStringLiteral("generic a")));
        index->record(QStringLiteral("generic a"));
        QVERIFY(index->contains(QStringLiteral("generic a")));
        QVERIFY(!archives.finish(200));
        QVERIFY(QFileInfo(path).isDir());
    }

    void idJoinsTheLowerCasedExtractor_data()
    {
        QTest::addColumn<QString>("extractor");
        QTest::addColumn<QString>("videoId");
        QTest::addColumn<QString>("id");
        QTest::newRow("the extractor in lower case") << "Youtube" << "dQw4w9WgXcQ" << "youtube dQw4w9WgXcQ";
        QTest::newRow("the id's case is kept") << "Generic" << "Entry-3" << "generic Entry-3";
    }

    void idJoinsTheLowerCasedExtractor()
    {
        QFETCH(QString, extractor);
        QFETCH(QString, videoId);
        QFETCH(QString, id);
        QCOMPARE(DownloadArchive::idOf(extractor, videoId), id);
    }

    void pathForAFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("path");
        const QString own = QStringLiteral("/archives/dc771175d475a72f.txt"); // of "/tmp/videos"
        QTest::newRow("the folder's own archive") << "/tmp/videos" << "" << own;
        QTest::newRow("the same folder, not cleaned") << "/tmp/./videos/" << "" << own;
        QTest::newRow("another folder's archive") << "/tmp/other" << "" << "/archives/627258e9d1ed424d.txt";
        QTest::newRow("the setting's file wins") << "/tmp/videos" << "/home/u/my archive.txt" << "/home/u/my archive.txt";
    }

    void pathForAFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, configured);
        QFETCH(QString, path);
        const QString expected = configured.isEmpty() ? userDataFolder() + path : path;
        QCOMPARE(DownloadArchive::pathFor(folder, configured), expected);
    }
};

QTEST_GUILESS_MAIN(TestDownloadArchive)
#include "tst_downloadarchive.moc"
