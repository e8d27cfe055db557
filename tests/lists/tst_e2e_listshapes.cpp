// Lists in the shapes real sites send, end to end against our test site:
// podcasts of MP3 enclosures, feeds without guids, feeds of feeds and
// channels of sub-lists, lists reached through a redirect or handed over
// to another extractor, and a video page inside a list.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "jobs/downloadarchive.h"
#include "lists/entrymodel.h"
#include "lists/listdialog.h"
#include "platform/usersettings.h"
#include "support/mediaprobe.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {
// Upper bounds in milliseconds. The polling waits below return as soon as their condition holds,
// so a larger value only makes a failing run slower.
const int kListMs = 60000;
const int kDownloadMs = 120000;

// An invalid QVariant removes the key instead of storing an empty value, so a later read finds
// nothing set. init() uses this to lift the cap that one test sets.
void setSetting(const QString &key, const QVariant &value)
{
    std::unique_ptr<QSettings> settings = openUserSettings();
    if (value.isValid())
        settings->setValue(key, value);
    else
        settings->remove(key);
    settings->sync();
}

// Row numbers count from 1 while QListWidget items count from 0, hence item(row - 1). Hidden items
// are left out: with `after` = 1 and three visible items behind it, the result is 2, 3, 4.
QList<int> rowsAfter(Window &w, int after)
{
    QList<int> rows;
    for (int row = after + 1; row <= w.listWidget->count(); ++row) {
        if (!w.listWidget->item(row - 1)->isHidden())
            rows.append(row);
    }
    return rows;
}

// Asks for both signs of the end: the row shows completion and its worker has finished. A row
// without a worker counts as not done, so a polling caller keeps waiting.
bool entryDone(Window &w, int row)
{
    const Download *worker = currentDownload(w, row);
    return rowCompleted(w, row) && worker && worker->isFinished();
}

// An empty list gives false, so a wait on it cannot pass before there are any rows.
bool allCompleted(Window &w, const QList<int> &rows)
{
    for (int row : rows) {
        if (!entryDone(w, row))
            return false;
    }
    return !rows.isEmpty();
}

// Compares the whole status text of each row, and like allCompleted() gives false for an empty
// list.
bool allSay(Window &w, const QList<int> &rows, const QString &text)
{
    for (int row : rows) {
        if (w.lable7List[row - 1]->text() != text)
            return false;
    }
    return !rows.isEmpty();
}

// Requests so far for every path under `folder` ("/entry/"); -1 when the site does not answer.
int requestsUnder(TestSite &site, const QString &folder)
{
    const QString counts = site.control(QStringLiteral("counts"));
    if (counts.isNull())
        return -1;
    int requests = 0;
    const QJsonObject all = QJsonDocument::fromJson(counts.toUtf8()).object();
    // The site answers with a JSON object of path to request count. Counts of 2 for "/entry/1", 1
    // for "/entry/2" and 1 for "/feeds.xml" add up to 3 for the folder "/entry/".
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        requests += it.key().startsWith(folder) ? it.value().toInt() : 0;
    return requests;
}

// The lines of an archive file, sorted.
QStringList archiveLines(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty list, so a caller can poll until the archive
    // has been written.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed();
    // Entries may finish in a different order on each run; sorting makes the result comparable
    // with a fixed list.
    lines.sort();
    return lines;
}

// Names only, sorted, without subfolders or hidden files, so two listings of one folder can be
// compared directly.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The text must match an item exactly, including case. Without a match findText() gives -1, which
// leaves the box with nothing selected.
void pickRule(ListDialog &dialog, const QString &text)
{
    dialog.ruleBox()->setCurrentIndex(dialog.ruleBox()->findText(text));
}

