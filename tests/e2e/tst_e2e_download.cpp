// Downloads end to end: the real window (offscreen), the real format dialog,
// the real engine and ffmpeg, against our test site on 127.0.0.1.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "formats/formatdialog.h"
#include "support/mediaprobe.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Each wait gets this many milliseconds; QTRY waits return as soon as their condition holds, so
// raising it slows failing runs only.
const int kLong = 90000; // a bound, never an expectation of speed

// Hidden files are listed too, so a leftover part or temporary file with a dotted name still
// breaks the exact file counts in the tests. Subfolders are not listed, and a folder that does not
// exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

} // namespace

// Drives downloads through a fresh Window per test, or through a bare Download worker in
// runWorker, and judges them by the row's widgets and by the files left on disk. The tests share
// one site and one temporary root, so init() resets the site before each of them and each works in
// a folder of its own name. Rows count from 1 while the window's lists count from 0, hence row - 1
// throughout.
class TestDownloadEndToEnd : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    // Removed with its contents when the test object goes, so no test deletes its own downloads.
    QTemporaryDir root;

    // Names must differ between tests: mkpath accepts a folder that already exists, and files from
    // an earlier test would then upset the counts.
    QString newFolder(const QString &name)
    {
        const QString folder = root.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase()
    {
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
        QVERIFY(root.isValid());
    }

    void cleanupTestCase() { delete site; }

    // Qt Test calls this before each test function. A new Window starts with empty lists, so a row
    // number carried on from an earlier window would index past their end. The site needs its
    // reset because a failed check returns at once, before the test lifts its own throttle or
    // limit.
    void init()
    {
        countRowsFromOne();
        site->reset();
    }

    // Merged video and m4a audio into a folder whose name the engine must not
    // read as a template: "%", "$", "~", quotes and non-Latin letters.
    void mergedDownloadGivesOneMp4WithBothStreams()
    {
        const QString folder = newFolder(QStringLiteral("a b%(id)s 100% $HOME ~ 'q' \"d\" \u00fcn\u00ef \u4e0b\u8f7d"));
        Window w;
        QList<int> values;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/dash.html")), folder, {}, kLong);
        // Stops on row 0, before row - 1 turns into the index -1.
        QVERIFY(row);
        connect(w.progressBarList[row - 1], &QProgressBar::valueChanged, this, [&](int v) { values << v; });
        // Separate video and audio give a bar of 110: the video takes it to 100 and the audio
        // carries it on from there. A single stream uses 100.
        QCOMPARE(w.progressBarList[row - 1]->maximum(), 110);
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
        // The completed look does not prove that the worker's thread has ended, so that is waited
        // for separately before the files are counted and the window is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);

        QCOMPARE(w.progressBarList[row - 1]->value(), 110);
        // indexOf gives -1 for a missing value, so contains(100) is needed: for 97, 110 the
        // comparison alone would be -1 < 1 and pass. With 97, 100, 104, 110 it is 1 < 3.
        QVERIFY2(values.contains(100) && values.indexOf(100) < values.indexOf(110), qPrintable(QString::number(values.size())));
        // Small audio may jump straight from 100 to 110 with no value between; the second half
        // accepts that.
        QVERIFY(std::any_of(values.begin(), values.end(), [](int v) { return v > 100 && v < 110; })
                || values.last() == 110);
        QCOMPARE(w.lable11List[row - 1]->text(), QStringLiteral("Completed: 100%"));
        QCOMPARE(w.titleList[row - 1]->text(), QStringLiteral("Harbor Lights Test"));

        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        // Only the end is compared, because the name begins with a stamp that differs from run to
        // run.
        QVERIFY(files[0].endsWith(QLatin1String("_Harbor Lights Test.mp4")));
        QCOMPARE(QFileInfo(w.outmlpList[row - 1]).path(), folder);
        QCOMPARE(streamKinds(folder + QLatin1Char('/') + files[0]), QStringList({"audio", "video"}));
    }

    // A page whose one file holds both streams: no merge, scale 100; the
    // thumbnail and subtitles land beside it.
    void singleStreamWithThumbnailAndSubtitles()
    {
        const QString folder = newFolder(QStringLiteral("single"));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/subs.html")), folder, {false, true, true, {}}, kLong);
        QVERIFY(row);
        QCOMPARE(w.progressBarList[row - 1]->maximum(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
        QCOMPARE(w.lable11List[row - 1]->text(), QStringLiteral("Completed: 100%"));

        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 3);
        // The part before the first underscore: "123_Subtitled Clip Test.mp4" gives "123". Finding
        // it on all three files shows that the thumbnail and subtitles belong to this download.
        const QString stamp = QFileInfo(w.outmlpList[row - 1]).fileName().section(QLatin1Char('_'), 0, 0);
        for (const QString &file : files)
            QVERIFY2(file.startsWith(stamp + QStringLiteral("_Subtitled Clip Test")), qPrintable(file));
        QVERIFY2(files.filter(QRegularExpression("\\.en\\.vtt$")).size() == 1, qPrintable(files.join('|')));
        QVERIFY2(files.filter(QRegularExpression("\\.(jpg|png|webp)$")).size() == 1, qPrintable(files.join('|')));
        const QStringList video = files.filter(QRegularExpression("\\.mp4$"));
        QCOMPARE(video.size(), 1);
        QVERIFY(streamKinds(folder + QLatin1Char('/') + video[0]).contains("video"));
    }

    void audioOnlyUsesTheHundredScale()
    {
        const QString folder = newFolder(QStringLiteral("audio"));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/dash.html")), folder, {true, false, false, {}}, kLong);
        QVERIFY(row);
        // Index 9 of the choice is "1" for audio alone, and index 10 is the file extension the row
        // shows. value() yields an empty variant beyond the end of the list, so a choice that is
        // too short fails the comparison instead of asserting.
        QCOMPARE(w.formatVaules1List[row - 1].value(9).toString(), QStringLiteral("1"));
        QCOMPARE(w.progressBarList[row - 1]->maximum(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
        QCOMPARE(w.progressBarList[row - 1]->value(), 100);
        QCOMPARE(w.houzhuiList[row - 1]->text(), w.formatVaules1List[row - 1].value(10).toString());

        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        QCOMPARE(streamKinds(folder + QLatin1Char('/') + files[0]), QStringList({"audio"}));
    }

    // Pause holds the transfer itself, and resume completes it. (A pause in
    // which the server really drops the stalled connection is tst_e2e_longpause.)
    void pauseHoldsTheFileAndResumeCompletes()
    {
        // Set before the download starts, so that the transfer is still under way when the pause
        // is clicked. Only the stream pieces are slowed, not the page.
        QVERIFY(site->throttle(40000, QStringLiteral("/dash/")));
        QVERIFY(site->setIdleTimeout(1.0));
        const QString folder = newFolder(QStringLiteral("pause"));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/dash.html")), folder, {}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(w.buttonList[row - 1]->isVisibleTo(w.listWidget), kLong);
        // Without bytes on disk before the pause, an unchanged size would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(bytesIn(folder) > 0, kLong);
        w.buttonList[row - 1]->click();
        // Checked without a wait: the click itself swaps the pause button for the resume button.
        QVERIFY(w.startList[row - 1]->isVisibleTo(w.listWidget));

        // The worker stops at its next callback; from then on nothing is written.
        qint64 held = -1;
        // Takes the size twice, 500 ms apart, until both agree: 80000, 100000, 100000 settles at
        // 100000. If the size keeps changing for 20 seconds, held stays -1 and the check after the
        // loop fails.
        QDeadlineTimer settle(20000);
        while (!settle.hasExpired()) {
            const qint64 before = bytesIn(folder);
            QTest::qWait(500);
            if (bytesIn(folder) == before) {
                held = before;
                break;
            }
        }
        QVERIFY(held > 0);
        QTest::qWait(2500); // longer than the server's idle limit
        QCOMPARE(bytesIn(folder), held);
        QVERIFY(!rowCompleted(w, row));

        QVERIFY(site->throttle(0, QStringLiteral("/dash/")));
        w.startList[row - 1]->click();
        QVERIFY(w.buttonList[row - 1]->isVisibleTo(w.listWidget));
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        QCOMPARE(streamKinds(folder + QLatin1Char('/') + files[0]), QStringList({"audio", "video"}));
    }

    // A piece of the audio stream that the server will not send fails the
    // attempt after the video stream is done; retry completes the same file
    // name, with the bar carried on from 100.
    void cutShortThenRetryCompletesTheSameFile()
    {
        // The piece breaks off after 1000 bytes and is refused from there on.
        QVERIFY(site->limit(1000, QStringLiteral("/dash/chunk-stream3-00002.m4s")));
        const QString folder = newFolder(QStringLiteral("retry"));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/dash.html")), folder, {}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(rowFailed(w, row), kLong);
        Download *first = currentDownload(w, row);
        // The video was done when the attempt failed. The retry's new worker must hold the same
        // 100 straight after the click, or the bar would start again from 0.
        QCOMPARE(first->getfffff(), 100);
        // Not an exact 100, since some audio may have arrived before the cut.
        QVERIFY(w.progressBarList[row - 1]->value() >= 100);
        // Read before the retry; read afterwards, it could not show that the name was kept.
        const QString stamp = QFileInfo(w.outmlpList[row - 1]).fileName().section(QLatin1Char('_'), 0, 0);

        QVERIFY(site->limit(-1, QStringLiteral("/dash/chunk-stream3-00002.m4s")));
        w.retryList[row - 1]->click();
        // Tested right after the click, before the event loop can deliver a report from the new
        // worker.
        QCOMPARE(w.lable7List[row - 1]->text(), QStringLiteral("Analyzing..."));
        Download *second = currentDownload(w, row);
        QVERIFY(second != first);
        QCOMPARE(second->getfffff(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), kLong);
        QCOMPARE(w.progressBarList[row - 1]->value(), 110);

        // A leftover video stream, named like ".f<id>.mp4", would match as well, so the one
        // expected name also shows that the merge used it up.
        const QStringList mp4 = filesIn(folder).filter(QRegularExpression("\\.mp4$"));
        QCOMPARE(mp4, QStringList{stamp + QStringLiteral("_Harbor Lights Test.mp4")});
        QCOMPARE(streamKinds(folder + QLatin1Char('/') + mp4[0]), QStringList({"audio", "video"}));
    }

    // The worker on its own: what it reports, in the order it sends it.
    QStringList runWorker(const QVariantList &choice, const QString &tmpl)
    {
        QStringList events;
        // The lambdas write to events and lock from the worker's thread. Both are declared before
        // the worker, so they are destroyed after it.
        QMutex lock;
        Download worker({{"url", choice.value(2)}, {"rowcount", 1}}, choice, tmpl, false, 0);
        // Direct connections record the order on the worker's own thread.
        connect(&worker, &Download::thumbnails_signal, this, [&](const QVariantList &v) {
            QMutexLocker locker(&lock);
            events << QStringLiteral("thumbnail ") + v.value(1).toString();
        }, Qt::DirectConnection);
        connect(&worker, &Download::add_update_list_signal, this, [&](const QVariantList &v) {
            QMutexLocker locker(&lock);
            events << (v.value(1).toString() == QLatin1String("exception") ? QStringLiteral("exception")
                                                                            : QStringLiteral("report ") + v.value(5).toString());
        }, Qt::DirectConnection);
        worker.start();
        // This blocks the test's thread without running its event loop. Queued signals would not
        // arrive before the return, which is why the connections are direct.
        if (!worker.wait(kLong)) {
            // A hang: let the engine give up on its own before the object goes.
            events << QStringLiteral("still running");
            worker.wait(kLong);
        }
        return events;
    }

    void thumbnailIsReportedBeforeTheDownload()
    {
        const QString folder = newFolder(QStringLiteral("order"));
        // Written by hand in the layout the dialog produces: folder at 0, video format at 1, page
        // at 2, audio format at 8, the audio-only mark at 9 and the extension at 10.
        const QVariantList choice{folder, QStringLiteral("0"), site->url(QStringLiteral("/dash.html")), 4, QStringLiteral("1.00KB"),
                                  QStringLiteral("UnKnown"), 1, false, QStringLiteral("3"), QStringLiteral("0"),
                                  QStringLiteral("m4a"), QStringLiteral("0"), QStringLiteral("0")};
        const QStringList events = runWorker(choice, folder + QStringLiteral("/o_%(title)s.%(ext)s"));
        QVERIFY(events.size() >= 2);
        QCOMPARE(events.first(), QStringLiteral("thumbnail ") + site->url(QStringLiteral("/thumb.jpg")));
        QVERIFY(!events.contains(QStringLiteral("exception")));
        // The worker ends its reports at 100 even for a merge; 110 exists only on the window's
        // bar.
        QCOMPARE(events.last(), QStringLiteral("report 100"));
    }

    // A page without a thumbnail is no failure: no thumbnail report, and the
    // download goes on.
    void missingThumbnailIsNoFailure()
    {
        const QString folder = newFolder(QStringLiteral("nothumb"));
        // No second format at index 8 and "1" at index 9: audio alone, so nothing is merged and
        // one m4a file remains.
        const QVariantList choice{folder, QStringLiteral("0"), site->url(QStringLiteral("/audio.html")), 4, QStringLiteral("1.00KB"),
                                  QStringLiteral("UnKnown"), 1, false, QString(), QStringLiteral("1"),
                                  QStringLiteral("m4a"), QStringLiteral("0"), QStringLiteral("0")};
        const QStringList events = runWorker(choice, folder + QStringLiteral("/n_%(title)s.%(ext)s"));
        QVERIFY(!events.isEmpty());
        QVERIFY2(events.filter(QStringLiteral("thumbnail")).isEmpty(), qPrintable(events.join('|')));
        QVERIFY(!events.contains(QStringLiteral("exception")));
        QCOMPARE(events.last(), QStringLiteral("report 100"));
        QCOMPARE(filesIn(folder).filter(QRegularExpression("\\.m4a$")).size(), 1);
    }

    // Running as root, permissions cannot forbid writing; a path through a
    // regular file can.
    void unwritableFolderShowsTheFailedLook()
    {
        QFile blocker(root.path() + QStringLiteral("/plainfile"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/plain.html")), blocker.fileName() + QStringLiteral("/sub"), {}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(rowFailed(w, row), kLong);
        // isHidden looks at the button's own state, whatever its parents show.
        QVERIFY(!w.closeList[row - 1]->isHidden());
    }

    // A worker replaced while its thread still runs (here: held by a pause)
    // stays alive until the thread ends, and only then goes away.
    void replacedRunningWorkerLivesUntilItsThreadEnds()
    {
        QVERIFY(site->throttle(40000, QStringLiteral("/dash/")));
        const QString folder = newFolder(QStringLiteral("replaced"));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/dash.html")), folder, {}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(w.buttonList[row - 1]->isVisibleTo(w.listWidget), kLong);
        w.buttonList[row - 1]->click();
        // A QPointer turns null when its object is destroyed, which is how the test sees the old
        // worker go.
        QPointer<Download> old = currentDownload(w, row);

        QVariantList other = w.formatVaules1List[row - 1];
        // A folder of its own keeps the two workers, alive at the same time, off each other's
        // files.
        other[0] = newFolder(QStringLiteral("replacement"));
        w.download_url(other, other[0].toString() + QStringLiteral("/r_%(title)s.%(ext)s"), true, row);
        QVERIFY(currentDownload(w, row) != old.data());
        // Runs the event loop, so that a deletion already scheduled would take effect before the
        // checks below.
        QTest::qWait(200);
        QVERIFY(old);
        QVERIFY(old->isRunning());

        QVERIFY(site->throttle(0, QStringLiteral("/dash/")));
        // The row now belongs to the new worker, so the old one is released from its pause
        // directly.
        old->setStart1True();
        QTRY_VERIFY_WITH_TIMEOUT(!old, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
    }
};

// Qt Test runs only the private slots that take no arguments and return void, so runWorker, though
// declared among them, is not run as a test.
QTEST_MAIN(TestDownloadEndToEnd)
#include "tst_e2e_download.moc"
