// The record of what was downloaded from lists, in the engine's archive
// format: reading a user's own file, adding to it without losing a line.
#include "jobs/downloadarchive.h"
#include "platform/userdatafolder.h"
#include "support/tmpfsmount.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <sys/stat.h>

using Ids = QSet<QString>;
Q_DECLARE_METATYPE(Ids)

namespace {
const QByteArray kUsersFile = "youtube dQw4w9WgXcQ\r\n\r\n  generic entry-3  \r\n\n\xff\xfe not ours\nvimeo 76979871";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Puts a thing that is no archive at `path`: a pipe, a folder or a file over the cap.
bool makeThing(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("fifo"))
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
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
} // namespace

class TestDownloadArchive : public QObject {
    Q_OBJECT
private slots:
    void idsAreRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Ids>("ids");
        QTest::newRow("a user's file: CRLF, blank lines, blanks around, no last newline")
            << kUsersFile
            << Ids{"youtube dQw4w9WgXcQ", "generic entry-3", "vimeo 76979871", QString::fromUtf8("\xff\xfe not ours").trimmed()};
        QTest::newRow("an empty file") << QByteArray() << Ids{};
        QTest::newRow("blank lines only") << QByteArray("\r\n \n\t\n") << Ids{};
    }

    void idsAreRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Ids, ids);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(writeFile(path, bytes));
        const DownloadArchive archive(path);
        QCOMPARE(archive.load(), ids);
        for (const QString &id : std::as_const(ids))
            QVERIFY(archive.contains(id));
        QVERIFY(!archive.contains(QStringLiteral("youtube other")));
    }

    void noArchiveReadsEmpty_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no file") << "none";
        QTest::newRow("a pipe, without blocking") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a file over the cap") << "large";
    }

    void noArchiveReadsEmpty()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(kind == QLatin1String("none") || makeThing(kind, path));
        const std::optional<Ids> ids = withoutBlocking<Ids>([&] { return DownloadArchive(path).load(); });
        if (!ids)
            writeFile(path, QByteArray()); // lets the blocked read end
        QVERIFY2(ids, "reading blocked");
        QVERIFY(ids->isEmpty());
    }

    void recordAddsTheLineOnce_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("the user's lines stay byte for byte, the new one follows")
            << kUsersFile << "youtube new" << kUsersFile + "\nyoutube new\n";
        QTest::newRow("after a last newline") << QByteArray("generic a\r\n") << "generic b"
                                              << QByteArray("generic a\r\ngeneric b\n");
        QTest::newRow("an empty file") << QByteArray() << "generic b" << QByteArray("generic b\n");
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
        QVERIFY(writeFile(path, before));
        DownloadArchive archive(path);
        QVERIFY(archive.record(id));
        QVERIFY(archive.record(id));
        QCOMPARE(readFile(path), after);
        QVERIFY(archive.contains(id));
        // Replaced whole: nothing is left beside it but the lock.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("archive.txt"), QStringLiteral("archive.txt.lock")}));
    }

    void missingFoldersAreMadePrivate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data/archives"));
        DownloadArchive archive(folder + QStringLiteral("/one.txt"));
        QVERIFY(archive.record(QStringLiteral("youtube a")));
        QCOMPARE(readFile(archive.path()), QByteArray("youtube a\n"));
        for (const QString &made : {folder, dir.filePath(QStringLiteral("data"))}) {
            struct stat status {};
            QCOMPARE(stat(QFile::encodeName(made).constData(), &status), 0);
            QCOMPARE(status.st_mode & 0777, mode_t(0700));
        }
    }

    // A full disk: the line is not added and the file stays as it was, whole,
    // with nothing half written beside it; with room again it is added.
    void aFullDiskKeepsTheArchiveWhole()
    {
        QTemporaryDir dir;
        const TmpfsMount disk(dir.path(), QStringLiteral("64k"));
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("mounting a small tmpfs needs root: ") + disk.error()));
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        QVERIFY(writeFile(path, kUsersFile));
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
        QVERIFY(!archive.record(QStringLiteral("youtube new")));
        QCOMPARE(readFile(path), kUsersFile);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("archive.txt"), QStringLiteral("archive.txt.lock"), QStringLiteral("filler")}));
        QVERIFY(filler.remove());
        QVERIFY(archive.record(QStringLiteral("youtube new")));
        QCOMPARE(readFile(path), kUsersFile + "\nyoutube new\n");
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
        QVERIFY(kind == QLatin1String("none") || makeThing(kind, path));
        const QFileInfo before(path);
        const std::optional<bool> recorded = withoutBlocking<bool>([&] { return DownloadArchive(path).record(id); });
        if (!recorded)
            writeFile(path, QByteArray());
        QVERIFY2(recorded, "recording blocked");
        QVERIFY(!*recorded);
        // What was there is left as it was.
        const QFileInfo after(path);
        QCOMPARE(after.exists(), before.exists());
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.size(), before.size());
    }

    // Two writers at once, each with its own object as two programs would
    // have: every line of both is kept.
    void writersAtOnceLoseNoLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("archive.txt"));
        auto writer = [&path](const QString &extractor) {
            DownloadArchive archive(path);
            bool all = true;
            for (int i = 0; i < 200; ++i)
                all = archive.record(DownloadArchive::idOf(extractor, QString::number(i))) && all;
            return all;
        };
        auto first = std::async(std::launch::async, writer, QStringLiteral("First"));
        auto second = std::async(std::launch::async, writer, QStringLiteral("Second"));
        QVERIFY(first.get());
        QVERIFY(second.get());
        Ids expected;
        for (int i = 0; i < 200; ++i)
            expected << QStringLiteral("first %1").arg(i) << QStringLiteral("second %1").arg(i);
        QCOMPARE(DownloadArchive(path).load(), expected);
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
