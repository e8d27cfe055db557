// Lists end to end: the real engine reads our test site's feed flat, the
// real list dialog takes the choice, and the queue downloads each entry.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "jobs/archiveindex.h"
#include "jobs/archives.h"
#include "jobs/downloadarchive.h"
#include "jobs/jobfile.h"
#include "jobs/jobstore.h"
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
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QtTest>
#include <functional>

using Choose = std::function<void(ListDialog &)>;
Q_DECLARE_METATYPE(Choose)

namespace {
const int kListMs = 60000;
const int kDownloadMs = 120000;

void setParallel(int parallel)
{
    std::unique_ptr<QSettings> settings = openUserSettings();
    settings->setValue(QStringLiteral("downloads/parallel"), parallel);
    settings->setValue(QStringLiteral("lists/requestSleep"), 0);
    settings->sync();
}

// The visible rows after `after`: the rows a list gave.
QList<int> rowsAfter(Window &w, int after)
{
    QList<int> rows;
    for (int row = after + 1; row <= w.listWidget->count(); ++row) {
        if (!w.listWidget->item(row - 1)->isHidden())
            rows.append(row);
    }
    return rows;
}

// Completed, and the merge that follows the last report done too.
bool entryDone(Window &w, int row)
{
    const Download *worker = currentDownload(w, row);
    return rowCompleted(w, row) && worker && worker->isFinished();
}

// The lines of an archive file, sorted.
QStringList archiveLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

bool allCompleted(Window &w, const QList<int> &rows)
{
    for (int row : rows) {
        if (!entryDone(w, row))
            return false;
    }
    return !rows.isEmpty();
}

// The finished media files of a folder by the title in their names
// ("<time stamp>_<title>.<ext>").
QMap<QString, QString> filesByTitle(const QString &folder)
{
    QMap<QString, QString> files;
    static const QRegularExpression name(QStringLiteral("^[0-9-]+_(.*)\\.(mp4|m4a)$"));
    for (const QString &file : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        if (m.hasMatch())
            files.insert(m.captured(1), QDir(folder).filePath(file));
    }
    return files;
}

QStringList entryTitles(const QList<int> &indices)
{
    QStringList titles;
    for (int index : indices)
        titles.append(QStringLiteral("Feed Entry %1").arg(index));
    titles.sort();
    return titles;
}

void untickAllBut(ListDialog &dialog, const QList<int> &keep)
{
    EntryModel *model = dialog.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool on = keep.contains(model->entryAt(row).index);
        model->setData(model->index(row, EntryModel::IndexColumn), on ? Qt::Checked : Qt::Unchecked,
                       Qt::CheckStateRole);
    }
}

void typeRange(ListDialog &dialog, const QString &range)
{
    dialog.rangeEdit()->setFocus();
    QTest::keyClicks(dialog.rangeEdit(), range);
}

void pickRule(ListDialog &dialog, const QString &text)
{
    dialog.ruleBox()->setCurrentIndex(dialog.ruleBox()->findText(text));
}
} // namespace

class TestLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        MediaEngine::startInterpreter();
        QVERIFY2(m_site.isRunning(), qPrintable(m_site.errorText()));
    }
    void init()
    {
        countRowsFromOne();
        QVERIFY(m_site.reset());
        setParallel(0);
    }

    void chosenEntriesDownloadByTheRule_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<Choose>("choose");
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<QList<int>>("heights"); // per entry; 0 for audio only

        QTest::newRow("3 of 10 ticked by hand, the highest height")
            << QStringLiteral("/feed.xml?n=10") << Choose([](ListDialog &d) { untickAllBut(d, {2, 5, 9}); })
            << QList<int>{2, 5, 9} << QList<int>{360, 360, 360};
        QTest::newRow("a range typed") << QStringLiteral("/feed.xml?n=10")
                                       << Choose([](ListDialog &d) { typeRange(d, QStringLiteral("1-2, 10-")); })
                                       << QList<int>{1, 2, 10} << QList<int>{360, 360, 360};
        QTest::newRow("audio only") << QStringLiteral("/feed.xml?n=4") << Choose([](ListDialog &d) {
            untickAllBut(d, {3, 4});
            pickRule(d, QStringLiteral("Audio only"));
        }) << QList<int>{3, 4} << QList<int>{0, 0};
        QTest::newRow("240p where one entry has only 144p, the lowest above where none fits")
            << QStringLiteral("/feed.xml?n=3&low=2") << Choose([](ListDialog &d) { pickRule(d, QStringLiteral("Up to 240p")); })
            << QList<int>{1, 2, 3} << QList<int>{240, 144, 240};
    }
    void chosenEntriesDownloadByTheRule()
    {
        QFETCH(QString, feed);
        QFETCH(Choose, choose);
        QFETCH(QList<int>, entries);
        QFETCH(QList<int>, heights);
        QTemporaryDir folder;
        Window w;
        w.show();
        const int pasted = pasteList(w, m_site.url(feed), folder.path(), choose, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(rowsAfter(w, pasted).size(), entries.size(), 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows), kDownloadMs);
        // The count shows the rows of the list, the pasted row gone.
        QCOMPARE(w.label->text(), QStringLiteral("Total: %1 video(s)").arg(entries.size()));

        const QMap<QString, QString> files = filesByTitle(folder.path());
        QVERIFY2(files.keys() == entryTitles(entries), qPrintable(QDir(folder.path()).entryList(QDir::Files).join(QLatin1Char('|'))));
        for (int i = 0; i < entries.size(); ++i) {
            const QString file = files.value(QStringLiteral("Feed Entry %1").arg(entries.at(i)));
            QCOMPARE(videoHeight(file), heights.at(i));
            QCOMPARE(streamKinds(file).contains(QStringLiteral("audio")), true);
        }
        waitForWorkers(w);
    }

    void noMoreDownloadsAtOnceThanAllowed_data()
    {
        QTest::addColumn<int>("parallel");
        QTest::addColumn<int>("expected"); // downloads at once, held at their first request
        QTest::newRow("one at a time") << 1 << 1;
        QTest::newRow("three at a time, the default") << 3 << 3;
        QTest::newRow("0: no limit") << 0 << 5;
    }
    void noMoreDownloadsAtOnceThanAllowed()
    {
        QFETCH(int, parallel);
        QFETCH(int, expected);
        setParallel(parallel);
        QTemporaryDir folder;
        Window w;
        w.show();
        // Every media request waits unanswered: a download that started
        // stays in flight, so the site sees exactly how many run at once.
        QVERIFY(m_site.hold(QStringLiteral("/dash/")));
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/feed.xml?n=5")), folder.path(), {}, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(m_site.transfersInFlight(QStringLiteral("/dash/")), expected, 30000);
        // Long enough for a wrongly started sixth analysis to reach the site.
        QTest::qWait(1500);
        QCOMPARE(m_site.transfersInFlight(QStringLiteral("/dash/")), expected);
        QVERIFY(m_site.release(QStringLiteral("/dash/")));
        const QList<int> rows = rowsAfter(w, pasted);
        QCOMPARE(int(rows.size()), 5);
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows), kDownloadMs);
        QCOMPARE(m_site.peakTransfers(QStringLiteral("/dash/")), expected);
        waitForWorkers(w);
    }

    // A thousand entries chosen at once: their rows come a slice at a time
    // while the window goes on answering, three downloads start, the rest
    // wait and are kept as waiting; closing them empties the queue.
    void aThousandEntriesWaitTheirTurn()
    {
        setParallel(3);
        QTemporaryDir folder, data;
        const QString jobs = data.filePath(QStringLiteral("jobs.json"));
        Window w;
        w.keepJobs(jobs);
        w.show();
        QVERIFY(m_site.hold(QStringLiteral("/dash/")));
        bool answeredMeanwhile = false;
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/feed.xml?n=1000")), folder.path(), [&](ListDialog &) {
            // Posted now, it runs once the dialog has ended: among the slices of rows, not after the last.
            const int pastedRow = w.listWidget->count();
            QTimer::singleShot(0, &w, [&w, &answeredMeanwhile, pastedRow] {
                answeredMeanwhile = rowsAfter(w, pastedRow).size() < 1000;
            });
        }, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 1000, 60000);
        QVERIFY(answeredMeanwhile);
        QCOMPARE(w.label->text(), QStringLiteral("Total: 1000 video(s)"));
        QTRY_COMPARE_WITH_TIMEOUT(m_site.transfersInFlight(QStringLiteral("/dash/")), 3, 30000);
        const QList<int> rows = rowsAfter(w, pasted);
        QCOMPARE(w.lable7List[rows.last() - 1]->text(), QStringLiteral("Waiting..."));
        QCOMPARE(w.titleList[rows.last() - 1]->text(), QStringLiteral("Feed Entry 1000"));
        // Only the rows seen and the three started are in the job list with
        // their widgets; a waiting row's spinner has no movie to hold yet.
        int held = 0;
        for (int row : rows)
            held += w.listWidget->itemWidget(w.listWidget->item(row - 1)) ? 1 : 0;
        QVERIFY2(held >= 3 && held <= 12, qPrintable(QString::number(held)));
        for (int row : rows.mid(0, 3))
            QVERIFY(w.lablegifList[row - 1]->movie());
        QVERIFY(!w.lablegifList[rows.last() - 1]->movie());
        // The last row, once scrolled to, is there to be clicked.
        w.listWidget->scrollToItem(w.listWidget->item(rows.last() - 1));
        QVERIFY(w.closeList[rows.last() - 1]->isVisible());

        // Kept: a record per row, all waiting with their entry, the three
        // whose pages are still being read too (no format is chosen yet).
        const auto keptWaiting = [&] {
            QFile file(jobs);
            int waiting = 0;
            if (file.open(QIODevice::ReadOnly)) {
                for (const KeptJob &job : decodeJobs(file.readAll()).jobs)
                    waiting += job.state == KeptJob::State::Waiting && job.entry ? 1 : 0;
            }
            return waiting;
        };
        QTRY_COMPARE_WITH_TIMEOUT(keptWaiting(), 1000, 30000);

        for (int row : rows.mid(3))
            w.closeList[row - 1]->click();
        QCOMPARE(w.label->text(), QStringLiteral("Total: 3 video(s)"));
        QVERIFY(m_site.release(QStringLiteral("/dash/")));
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows.mid(0, 3)), kDownloadMs);
        QTRY_COMPARE_WITH_TIMEOUT(keptWaiting(), 0, 30000);
        QCOMPARE(m_site.peakTransfers(QStringLiteral("/dash/")), 3);
        waitForWorkers(w);
    }

    // Titles of a hundred CJK characters (300 bytes in UTF-8), the list's and
    // its entries': the dialog and the rows show them whole, and the files
    // get names the file system takes, each the start of its title.
    void longTitlesAreShownWholeAndNamesFit()
    {
        const QString cjk = QString(100, QChar(0x6F22));
        const QString query = QStringLiteral("/feed.xml?n=2&title=%1&entries=%1")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(cjk)));
        QTemporaryDir folder;
        Window w;
        w.show();
        QVERIFY(m_site.hold(QStringLiteral("/dash/")));
        QString listTitle;
        const int pasted = pasteList(w, m_site.url(query), folder.path(),
                                     [&](ListDialog &d) { listTitle = d.windowTitle(); }, kListMs);
        QVERIFY(pasted);
        QCOMPARE(listTitle, cjk);
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 2, 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        // Until its download reports (its title then comes from its file's name).
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(w.titleList[rows[i] - 1]->text(), cjk + QStringLiteral(" %1").arg(i + 1));
        QVERIFY(m_site.release(QStringLiteral("/dash/")));
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows), kDownloadMs);
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(int(files.size()), 2);
        for (const QString &name : files) {
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
            const QString title = name.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, -2);
            QVERIFY2(!title.isEmpty() && cjk.startsWith(title.trimmed().left(10)), qPrintable(name));
            QCOMPARE(streamKinds(QDir(folder.path()).filePath(name)), QStringList({"audio", "video"}));
        }
        waitForWorkers(w);
    }

    void aMissingEntryFailsAloneAndRetryFetchesIt()
    {
        QTemporaryDir folder;
        Window w;
        w.show();
        QVERIFY(m_site.setMissing(QStringLiteral("/entry/2.html"), true));
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/feed.xml?n=3")), folder.path(), {}, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 3, 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        QTRY_VERIFY_WITH_TIMEOUT(entryDone(w, rows[0]) && entryDone(w, rows[2]), kDownloadMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.lable7List[rows[1] - 1]->text(), QStringLiteral("Analysis Failed."), kDownloadMs);
        QVERIFY(w.retryList[rows[1] - 1]->isVisibleTo(w.listWidget));

        QVERIFY(m_site.setMissing(QStringLiteral("/entry/2.html"), false));
        w.retryList[rows[1] - 1]->click();
        QTRY_VERIFY_WITH_TIMEOUT(entryDone(w, rows[1]), kDownloadMs);
        QCOMPARE(filesByTitle(folder.path()).keys(), entryTitles({1, 2, 3}));
        waitForWorkers(w);
    }

    // One download at a time: a retried entry waits its turn behind the one
    // that took its place, asks the site for nothing meanwhile, and goes on
    // once that one is done. Entry 2 (the 144p stream only, so the missing
    // piece is not one of its) holds the place at its page.
    void aRetryWaitsItsTurn_data()
    {
        QTest::addColumn<QString>("missing"); // what fails entry 1 until the retry
        QTest::addColumn<QString>("failed");
        QTest::newRow("after a failed analysis")
            << QStringLiteral("/entry/1.html") << QStringLiteral("Analysis Failed.");
        QTest::newRow("after a failed download")
            << QStringLiteral("/dash/chunk-stream2-00002.m4s") << QStringLiteral("Download failed, please retry. ");
    }
    void aRetryWaitsItsTurn()
    {
        QFETCH(QString, missing);
        QFETCH(QString, failed);
        setParallel(1);
        const QString holder = QStringLiteral("/entry/2.html"), retried = QStringLiteral("/entry/1.html");
        QTemporaryDir folder;
        Window w;
        w.show();
        QVERIFY(m_site.setMissing(missing, true));
        QVERIFY(m_site.hold(holder));
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/feed.xml?n=2&low=2")), folder.path(), {}, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 2, 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        QTRY_COMPARE_WITH_TIMEOUT(w.lable7List[rows[0] - 1]->text(), failed, kDownloadMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_site.transfersInFlight(holder), 1, kDownloadMs);

        QVERIFY(m_site.setMissing(missing, false));
        const int asked = m_site.requestCount(retried);
        w.retryList[rows[0] - 1]->click();
        QCOMPARE(w.lable7List[rows[0] - 1]->text(), QStringLiteral("Waiting..."));
        QVERIFY(w.lablegifList[rows[0] - 1]->isHidden());
        QVERIFY(!w.closeList[rows[0] - 1]->isHidden());
        // Long enough for a wrongly started attempt to reach the site.
        QTest::qWait(1500);
        QCOMPARE(m_site.requestCount(retried), asked);
        QCOMPARE(w.lable7List[rows[0] - 1]->text(), QStringLiteral("Waiting..."));

        QVERIFY(m_site.release(holder));
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows), kDownloadMs);
        QCOMPARE(m_site.peakTransfers(QStringLiteral("/dash/")), 1);
        QCOMPARE(filesByTitle(folder.path()).keys(), entryTitles({1, 2}));
        waitForWorkers(w);
    }

    // A paused download keeps its place: the next entry waits, and resume
    // goes on with the same download at once. Closed, the paused download
    // ends and its place goes to the next entry.
    void aPausedDownloadKeepsItsPlace_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("resumed") << false;
        QTest::newRow("closed") << true;
    }
    void aPausedDownloadKeepsItsPlace()
    {
        QFETCH(bool, close);
        setParallel(1);
        const QString next = QStringLiteral("/entry/2.html");
        QTemporaryDir folder;
        Window w;
        w.show();
        QVERIFY(m_site.throttle(20000, QStringLiteral("/dash/"))); // still downloading when the pause comes
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/feed.xml?n=2")), folder.path(), {}, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 2, 10000);
        const QList<int> rows = rowsAfter(w, pasted);
        QTRY_VERIFY_WITH_TIMEOUT(!w.buttonList[rows[0] - 1]->isHidden(), kDownloadMs);
        w.buttonList[rows[0] - 1]->click();
        Download *paused = currentDownload(w, rows[0]);
        QVERIFY(paused);
        QTest::qWait(1500);
        QCOMPARE(m_site.requestCount(next), 0);
        QCOMPARE(w.lable7List[rows[1] - 1]->text(), QStringLiteral("Waiting..."));

        if (close) {
            w.closeList[rows[0] - 1]->click();
            QTRY_VERIFY_WITH_TIMEOUT(m_site.requestCount(next) > 0, kDownloadMs);
            QTRY_VERIFY_WITH_TIMEOUT(paused->isFinished(), 15000);
            QVERIFY(m_site.throttle(0, QStringLiteral("/dash/")));
            QTRY_VERIFY_WITH_TIMEOUT(entryDone(w, rows[1]), kDownloadMs);
            QCOMPARE(filesByTitle(folder.path()).keys(), entryTitles({2}));
        } else {
            w.startList[rows[0] - 1]->click();
            QVERIFY(m_site.throttle(0, QStringLiteral("/dash/")));
            QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rows), kDownloadMs);
            QCOMPARE(currentDownload(w, rows[0]), paused);
            QCOMPARE(m_site.peakTransfers(QStringLiteral("/dash/")), 1);
            QCOMPARE(filesByTitle(folder.path()).keys(), entryTitles({1, 2}));
        }
        waitForWorkers(w);
    }

    void aSecondPasteShowsWhatWasDownloaded()
    {
        QTemporaryDir folder;
        {
            Window w;
            w.show();
            const int pasted = pasteList(w, m_site.url(QStringLiteral("/feed.xml?n=4")), folder.path(),
                                         [](ListDialog &d) { untickAllBut(d, {1, 3}); }, kListMs);
            QVERIFY(pasted);
            QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rowsAfter(w, pasted)), kDownloadMs);
            // Recorded as the window takes the downloads' ends, just after their threads end.
            QTRY_COMPARE(archiveLines(DownloadArchive::pathFor(folder.path(), QString())),
                         (QStringList{QStringLiteral("generic entry-1"), QStringLiteral("generic entry-3")}));
            waitForWorkers(w);
        }

        countRowsFromOne();
        Window w;
        w.show();
        QList<bool> ticked, marked;
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/feed.xml?n=4")), folder.path(), [&](ListDialog &d) {
            // The archive is read off the GUI thread; the marks come once it is.
            QTRY_VERIFY(w.archives()->at(DownloadArchive::pathFor(folder.path(), QString()))->isReady());
            for (int row = 0; row < d.model()->rowCount(); ++row) {
                ticked.append(d.model()->data(d.model()->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked);
                marked.append(d.model()->isDownloaded(row));
            }
            d.model()->tickAll(false); // nothing more to fetch
            QTest::keyClick(&d, Qt::Key_Escape);
        }, kListMs);
        QVERIFY(pasted);
        QCOMPARE(marked, (QList<bool>{true, false, true, false}));
        QCOMPARE(ticked, (QList<bool>{false, true, false, true}));
        QTRY_VERIFY(w.listWidget->item(pasted - 1)->isHidden());
        QCOMPARE(w.label->text(), QStringLiteral("Total: 0 video(s)"));
    }

    void aLongFeedOpensAtOnceAndEscapeLeavesTheWindowAnswering()
    {
        Window w;
        w.show();
        int shown = 0;
        QString count;
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/feed.xml?n=6000")), QDir::tempPath(),
                                     [&](ListDialog &d) {
            // Wait inside the dialog for the reading to end: the dialog stays usable meanwhile.
            QTRY_VERIFY_WITH_TIMEOUT(d.countLabel()->text().startsWith(QLatin1String("first")), 60000);
            shown = d.model()->entryCount();
            count = d.countLabel()->text();
            QVERIFY(d.downloadButton()->hasFocus());
            QTest::keyClick(&d, Qt::Key_Escape);
        }, kListMs);
        QVERIFY(pasted);
        QCOMPARE(shown, 5000);
        QVERIFY2(count.startsWith(QLatin1String("first 5,000 entries")), qPrintable(count));
        QVERIFY(!visibleListDialog());
        QTRY_VERIFY(w.listWidget->item(pasted - 1)->isHidden());
        // The window answers: a paste of a video right after gets its row.
        QApplication::clipboard()->setText(m_site.url(QStringLiteral("/plain.html")));
        w.buttonclicked();
        QCOMPARE(w.listWidget->count(), pasted + 1);
        waitForWorkers(w);
    }

    void aVideoInsideAListIsOneVideo()
    {
        // The feed's entries are pages of their own: one of them pasted is a video.
        QTemporaryDir folder;
        Window w;
        w.show();
        const int row = pasteAndDownload(w, m_site.url(QStringLiteral("/entry/7.html")), folder.path(), DialogChoice(),
                                         kListMs);
        QVERIFY(row);
        QVERIFY(!visibleListDialog());
        QTRY_VERIFY_WITH_TIMEOUT(entryDone(w, row), kDownloadMs);
        QCOMPARE(filesByTitle(folder.path()).keys(), QStringList{QStringLiteral("Feed Entry 7")});
        waitForWorkers(w);
    }

    void entriesOfOnePageAreReachedThroughIt()
    {
        QTemporaryDir folder;
        Window w;
        w.show();
        const int pasted = pasteList(w, m_site.url(QStringLiteral("/embeds.html")), folder.path(),
                                     [](ListDialog &d) { untickAllBut(d, {2}); }, kListMs);
        QVERIFY(pasted);
        QTRY_COMPARE_WITH_TIMEOUT(int(rowsAfter(w, pasted).size()), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(allCompleted(w, rowsAfter(w, pasted)), kDownloadMs);
        QCOMPARE(int(filesByTitle(folder.path()).size()), 1);
        waitForWorkers(w);
    }

private:
    QTemporaryDir m_config;
    TestSite m_site;
};

QTEST_MAIN(TestLists)
#include "tst_e2e_lists.moc"