// What the dialog shows, top to bottom: an inner list's title as "[title]",
// an entry as its number and title.
QStringList shownRows(const EntryModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex top = model.index(row, 0);
        // The model is read two levels deep: a top row is either an entry or a group whose
        // children are entries. Column 0 holds an entry's number or a group's title.
        if (!model.isGroup(top)) {
            rows << QStringLiteral("%1 %2").arg(model.data(top, Qt::DisplayRole).toInt())
                        .arg(model.data(model.index(row, EntryModel::TitleColumn), Qt::DisplayRole).toString());
            continue;
        }
        rows << QLatin1Char('[') + model.data(top, Qt::DisplayRole).toString() + QLatin1Char(']');
        for (int child = 0; child < model.rowCount(top); ++child)
            rows << QStringLiteral("%1 %2").arg(model.data(model.index(child, 0, top), Qt::DisplayRole).toInt())
                        .arg(model.data(model.index(child, EntryModel::TitleColumn, top), Qt::DisplayRole).toString());
    }
    return rows;
}

// Expected rows in the form shownRows() produces. The number shown counts on from `first` while
// the title carries the site's own entry number: {4, 5} with first = 4 gives "4 Feed Entry 4" and
// "5 Feed Entry 5".
QStringList entriesShown(const QList<int> &numbers, int first = 1)
{
    QStringList rows;
    for (int i = 0; i < numbers.size(); ++i)
        rows << QStringLiteral("%1 Feed Entry %2").arg(first + i).arg(numbers.at(i));
    return rows;
}
} // namespace

