// The names of downloaded files end to end: the real window (offscreen), the
// real engine and ffmpeg against our test site. Runs under an Arabic locale
// (tests/CMakeLists.txt), whose digits are not 0-9.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "support/mediaprobe.h"
#include "support/skips.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <unistd.h>

namespace {
const int kLong = 90000; // a bound, never an expectation of speed
const int kNameMax = 255;

int utf8Length(const QString &text)
{
    return int(text.toUtf8().size());
}

// The one media file of a finished download, or an empty text.
QString mediaFile(const QString &folder)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    return files.size() == 1 ? files.first() : QString();
}

// "2026-12-16-02-08-22_..." in the digits 0-9 and today's Gregorian date.
bool stampIsLatinAndGregorian(const QString &name, const QDate &before, const QDate &after)
{
    static const QRegularExpression stamp(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})-[0-9]{2}-[0-9]{2}-[0-9]{2}_"));
    const QRegularExpressionMatch m = stamp.match(name);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return date == before || date == after;
}
} // namespace

class TestNamesEndToEnd : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    QTemporaryDir root;
    QDate firstDay;

    QString newFolder(const QString &name)
    {
        const QString folder = root.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }

    // A page like /dash.html titled `title`, or with `subs` one like
    // /subs.html, or with `content` another stream ("pieces": one plain file
    // with subtitles in pieces).
    QString titledPage(const QString &title, bool subs = false, const QString &content = QString()) const
    {
        QUrl url(site->url(QStringLiteral("/titled.html")));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("title"), QString::fromUtf8(QUrl::toPercentEncoding(title)));
        if (subs)
            query.addQueryItem(QStringLiteral("subs"), QStringLiteral("1"));
        if (!content.isEmpty())
            query.addQueryItem(QStringLiteral("content"), content);
        url.setQuery(query);
        return url.toString(QUrl::FullyEncoded);
    }

    // The completed look, one playable file with both streams, a name that
    // fits, a time stamp in 0-9, and the row titled from that name.
    void verifyCompleted(Window &w, int row, const QString &folder)
    {
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row) || rowFailed(w, row), kLong);
        QVERIFY2(!rowFailed(w, row), qPrintable(folder));
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
        QCOMPARE(w.lable11List[row - 1]->text(), QStringLiteral("Completed: 100%"));
        const QString name = mediaFile(folder);
        QVERIFY2(!name.isEmpty(), qPrintable(QDir(folder).entryList(QDir::Files).join('|')));
        QVERIFY2(utf8Length(name) <= kNameMax, qPrintable(name));
        QVERIFY2(stampIsLatinAndGregorian(name, firstDay, QDate::currentDate()), qPrintable(name));
        QCOMPARE(w.titleList[row - 1]->text(), name.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0));
        QCOMPARE(streamKinds(folder + QLatin1Char('/') + name), QStringList({"audio", "video"}));
    }

    // The title part of the row's file name.
    static QString keptTitle(Window &w, int row) { return w.titleList[row - 1]->text(); }