// The tests share one site and one settings folder, while each opens its own window. init()
// therefore has to put back whatever an earlier test changed.
class TestListShapes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before any settings are opened here, so that they are looked up under the temporary
        // folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // The test site's own extractors, as plugins of the engine.
        const QByteArray plugins = QUILLOW_TESTS_DIR "/support/engine_plugins";
        const QByteArray path = qgetenv("PYTHONPATH");
        // Python reads PYTHONPATH when it starts, so this must come before startInterpreter(). The
        // plugins go in front of an existing path; with none, no colon is added, as it would leave
        // an empty entry.
        qputenv("PYTHONPATH", path.isEmpty() ? plugins : plugins + ':' + path);
        MediaEngine::startInterpreter();
        QVERIFY2(m_site.isRunning(), qPrintable(m_site.errorText()));
    }
    // Qt Test runs this before each test function and again before each of its data rows, so
    // request counts and settings start afresh every time.
    void init()
    {
        countRowsFromOne();
        QVERIFY(m_site.reset());
        setSetting(QStringLiteral("downloads/parallel"), 0);
        setSetting(QStringLiteral("lists/requestSleep"), 0);
        setSetting(QStringLiteral("lists/maxEntries"), QVariant());
    }

    // A podcast as the big hosts write it: every entry is an MP3 alone.
    void podcastEpisodesComeAsAudio_data()
    {
        QTest::addColumn<QString>("rule"); // empty: the dialog's defaults, Enter
        QTest::newRow("the dialog's defaults") << QString();
        QTest::newRow("a height") << QStringLiteral("Up to 360p");
        QTest::newRow("audio only") << QStringLiteral("Audio only");
    }
    // All three rules must end in the same MP3, even "Up to 360p": an entry with no video at all
    // still has to be downloaded under a rule about height.
    void podcastEpisodesComeAsAudio()
    {
        QFETCH(QString, rule);
        QTemporaryDir folder;
        Window w;
        w.show();
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/podcast.xml?n=3")), folder.path(), [&](ListDialog &d) {
            if (!rule.isEmpty())
                pickRule(d, rule);
        }, kListMs);
        QVERIFY(pasted);
        // Waits for the full number of rows before taking the list; taken earlier, it could miss
        // entries and the checks below would cover only some of them.
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 3, 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows), kDownloadMs);
        for (int row : rows)
            QCOMPARE(w.houzhuiList[row - 1]->text(), QStringLiteral("mp3"));
        const QStringList files = filesIn(folder.path());
        QCOMPARE(int(files.size()), 3);
        for (const QString &file : files) {
            // section() takes what follows the last space, so "x_Episode 2.mp3" yields "2.mp3" and
            // the name must end in "_Episode 2.mp3". Whatever stands before that is left open.
            QVERIFY2(file.endsWith(QLatin1String("_Episode ") + file.section(QLatin1Char(' '), -1)), qPrintable(file));
            // Looks at the streams inside the file, since the extension alone would not show a
            // video stream.
            QCOMPARE(streamKinds(QDir(folder.path()).filePath(file)), QStringList{QStringLiteral("audio")});
        }
        // Comes last, while the window and the temporary folder still exist; both are destroyed
        // when the function returns.
        waitForWorkers(w);
    }

    // Entries whose pages hold only files of video and sound together: the
    // audio is taken out of them.
    void audioOnlyTakesTheAudioOutOfAFileWithVideo()
    {
        QTemporaryDir folder;
        Window w;
        w.show();
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/embeds.html")), folder.path(), [](ListDialog &d) {
            // Cleared first, because typed keys would otherwise be added to the text already
            // there. The range "1, 3" then picks two entries, the number expected below.
            d.rangeEdit()->setText(QString());
            QTest::keyClicks(d.rangeEdit(), QStringLiteral("1, 3"));
            pickRule(d, QStringLiteral("Audio only"));
        }, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 2, 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows), kDownloadMs);
        const QStringList files = filesIn(folder.path());
        QCOMPARE(int(files.size()), 2);
        for (const QString &file : files) {
            // AAC in MP4 comes out as it is, in M4A.
            QVERIFY2(file.endsWith(QLatin1String(".m4a")), qPrintable(files.join(QLatin1Char('|'))));
            QCOMPARE(streamKinds(QDir(folder.path()).filePath(file)), QStringList{QStringLiteral("audio")});
        }
        waitForWorkers(w);
    }

    // Entries without ids learn theirs when resolved: a second paste finds
    // them in the archive before any transfer.
    void aFeedWithoutGuidsIsNotFetchedTwice()
    {
        QTemporaryDir folder;
        const QString feed = m_site.url(QStringLiteral("/podcast.xml?n=2&guids=0"));
        {
            // The inner scope destroys the first window before the second paste, so the second
            // window cannot lean on rows or workers of the first.
            Window w;
            w.show();
            const int pasted = pasteList(w, feed, folder.path(), {}, kListMs);
            QVERIFY(pasted);
            QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 2, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rowsAfter(w, pasted)), kDownloadMs);
            QTRY_COMPARE(archiveLines(DownloadArchive::pathFor(folder.path(), QString())),
                         (QStringList{QStringLiteral("generic 1"), QStringLiteral("generic 2")}));
            waitForWorkers(w);
        }
        const QStringList before = filesIn(folder.path());
        // Drops the requests of the first round, so the counts checked below belong to the second
        // paste alone. init() does not run between the two rounds, hence the repeated calls.
        QVERIFY(m_site.reset());
        countRowsFromOne();
        Window w;
        w.show();
        const int pasted = pasteList(w, feed, folder.path(), {}, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 2, 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        QTRY_VERIFY_WITH_TIMEOUT(allSay(w, rows, QStringLiteral("Already downloaded")), kDownloadMs);
        for (int row : rows) {
            // isVisibleTo() asks whether the button would show if the list did, so the answer does
            // not depend on the window being on screen.
            QVERIFY(w.closeList[row - 1]->isVisibleTo(w.listWidget));
            QVERIFY(!w.retryList[row - 1]->isVisibleTo(w.listWidget));
        }
        // Looked at to learn its id, never downloaded.
        for (const QString &episode : {QStringLiteral("/episode/1.mp3"), QStringLiteral("/episode/2.mp3")})
            QVERIFY2(m_site.requestCount(episode) <= 1, qPrintable(episode));
        QCOMPARE(filesIn(folder.path()), before);
        waitForWorkers(w);
    }

    // A feed whose entries are feeds, and a channel whose tabs are lists:
    // each inner list read flat under its title, an entry that two of them
    // hold shown once, nothing of an entry fetched before its turn.
    void listsOfListsAreReadFlat_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("entryPages"); // requested only once downloads start
        // Three lists of three entries, each sharing one with the list before: 1 2 3, then 3 4 5,
        // then 5 6 7. Entries 3 and 5 are shown only where they first occur, which leaves seven,
        // numbered through across the groups.
        QTest::newRow("a feed of feeds")
            << QStringLiteral("/feeds.xml?lists=3&n=3&overlap=1")
            << (QStringList{QStringLiteral("[Part 1]")} + entriesShown({1, 2, 3}) + QStringList{QStringLiteral("[Part 2]")}
                + entriesShown({4, 5}, 4) + QStringList{QStringLiteral("[Part 3]")} + entriesShown({6, 7}, 6))
            << QStringLiteral("/entry/");
        QTest::newRow("a channel's tabs, inside its page")
            << QStringLiteral("/channel?lists=2&n=3&size=2&overlap=1")
            << (QStringList{QStringLiteral("[Part 1]")} + entriesShown({1, 2, 3}) + QStringList{QStringLiteral("[Part 2]")}
                + entriesShown({4, 5}, 4))
            << QStringLiteral("/entry/");
        QTest::newRow("a channel's tabs, as addresses")
            << QStringLiteral("/channel?lists=2&n=2&size=1&tabs=url")
            << (QStringList{QStringLiteral("[Part 1]")} + entriesShown({1, 2}) + QStringList{QStringLiteral("[Part 2]")}
                + entriesShown({3, 4}, 3))
            << QStringLiteral("/entry/");
    }
    void listsOfListsAreReadFlat()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, shown);
        QFETCH(QString, entryPages);
        setSetting(QStringLiteral("lists/requestSleep"), 0.2);
        QTemporaryDir folder;
        Window w;
        w.show();
        QStringList seen;
        // Starts at -1, the same value requestsUnder() gives on failure, so neither a callback
        // that never ran nor a silent site can pass for zero requests.
        int fetchedBefore = -1;
        const int pasted = pasteList(w, m_site.url(address), folder.path(), [&](ListDialog &d) {
            // A timeout here leaves only the callback, not the test function; `seen` then stays
            // empty.
            QTRY_VERIFY_WITH_TIMEOUT(d.readingFinished(), kListMs);
            seen = shownRows(*d.model());
            // Counted while the dialog is still open, before the choice is accepted and downloads
            // begin.
            fetchedBefore = requestsUnder(m_site, entryPages);
        }, kListMs);
        QVERIFY(pasted);
        QCOMPARE(seen, shown);
        QCOMPARE(fetchedBefore, 0);
        // Titles of inner lists start with "[" and get no row in the window. The feed of feeds
        // shows 10 lines, 3 of them titles, so 7 entries are expected.
        const int entries = int(shown.size()) - int(shown.filter(QRegularExpression(QStringLiteral("^\\["))).size());
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), entries, 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows), kDownloadMs);
        QCOMPARE(int(filesIn(folder.path()).size()), entries);
        waitForWorkers(w);
    }

    // Reached through a redirect or handed over to another extractor, a
    // list comes page by page as a direct one does: its first entries show
    // while a later page is still held, and the cap holds from the start.
    void aHandedOverListComesAsItIsRead_data()
    {
        QTest::addColumn<QString>("address");
        // The target is percent-encoded so that its own "&size=10" stays part of `to`. Decoded, it
        // is the same address as in the direct row.
        QTest::newRow("redirect") << QStringLiteral("/go?to=%2Fpaged%2Flist%3Fn%3D40%26size%3D10");
        QTest::newRow("direct, for comparison") << QStringLiteral("/paged/list?n=40&size=10");
    }
    void aHandedOverListComesAsItIsRead()
    {
        QFETCH(QString, address);
        setSetting(QStringLiteral("lists/maxEntries"), 25);
        // At ten entries a page, the pages let through give 20 entries. The cap of 25 falls inside
        // the held third page, and a fourth page would be needed only for all 40.
        QVERIFY(m_site.hold(QStringLiteral("/paged/page"), 2));
        Window w;
        w.show();
        // Watched from inside the dialog's own loop, while the list is read.
        int shownWhileHeld = -1;
        QString countWhileHeld, countAtEnd;
        QElapsedTimer since;
        bool ended = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ListDialog *d = visibleListDialog();
            if (!d)
                return;
            // The first phase waits for 20 entries, lets 300 ms pass, notes what is shown and
            // releases the page. Once shownWhileHeld is set, later ticks go on to the second
            // phase, which waits for the end of reading.
            if (shownWhileHeld < 0) {
                if (d->model()->entryCount() < 20)
                    return;
                if (!since.isValid())
                    since.start();
                if (since.elapsed() < 300) // long enough for a wrong 21st to come
                    return;
                shownWhileHeld = d->model()->entryCount();
                countWhileHeld = d->countLabel()->text();
                // Released only after both values are noted, as the third page would change them.
                m_site.release(QStringLiteral("/paged/page"));
                return;
            }
            if (!d->readingFinished())
                return;
            countAtEnd = d->countLabel()->text();
            watch.stop();
            ended = true;
            QTest::keyClick(d, Qt::Key_Escape);
        });
        // Started before the paste, so that the timer is already running when the dialog opens its
        // own event loop.
        watch.start();
        QApplication::clipboard()->setText(m_site.url(address));
        w.buttonclicked();
        QTRY_VERIFY_WITH_TIMEOUT(ended && !visibleListDialog(), kListMs);
        QCOMPARE(shownWhileHeld, 20);
        // The total already respects the cap while reading goes on: 25, not the list's 40.
        QVERIFY2(countWhileHeld.startsWith(QLatin1String("20 of 25 entries")), qPrintable(countWhileHeld));
        QVERIFY2(countAtEnd.startsWith(QLatin1String("first 25 entries")), qPrintable(countAtEnd));
        // Three pages read for 25 entries, none past the cap.
        QCOMPARE(m_site.requestCount(QStringLiteral("/paged/page")), 3);
        waitForWorkers(w);
    }

    void aFeedHandedOverToTheFeedReader()
    {
        Window w;
        w.show();
        QString title;
        QStringList seen;
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/handover?n=3")), QDir::tempPath(), [&](ListDialog &d) {
            QTRY_VERIFY_WITH_TIMEOUT(d.readingFinished(), kListMs);
            title = d.windowTitle();
            seen = shownRows(*d.model());
            // Escape dismisses the dialog, so this test covers the reading alone: the title and
            // the rows.
            QTest::keyClick(&d, Qt::Key_Escape);
        }, kListMs);
        QVERIFY(pasted);
        QCOMPARE(title, QStringLiteral("Handed Over 3"));
        QCOMPARE(seen, entriesShown({1, 2, 3}));
        waitForWorkers(w);
    }

    // The address names both a video and a list. The format dialog has to come instead of the list
    // dialog, and the list's own address must not be requested at all.
    void videoPageInsideAListIsOneVideo()
    {
        QTemporaryDir folder;
        Window w;
        w.show();
        const int row = pasteAndDownload(w, m_site.url(QStringLiteral("/watch?v=2&list=5")), folder.path(),
                                         DialogChoice(), kListMs);
        QVERIFY2(row, "no format dialog came: the page was read as its list");
        QVERIFY(!visibleListDialog());
        QTRY_VERIFY_WITH_TIMEOUT(entryDone(w, row), kDownloadMs);
        const QStringList files = filesIn(folder.path());
        QCOMPARE(int(files.size()), 1);
        QVERIFY2(files.first().contains(QLatin1String("Feed Entry 2")), qPrintable(files.first()));
        QCOMPARE(m_site.requestCount(QStringLiteral("/paged/list")), 0);
        waitForWorkers(w);
    }

private:
    QTemporaryDir m_config;
    TestSite m_site;
};

// Widgets and the clipboard need a QApplication; this macro creates one before running the tests.
QTEST_MAIN(TestListShapes)
#include "tst_e2e_listshapes.moc"