private slots:
    void initTestCase()
    {
        // The point of the run: the locale's own digits must not reach a name.
        QVERIFY2(QLocale::system().toString(7) != QLatin1String("7"),
                 "run under a locale with digits of its own, such as LC_ALL=ar_EG.UTF-8");
        firstDay = QDate::currentDate();
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
        QVERIFY(root.isValid());
    }

    void cleanupTestCase() { delete site; }

    void init()
    {
        countRowsFromOne();
    }

    // Titles longer than a file name may be: only the title is shortened, at
    // a character boundary, as far as the engine's longest name (the pieces
    // of a merged DASH download) needs; a title that just fits stays whole.
    // Four rows at once, each into its own folder so that none gets a
    // same-second suffix and all have one budget.
    void longTitlesAreShortenedToFit()
    {
        const QString cjk(100, QChar(0x4E2D)); // 100 characters, 300 bytes
        QString ascii;
        for (int i = 0; i < 300; ++i)
            ascii += QLatin1Char(char('a' + i % 26));
        Window w;
        const QString asciiFolder = newFolder(QStringLiteral("ascii"));
        const QString cjkFolder = newFolder(QStringLiteral("cjk"));
        const int asciiRow = pasteAndDownload(w, titledPage(ascii), asciiFolder, {}, kLong);
        QVERIFY(asciiRow);
        const int cjkRow = pasteAndDownload(w, titledPage(cjk), cjkFolder, {}, kLong);
        QVERIFY(cjkRow);

        // The first report names the file: what is left for the title, in bytes.
        QTRY_VERIFY_WITH_TIMEOUT(ascii.startsWith(keptTitle(w, asciiRow)) || rowFailed(w, asciiRow), kLong);
        const int budget = utf8Length(keptTitle(w, asciiRow));
        // "<time stamp>_" takes 20 bytes; the engine's additions for this page
        // (".f2.mp4.part-Frag5.part" and the like) a few dozen more, not a hundred.
        QVERIFY2(budget > 200 && budget < kNameMax - 20, qPrintable(QString::number(budget)));

        // A byte cut at the budget would part this title's first CJK character.
        const QString straddling = QString(budget - 1, QLatin1Char('x')) + QString(40, QChar(0x6587));
        const QString exact(budget, QLatin1Char('q'));
        const QString cutFolder = newFolder(QStringLiteral("cut"));
        const QString exactFolder = newFolder(QStringLiteral("exact"));
        const int cutRow = pasteAndDownload(w, titledPage(straddling), cutFolder, {}, kLong);
        QVERIFY(cutRow);
        const int exactRow = pasteAndDownload(w, titledPage(exact), exactFolder, {}, kLong);
        QVERIFY(exactRow);

        const struct {
            int row;
            QString folder;
            QString expected;
        } rows[] = {{asciiRow, asciiFolder, ascii.left(budget)},
                    {cjkRow, cjkFolder, cjk.left(budget / 3)},
                    {cutRow, cutFolder, straddling.left(budget - 1)},
                    {exactRow, exactFolder, exact}};
        for (const auto &r : rows) {
            verifyCompleted(w, r.row, r.folder);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(keptTitle(w, r.row), r.expected);
        }
    }

    // One file with its subtitles and thumbnail: here the subtitle's
    // "<name>.en.vtt.part" is the longest name, and every file keeps one title.
    void longTitleWithSubtitlesAndThumbnail()
    {
        const QString title(300, QLatin1Char('s'));
        const QString folder = newFolder(QStringLiteral("subs"));
        Window w;
        const int row = pasteAndDownload(w, titledPage(title, true), folder, {false, true, true, {}}, kLong);
        QVERIFY(row);
        verifyCompleted(w, row, folder);
        if (QTest::currentTestFailed())
            return;
        const QString kept = keptTitle(w, row);
        QVERIFY2(!kept.isEmpty() && title.startsWith(kept), qPrintable(kept));

        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 3);
        const QString stem = mediaFile(folder).chopped(4); // no ".mp4"
        for (const QString &ending : {QStringLiteral(".en.vtt"), QStringLiteral(".jpg"), QStringLiteral(".mp4")})
            QVERIFY2(files.contains(stem + ending), qPrintable(files.join('|')));
        for (const QString &file : files)
            QVERIFY2(utf8Length(file) <= kNameMax, qPrintable(file));
    }

    // Subtitles fetched in pieces are written as
    // "<name>.en.vtt.part-Frag<n>.part" meanwhile; the title leaves room for
    // that, also beside a video of one plain file, whose names are shorter.
    void longTitleWithSubtitlesInPieces_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("HLS video and subtitles") << QStringLiteral("hls");
        QTest::newRow("DASH subtitles beside one plain file") << QStringLiteral("pieces");
    }

    void longTitleWithSubtitlesInPieces()
    {
        QFETCH(QString, content);
        const QString title(300, QLatin1Char('h'));
        const QString folder = newFolder(content);
        Window w;
        const int row = pasteAndDownload(w, titledPage(title, false, content), folder, {false, false, true, {}}, kLong);
        QVERIFY(row);
        verifyCompleted(w, row, folder);
        if (QTest::currentTestFailed())
            return;
        const QString stem = mediaFile(folder).chopped(4);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({stem + QStringLiteral(".en.vtt"), stem + QStringLiteral(".mp4")}));
        QVERIFY(title.startsWith(keptTitle(w, row)));
        // Room for the pieces' suffix, and not much beyond it.
        const int longest = utf8Length(stem + QStringLiteral(".en.vtt.part-Frag2.part"));
        QVERIFY2(longest <= kNameMax && longest > kNameMax - 10, qPrintable(QString::number(longest)));
        QFile subtitles(folder + QLatin1Char('/') + stem + QStringLiteral(".en.vtt"));
        QVERIFY(subtitles.open(QIODevice::ReadOnly));
        const QByteArray text = subtitles.readAll();
        QVERIFY2(text.contains("Hello from the harbor.") && text.contains("Goodbye from the harbor."), text.constData());
    }

    // A folder so deep that a full-length name would pass the 4096-byte
    // path limit: the title is shortened until every path fits.
    void deepFolderLimitsThePath()
    {
        QString folder = newFolder(QStringLiteral("deep"));
        while (utf8Length(folder) < 3890) // two-byte letters, 200-byte names
            folder += QLatin1Char('/') + QString(qBound(1, (3890 - utf8Length(folder)) / 2, 100), QChar(0x0645));
        QVERIFY(QDir().mkpath(folder));
        const QString title(300, QLatin1Char('d'));
        Window w;
        const int row = pasteAndDownload(w, titledPage(title), folder, {}, kLong);
        QVERIFY(row);
        verifyCompleted(w, row, folder);
        if (QTest::currentTestFailed())
            return;
        const QString path = folder + QLatin1Char('/') + mediaFile(folder);
        // Room was left for the longest path written meanwhile (".f2.mp4.part-Frag5.part").
        QVERIFY2(utf8Length(path) < 4096 - 10, qPrintable(QString::number(utf8Length(path))));
        QVERIFY2(utf8Length(path) > 4096 - 60, qPrintable(QString::number(utf8Length(path))));
    }

    // A file system of 143-byte names, as eCryptfs (tests/support/shortnamefs.py,
    // mounted through FUSE): the title is shortened to what that file system
    // says it takes, not to the usual 255 bytes.
    void fileSystemOfShortNames()
    {
        const int nameMax = 143;
        const QString backing = newFolder(QStringLiteral("short-backing"));
        const QString folder = newFolder(QStringLiteral("short"));
        QProcess fs;
        fs.setProcessChannelMode(QProcess::ForwardedChannels);
        fs.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUILLOW_TESTS_DIR "/support/shortnamefs.py"), backing, folder,
                  QStringLiteral("--name-max"), QString::number(nameMax), QStringLiteral("--lifetime"), QStringLiteral("250")});
        const auto unmount = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder});
            if (!fs.waitForFinished(5000)) {
                fs.kill();
                fs.waitForFinished(5000);
            }
        });
        const auto mounted = [&] {
            return ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX) == nameMax;
        };
        QTRY_VERIFY_WITH_TIMEOUT(mounted() || fs.state() == QProcess::NotRunning, 20000);
        // A machine without FUSE (no /dev/fuse in a container, no libfuse)
        // cannot mount it; the helper then ends at once with its reason.
        if (!mounted() && fs.state() == QProcess::NotRunning)
            QUILLOW_SKIP_WITHOUT("fuse", "no file system of short names could be mounted (it needs root, FUSE and python3-fusepy)");
        QVERIFY2(mounted(), "the file system of short names did not come up within 20 s");
        const QString title(300, QLatin1Char('e'));
        Window w;
        const int row = pasteAndDownload(w, titledPage(title), folder, {}, kLong);
        QVERIFY(row);
        verifyCompleted(w, row, folder);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(title.startsWith(keptTitle(w, row)));
        // Room for the longest name written meanwhile, and not much beyond it.
        const int longest = utf8Length(mediaFile(folder).chopped(4) + QStringLiteral(".f2.mp4.part-Frag5.part"));
        QVERIFY2(longest <= nameMax && longest > nameMax - 10, qPrintable(QString::number(longest)));
    }

    // A page whose information holds a NaN (its rating) still analyses, and
    // downloads.
    void pageWithNotANumberAnalyses()
    {
        const QString folder = newFolder(QStringLiteral("nan"));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/nan.html")), folder, {}, kLong);
        QVERIFY2(row, qPrintable(w.lable7List.isEmpty() ? QString() : w.lable7List.last()->text()));
        verifyCompleted(w, row, folder);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(keptTitle(w, row), QStringLiteral("Not A Number Test"));
    }
};

QTEST_MAIN(TestNamesEndToEnd)
#include "tst_e2e_names.moc"
