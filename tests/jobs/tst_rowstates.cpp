// The row states and transitions, driven through the window's own slots.
// Download workers are put in place unstarted where a test only needs their
// run state and offset; a real worker against a closed port of 127.0.0.1
// serves where a real failure is needed.
#include "app/shadowunderlay.h"
#include "app/window.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>

namespace {
// Nothing listens here, so analysis and download both fail at once.
const QString kDeadAddress = QStringLiteral("http://127.0.0.1:9/video");

// Builds the choice list by position: the row number sits at index 6, the merge flag at 7 and the
// mode at 9. The 212 at index 3 is the length in seconds, which the tests later expect to see as
// 03:32.
QVariantList choiceFor(int row, bool merge, const QString &mode)
{
    return {QStringLiteral("/tmp"), QStringLiteral("137"), kDeadAddress, 212, QStringLiteral("1.50MB"),
            QStringLiteral("UnKnown"), row, merge, QStringLiteral("140"), mode, QStringLiteral("m4a"),
            QStringLiteral("0"), QStringLiteral("0")};
}

QVariantList report(int row, double percent, const QString &title = QStringLiteral("Clip"))
{
    // Whole percents from 1 up travel as int and the others as double, so 42.0 becomes int 42
    // while 0.0 and 4.5 stay double. Both variant types therefore pass through add_to_table in
    // these tests.
    QVariant p = percent == std::trunc(percent) && percent >= 1 ? QVariant(int(percent)) : QVariant(percent);
    return {row, title, QStringLiteral("1.50MB"), QString(), QStringLiteral("  1.50KB/s"), p,
            QStringLiteral("downloading"), QStringLiteral("mp4"), 212};
}

// What a row shows: its status text (empty when hidden) and which of its
// controls are visible.
struct RowLook {
    QString status;
    bool icon = false, spinner = false, pause = false, resume = false;
    bool retry = false, close = false, browse = false, bar = false;

    // The status and the names of the visible controls: a failing comparison
    // then names the control that differs.
    QString text() const
    {
        // The names are paired with the flags in a fixed order, so two looks with the same status
        // and the same visible controls give the same text.
        const std::pair<const char *, bool> controls[] = {{"icon", icon},     {"spinner", spinner}, {"pause", pause},
                                                          {"resume", resume}, {"retry", retry},     {"close", close},
                                                          {"browse", browse}, {"bar", bar}};
        QStringList shown;
        for (const auto &[name, visible] : controls)
            if (visible)
                shown << QLatin1String(name);
        return QStringLiteral("status \"%1\"; shown: %2").arg(status, shown.join(QLatin1String(", ")));
    }
};

// A look with `status` and only the `shown` controls visible.
RowLook look(const QString &status, std::initializer_list<bool RowLook::*> shown)
{
    // All flags start out false, so a control left out of the list is expected to be hidden. A
    // comparison thus checks what must not show as well as what must.
    RowLook l;
    l.status = status;
    for (bool RowLook::*control : shown)
        l.*control = true;
    return l;
}

RowLook lookOf(Window &w, int row)
{
    // Row numbers start at 1 while the window's per-row lists start at 0.
    const int i = row - 1;
    // Asks whether the widget would show if the list were shown. Most tests here never show the
    // window, and isVisible() would then be false for every control.
    const auto seen = [&](QWidget *widget) { return widget->isVisibleTo(w.listWidget); };
    RowLook l;
    l.status = seen(w.lable7List[i]) ? w.lable7List[i]->text() : QString();
    l.icon = seen(w.lableaList[i]);
    l.spinner = seen(w.lablegifList[i]);
    l.pause = seen(w.buttonList[i]);
    l.resume = seen(w.startList[i]);
    l.retry = seen(w.retryList[i]);
    l.close = seen(w.closeList[i]);
    l.browse = seen(w.browseList[i]);
    l.bar = seen(w.progressBarList[i]);
    return l;
}

// A macro and not a function, because QCOMPARE leaves the function it stands in and reports that
// line: a failure then ends the test itself and points at the calling line.
#define COMPARE_LOOK(w, row, want) QCOMPARE(lookOf(w, row).text(), (want).text())

const QString kAnalyzing = QStringLiteral("Analyzing...");
const QString kFailed = QStringLiteral("Download failed, please retry. ");
} // namespace

// Most cases take the same path. newRow makes a row in its analysing look, chosen stores a choice
// and puts an unstarted Download in the pool, add_to_table is fed hand-made reports, and lookOf
// reads back what the row shows. The order matters: chosen needs the list entries that newRow
// created, and the reports act on the worker and the scale that chosen set. Cases that need a real
// failure let a started worker run into the dead address.
class TestRowStates : public QObject {
    Q_OBJECT

    // A fresh row in its first look, "Analyzing..." with the spinner, as a
    // real first report finds it after the dialog. Its analysis (of a dead
    // address) is cut off from the window, and what it sent before the cut
    // is dropped unread, so that it cannot move the row on.
    int newRow(Window &w)
    {
        // buttonclicked takes the address from the clipboard, so the clipboard must be filled
        // first.
        QApplication::clipboard()->setText(kDeadAddress);
        w.buttonclicked();
        const int row = w.rowFormat;
        QThread *analysis = w.thread_pool.value(QStringLiteral("thread_pool_format") + QString::number(row));
        // The order of the next steps matters. The disconnect stops new calls to the window, the
        // wait lets an emission already under way finish, and after that the queued calls can be
        // removed with none arriving later.
        analysis->disconnect(&w);
        // QVERIFY expands to a bare return, which does not compile in a function that returns int,
        // so it is wrapped in a lambda. A failure is recorded but leaves just the lambda, and the
        // helper still returns its row.
        [&] { QVERIFY(analysis->wait(20000)); }();
        // Removes all queued calls to this window, whoever posted them.
        QCoreApplication::removePostedEvents(&w, QEvent::MetaCall);
        [&] { COMPARE_LOOK(w, row, look(kAnalyzing, {&RowLook::icon, &RowLook::spinner})); }();
        return row;
    }

    // A row whose analysis has failed.
    int failedAnalysisRow(Window &w)
    {
        QApplication::clipboard()->setText(kDeadAddress);
        w.buttonclicked();
        const int row = w.rowFormat;
        // The QTRY form runs the event loop while it waits, which lets the worker's failure reach
        // the window. The lambda is there for the int return value, as in newRow.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(w.lable7List[row - 1]->text(), QStringLiteral("Analysis Failed."), 20000); }();
        return row;
    }

    // The state after a confirmed choice, as formatFinish leaves it, with an
    // unstarted worker in place of a running one.
    Download *chosen(Window &w, int row, bool merge, int offset = 0)
    {
        const QVariantList choice = choiceFor(row, merge, QStringLiteral("0"));
        // The choice and the output template must be stored before install runs, because install
        // reads both lists to build the worker.
        w.formatVaules1List[row - 1] = choice;
        w.outmlpList[row - 1] = QStringLiteral("/tmp/2024-03-05-14-07-09_%(title)s.%(ext)s");
        // The same scale that download_url sets: 110 when a separate audio stream follows the
        // video, 100 otherwise.
        w.progressBarList[row - 1]->setMaximum(merge ? 110 : 100);
        return install(w, row, offset);
    }

    Download *install(Window &w, int row, int offset)
    {
        // The worker is never started, so it sends nothing by itself and just holds the run state
        // and the offset. The flag before the offset is true exactly when the offset is not 0.
        auto *worker = new Download({{"url", kDeadAddress}, {"rowcount", row}}, w.formatVaules1List[row - 1],
                                    w.outmlpList[row - 1], offset != 0, offset);
        // The earlier worker must be taken out and deleted here, since inserting over its key
        // would lose the pointer. With no earlier worker take() gives null, and deleting null does
        // nothing.
        delete w.thread_pool.take(QStringLiteral("thread_pool") + QString::number(row));
        w.thread_pool.insert(QStringLiteral("thread_pool") + QString::number(row), worker);
        return worker;
    }

    static Download *current(Window &w, int row)
    {
        // The result is null when the pool has no download worker for the row, so callers that
        // depend on one check it first.
        return qobject_cast<Download *>(w.thread_pool.value(QStringLiteral("thread_pool") + QString::number(row)));
    }

private slots:
    // Row numbers are window-wide counters; every case starts a fresh window at row 1.
    void init()
    {
        countRowsFromOne();
    }

    void analysisFailedOffersRetryAndClose()
    {
        Window w;
        const int row = failedAnalysisRow(w);
        COMPARE_LOOK(w, row, look("Analysis Failed.", {&RowLook::icon, &RowLook::retry, &RowLook::close}));
    }

    void retryAfterAnalysisFailureAnalysesAgain()
    {
        Window w;
        const int row = failedAnalysisRow(w);
        QThread *first = w.thread_pool.value(QStringLiteral("thread_pool_format") + QString::number(row));
        w.retry(w.retryList[row - 1]);
        // No events have run since the retry, so a failure of the new analysis cannot have changed
        // the look yet.
        COMPARE_LOOK(w, row, look(kAnalyzing, {&RowLook::icon, &RowLook::spinner}));
        // The retry must put a new worker under the same key; finding the first one still there
        // would mean that no second analysis was set up.
        QVERIFY(w.thread_pool.value(QStringLiteral("thread_pool_format") + QString::number(row)) != first);
        QTRY_COMPARE_WITH_TIMEOUT(w.lable7List[row - 1]->text(), QStringLiteral("Analysis Failed."), 20000);
    }

    void firstReportStartsDownloading()
    {
        Window w;
        const int row = newRow(w);
        chosen(w, row, false);
        w.add_to_table(report(row, 42));
        COMPARE_LOOK(w, row, look(QString(), {&RowLook::pause, &RowLook::bar}));
        QCOMPARE(w.progressBarList[row - 1]->value(), 42);
        QCOMPARE(w.titleList[row - 1]->text(), QStringLiteral("Clip"));
        QCOMPARE(w.lable11List[row - 1]->text(), QStringLiteral("Completed: 42%"));
        // 212 seconds is 3 * 60 + 32.
        QCOMPARE(w.etaList[row - 1]->text(), QStringLiteral("03:32"));
        QCOMPARE(w.totalList[row - 1]->text(), QStringLiteral("1.50MB"));
        QCOMPARE(w.houzhuiList[row - 1]->text(), QStringLiteral("mp4"));
        QCOMPARE(w.speedList[row - 1]->text(), QStringLiteral("  1.50KB/s"));
        for (QLabel *detail : {w.lable8List[row - 1], w.etaList[row - 1], w.lable9List[row - 1], w.totalList[row - 1],
                               w.lable10List[row - 1], w.houzhuiList[row - 1], w.lable11List[row - 1],
                               w.speedList[row - 1]})
            QVERIFY(detail->isVisibleTo(w.listWidget));
        QVERIFY(w.afterFormatList[row - 1]);
    }

    void mergedDownloadFromVideoToAudio_data()
    {
        // The percents of a row are fed in order to a fresh merged download, and the last three
        // columns describe the state after the final one.
        QTest::addColumn<QList<double>>("percents");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("completed");
        QTest::newRow("video at 37") << QList<double>{0, 37} << 37 << "Completed: 33%" << false;
        QTest::newRow("video at 99") << QList<double>{37, 99} << 99 << "Completed: 90%" << false;
        QTest::newRow("video at 100") << QList<double>{99, 100} << 100 << "Completed: 90%" << false;
        // The report of 100 raises the offset, so the 0.0 that follows is read as 100 + 0 and the
        // bar does not fall back.
        QTest::newRow("audio at 0") << QList<double>{100, 0.0} << 100 << "Completed: 90%" << false;
        QTest::newRow("audio at 4.5") << QList<double>{100, 0.0, 4.5} << 104 << "Completed: 94%" << false;
        // 100 + 9.9 is cut to 109, one step short of the maximum of 110.
        QTest::newRow("audio at 9.9") << QList<double>{100, 9.9} << 109 << "Completed: 99%" << false;
        QTest::newRow("audio at 10.0") << QList<double>{100, 9.9, 10.0} << 110 << "Completed: 100%" << true;
    }
    void mergedDownloadFromVideoToAudio()
    {
        QFETCH(QList<double>, percents);
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(bool, completed);
        Window w;
        const int row = newRow(w);
        chosen(w, row, true);
        for (double p : percents)
            w.add_to_table(report(row, p));
        QCOMPARE(w.progressBarList[row - 1]->value(), value);
        QCOMPARE(w.lable11List[row - 1]->text(), text);
        if (completed)
            COMPARE_LOOK(w, row, look(QString(), {&RowLook::close, &RowLook::browse, &RowLook::bar}));
        else
            COMPARE_LOOK(w, row, look(QString(), {&RowLook::pause, &RowLook::bar}));
        // The raised offset is kept in the worker, where a later retry can find it. It changes
        // when the bar reaches 100 and stays 100 up to completion: 99 still gives 0, and 110 gives
        // 100.
        QCOMPARE(current(w, row)->getfffff(), value >= 100 ? 100 : 0);
    }

    // However little the engine reported, an attempt that returns without
    // error ends in the completed look.
    void attemptThatReturnsEndsCompleted_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QList<double>>("before");
        QTest::addColumn<bool>("paused");
        QTest::newRow("retry that finds both streams on disk, no report") << true << 100 << QList<double>{} << false;
        QTest::newRow("first attempt without a report") << false << 0 << QList<double>{} << false;
        // The bar stands at 97 when the attempt returns, so the finish itself has to move it to
        // 100.
        QTest::newRow("last report below an estimate") << false << 0 << QList<double>{97} << false;
        QTest::newRow("merged, audio last seen at 9.9") << true << 0 << QList<double>{100, 9.9} << false;
        // The bar stands at 109 of 110 with the worker held. The finish must complete the row and
        // also release the pause.
        QTest::newRow("paused during the merge") << true << 0 << QList<double>{100, 9.9} << true;
    }
    void attemptThatReturnsEndsCompleted()
    {
        QFETCH(bool, merge);
        QFETCH(int, offset);
        QFETCH(QList<double>, before);
        QFETCH(bool, paused);
        Window w;
        const int row = newRow(w);
        Download *worker = chosen(w, row, merge, offset);
        for (double p : before)
            w.add_to_table(report(row, p));
        if (paused)
            w.pause(w.buttonList[row - 1]);
        // Calls the slot directly with the row number alone, as the unstarted worker will never
        // emit its signal.
        w.downloadFinished({row});
        COMPARE_LOOK(w, row, look(QString(), {&RowLook::close, &RowLook::browse, &RowLook::bar}));
        // Compared with the bar's own maximum, since the cases mix the scales of 100 and 110.
        QCOMPARE(w.progressBarList[row - 1]->value(), w.progressBarList[row - 1]->maximum());
        QCOMPARE(w.lable11List[row - 1]->text(), QStringLiteral("Completed: 100%"));
        // The length is shown even in the cases without a report, where the choice is the one
        // place it can have come from.
        QCOMPARE(w.etaList[row - 1]->text(), QStringLiteral("03:32"));
        QVERIFY(!w.speedList[row - 1]->isVisibleTo(w.listWidget));
        // "True" is the running state. In the paused case this shows that the finish undid the
        // pause; in the others the state has not changed.
        QCOMPARE(worker->getStart1(), QStringLiteral("True"));
    }

    // A worker that a retry has replaced no longer speaks for the row.
    void finishOfAReplacedWorkerIsIgnored()
    {
        Window w;
        const int row = newRow(w);
        chosen(w, row, false);
        w.add_to_table(report(row, 40));
        // This worker is never put in the pool, so it stands for one that the row no longer owns.
        Download replaced({{"url", kDeadAddress}, {"rowcount", row}}, w.formatVaules1List[row - 1],
                          w.outmlpList[row - 1], false, 0);
        connect(&replaced, &Download::download_finished_signal, &w, &Window::downloadFinished);
        // The list carries just the row number, which is the same for the old and the current
        // worker. Going through a real signal gives the slot a sender to tell them apart by; a
        // direct call has none. Both objects live in this thread, so the slot has run when emit
        // returns.
        emit replaced.download_finished_signal({row});
        QCOMPARE(w.progressBarList[row - 1]->value(), 40);
        COMPARE_LOOK(w, row, look(QString(), {&RowLook::pause, &RowLook::bar}));
    }

    void pauseThenResume()
    {
        Window w;
        const int row = newRow(w);
        Download *worker = chosen(w, row, false);
        w.add_to_table(report(row, 10));
        // Clicks the real buttons instead of calling pause, so the connections from both buttons
        // are tested too. click() runs the connected slots before it returns.
        w.buttonList[row - 1]->click();
        QCOMPARE(worker->getStart1(), QStringLiteral("False"));
        COMPARE_LOOK(w, row, look(QString(), {&RowLook::resume, &RowLook::close, &RowLook::bar}));
        w.startList[row - 1]->click();
        QCOMPARE(worker->getStart1(), QStringLiteral("True"));
        COMPARE_LOOK(w, row, look(QString(), {&RowLook::pause, &RowLook::bar}));
    }

    void lateReportAfterPauseKeepsTheRowPaused()
    {
        Window w;
        const int row = newRow(w);
        Download *worker = chosen(w, row, false);
        w.add_to_table(report(row, 10));
        w.pause(w.buttonList[row - 1]);
        w.add_to_table(report(row, 11)); // sent before the worker saw the pause
        QCOMPARE(worker->getStart1(), QStringLiteral("False"));
        // The late report brings the pause button back, but the resume button must stay as well,
        // or the held worker could not be released from the row.
        QVERIFY(w.buttonList[row - 1]->isVisibleTo(w.listWidget));
        QVERIFY(w.startList[row - 1]->isVisibleTo(w.listWidget));
        // The same slot serves both directions and is told which by the button it gets: the resume
        // button releases the worker.
        w.pause(w.startList[row - 1]);
        QCOMPARE(worker->getStart1(), QStringLiteral("True"));
        QVERIFY(!w.startList[row - 1]->isVisibleTo(w.listWidget));
    }

    void pauseCaughtByTheLastReportIsReleasedOnCompletion()
    {
        Window w;
        const int row = newRow(w);
        Download *worker = chosen(w, row, true);
        // The 100 raises the offset, so the 5.0 and 10.0 that follow are read as 105 and 110, and
        // the last one completes the row.
        w.add_to_table(report(row, 100));
        w.add_to_table(report(row, 5.0));
        w.pause(w.buttonList[row - 1]);
        w.add_to_table(report(row, 10.0)); // the last call, already held by the pause
        QVERIFY(w.browseList[row - 1]->isVisibleTo(w.listWidget));
        QVERIFY(!w.startList[row - 1]->isVisibleTo(w.listWidget));
        QCOMPARE(worker->getStart1(), QStringLiteral("True")); // the merge can still run
    }

    void aVideoTitledExceptionIsStillProgress()
    {
        Window w;
        const int row = newRow(w);
        chosen(w, row, false);
        QVariantList values = report(row, 40);
        // Index 1 is the title here, but a failure record has the word "exception" in the same
        // place. The records differ in length: nine values in a report, two or three in a failure.
        values[1] = QStringLiteral("exception");
        w.add_to_table(values);
        QCOMPARE(w.progressBarList[row - 1]->value(), 40);
        QCOMPARE(w.titleList[row - 1]->text(), QStringLiteral("exception"));
        QVERIFY(!w.lable7List[row - 1]->isVisibleTo(w.listWidget)); // no failed look
    }

    void failureReportShowsTheFailedLook_data()
    {
        // The browse column is true just for the failure after completion, because a button that
        // is already showing stays.
        QTest::addColumn<QList<double>>("before");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("browse");
        QTest::newRow("from Starting") << QList<double>{} << false << false;
        QTest::newRow("from Downloading") << QList<double>{40} << false << false;
        QTest::newRow("from Paused") << QList<double>{40} << true << false;
        QTest::newRow("from Completed") << QList<double>{100} << false << true;
    }
    void failureReportShowsTheFailedLook()
    {
        QFETCH(QList<double>, before);
        QFETCH(bool, paused);
        QFETCH(bool, browse);
        Window w;
        const int row = newRow(w);
        chosen(w, row, false);
        for (double p : before)
            w.add_to_table(report(row, p));
        if (paused)
            w.pause(w.buttonList[row - 1]);
        // The bar's value and visibility are read before the failure, since the failed look must
        // leave both as they were: hidden when no report had come, visible after one.
        const int value = w.progressBarList[row - 1]->value();
        const bool bar = w.progressBarList[row - 1]->isVisibleTo(w.listWidget);
        w.add_to_table({row, QStringLiteral("exception")});
        RowLook failedLook = look(kFailed, {&RowLook::icon, &RowLook::retry, &RowLook::close});
        failedLook.browse = browse;
        failedLook.bar = bar;
        COMPARE_LOOK(w, row, failedLook);
        QCOMPARE(w.progressBarList[row - 1]->value(), value);
        for (QLabel *detail : {w.lable8List[row - 1], w.etaList[row - 1], w.lable9List[row - 1], w.totalList[row - 1],
                               w.lable10List[row - 1], w.houzhuiList[row - 1], w.lable11List[row - 1],
                               w.speedList[row - 1]})
            QVERIFY(!detail->isVisibleTo(w.listWidget));
        // Expected in the "from Starting" case too, where no progress report came before the
        // failure.
        QVERIFY(w.afterFormatList[row - 1]);
    }

    void failureShowsItsReasonBesideTheStatusText_data()
    {
        QTest::addColumn<bool>("analysis");
        QTest::newRow("analysis") << true;
        QTest::newRow("download") << false;
    }
    void failureShowsItsReasonBesideTheStatusText()
    {
        QFETCH(bool, analysis);
        Window w;
        const int row = newRow(w);
        // The status text stays the plain one, while the 429 in this message selects the sentence
        // expected in the tooltip.
        const QString message = QStringLiteral("DownloadError: ERROR: [generic] x: Unable to download webpage: "
                                               "HTTP Error 429: Too Many Requests");
        const QString reason = QStringLiteral("The site says there were too many requests (429). Wait a while, then retry.");
        QLabel *status = w.lable7List[row - 1];
        if (analysis) {
            // The two failure paths order their lists differently: here the word comes first and
            // the row second, while add_to_table takes the row first.
            w.exception({QStringLiteral("error"), row, message});
            QCOMPARE(status->text(), QStringLiteral("Analysis Failed."));
        } else {
            chosen(w, row, false);
            w.add_to_table({row, QStringLiteral("exception"), message});
            QCOMPARE(status->text(), kFailed);
        }
        QCOMPARE(status->toolTip(), reason);
        // The same reason goes to the accessible description, so it can be reached without
        // hovering over the label.
        QCOMPARE(status->accessibleDescription(), reason);
        if (analysis) {
            w.retry(w.retryList[row - 1]);
            QCOMPARE(status->text(), kAnalyzing);
            QCOMPARE(status->toolTip(), QString()); // analysing again: no old reason
            QCOMPARE(status->accessibleDescription(), QString());
            QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Analysis Failed."), 20000);
            QVERIFY(!status->toolTip().isEmpty()); // whatever this engine-less window's failure says
        } else {
            // A record without the message (a kept failed job) says nothing it does not know.
            w.add_to_table({row, QStringLiteral("exception")});
            // The second failure must clear the reason left by the first, or the row would explain
            // it with an old message.
            QCOMPARE(status->toolTip(), QString());
        }
    }

    void retryAfterDownloadFailureCarriesTheOffset_data()
    {
        QTest::addColumn<QList<double>>("before");
        QTest::addColumn<int>("offset");
        QTest::newRow("failure in the video stream carries 0") << QList<double>{40} << 0;
        // After 100 the offset is 100, and 3.0 brings the bar to 103. The retry must then carry on
        // from the audio part and not count the video again.
        QTest::newRow("failure in the audio stream carries 100") << QList<double>{100, 3.0} << 100;
    }
    void retryAfterDownloadFailureCarriesTheOffset()
    {
        QFETCH(QList<double>, before);
        QFETCH(int, offset);
        Window w;
        const int row = newRow(w);
        Download *failed = chosen(w, row, true);
        for (double p : before)
            w.add_to_table(report(row, p));
        // The bar stands at 40 or 103 here, and the retry must not move it.
        const int value = w.progressBarList[row - 1]->value();
        w.add_to_table({row, QStringLiteral("exception")});
        w.retry(w.retryList[row - 1]);

        // Restarting: the analysing look over the bar as it was, no dialog.
        COMPARE_LOOK(w, row, look(kAnalyzing, {&RowLook::icon, &RowLook::spinner, &RowLook::bar}));
        QCOMPARE(w.progressBarList[row - 1]->value(), value);
        Download *fresh = current(w, row);
        QVERIFY(fresh && fresh != failed);
        QCOMPARE(fresh->getfffff(), offset);
        QCOMPARE(fresh->getStart1(), QStringLiteral("True"));
        // The scale must survive the retry: with 100 as the maximum, an audio report on top of the
        // offset would pass the end of the bar.
        QCOMPARE(w.progressBarList[row - 1]->maximum(), 110);

        // The new worker meets the same dead address and fails in its turn.
        QTRY_COMPARE_WITH_TIMEOUT(w.lable7List[row - 1]->text(), kFailed, 20000);
        // The failure text arrives by signal while the thread may still be on its way out of
        // run(), so the end of the thread is awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(fresh->isFinished(), 20000);
    }

    void reportOfAReplacedWorkerUsesTheCurrentOffset()
    {
        Window w;
        const int row = newRow(w);
        chosen(w, row, true);
        // A report of 60 leaves the offset at 0, so the 100 used below can come from the newly
        // installed worker alone.
        w.add_to_table(report(row, 60));
        install(w, row, 100); // the retry's worker, carrying 100
        w.add_to_table(report(row, 5.0)); // a late report of the replaced worker
        // 100 + 5. With the replaced worker's offset of 0 the bar would show 5.
        QCOMPARE(w.progressBarList[row - 1]->value(), 105);
    }

    void firstReportThatCompletesAtOnce_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("percent");
        QTest::newRow("100 on the 100 scale") << false << 0 << 100.0;
        QTest::newRow("10.0 on the 110 scale after a retry") << true << 100 << 10.0;
    }
    void firstReportThatCompletesAtOnce()
    {
        QFETCH(bool, merge);
        QFETCH(int, offset);
        QFETCH(double, percent);
        Window w;
        const int row = newRow(w);
        chosen(w, row, merge, offset);
        w.add_to_table(report(row, percent));
        COMPARE_LOOK(w, row, look(QString(), {&RowLook::close, &RowLook::browse, &RowLook::bar}));
        QVERIFY(w.etaList[row - 1]->isVisibleTo(w.listWidget));
        QVERIFY(!w.speedList[row - 1]->isVisibleTo(w.listWidget));
        // A first report that completes the row at once skips the downloading look: the title
        // stays the address instead of becoming "Clip", and the detail labels stay hidden while
        // the length is shown.
        QCOMPARE(w.titleList[row - 1]->text(), kDeadAddress);
        QVERIFY(!w.lable11List[row - 1]->isVisibleTo(w.listWidget));
        for (QLabel *detail : {w.lable8List[row - 1], w.lable9List[row - 1], w.totalList[row - 1],
                               w.lable10List[row - 1], w.houzhuiList[row - 1]})
            QVERIFY(!detail->isVisibleTo(w.listWidget));
        QCOMPARE(w.progressBarList[row - 1]->value(), w.progressBarList[row - 1]->maximum());
    }

    void scaleFollowsTheChoice_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("maximum");
        QTest::newRow("merged video gets 110") << true << "0" << 110;
        QTest::newRow("single video gets 100") << false << "0" << 100;
        QTest::newRow("audio only gets 100") << false << "1" << 100;
    }
    void scaleFollowsTheChoice()
    {
        QFETCH(bool, merge);
        QFETCH(QString, mode);
        QFETCH(int, maximum);
        Window w;
        const int row = newRow(w);
        // Unlike chosen, this goes through the window's own path, which makes and starts a real
        // worker and sets the scale from the merge flag and the mode.
        w.download_url(choiceFor(row, merge, mode), QStringLiteral("/tmp/x_%(title)s.%(ext)s"), false, row);
        QCOMPARE(w.progressBarList[row - 1]->maximum(), maximum);
        Download *worker = current(w, row);
        QVERIFY(worker);
        // A download that is not a retry starts with no offset, on the scale of 110 too.
        QCOMPARE(worker->getfffff(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(w.lable7List[row - 1]->text(), kFailed, 20000);
        // Waits for the thread as well as for the failure text, so the worker has ended before the
        // window goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 20000);
    }

    void closeHidesTheRowAndLowersTheCount()
    {
        Window w;
        const int first = failedAnalysisRow(w);
        const int second = failedAnalysisRow(w);
        const int third = failedAnalysisRow(w);
        // The count is a static of Window, so the test compares it with its own earlier value and
        // not with a fixed number.
        const int before = Window::globalTemp;
        w.itemclose(w.closeList[second - 1]);
        // The item is hidden, not removed. The rows after it keep their index, which the use of
        // row - 1 in all the lists depends on.
        QVERIFY(w.listWidget->item(second - 1)->isHidden());
        QCOMPARE(Window::globalTemp, before - 1);
        QCOMPARE(w.label->text(), QStringLiteral("Total: %1 video(s)").arg(before - 1));
        QVERIFY(!w.listWidget->item(first - 1)->isHidden());
        // The third row is still the third item and its controls still act on it.
        w.retry(w.retryList[third - 1]);
        QCOMPARE(w.lable7List[third - 1]->text(), kAnalyzing);
        QTRY_COMPARE_WITH_TIMEOUT(w.lable7List[third - 1]->text(), QStringLiteral("Analysis Failed."), 20000);
    }

    // Two neighbouring rows that update in one repaint: the shadow between
    // them must look the same after many updates as after the first (a shadow
    // drawn again over itself leaves darker bands there).
    void rowsUpdatedTogetherLeaveTheShadowBetweenThemAsItWas()
    {
        Window w;
        const int first = newRow(w);
        const int second = newRow(w);
        chosen(w, first, false);
        chosen(w, second, false);
        w.show();
        // The window must really be on the screen, as the pixels compared below are grabbed from
        // there.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto report2 = [&](int percent) {
            w.add_to_table(report(first, percent));
            w.add_to_table(report(second, percent));
            // Both rows change before the event loop runs again, so that one repaint can cover
            // them together. The wait gives that repaint time to happen.
            QTest::qWait(40);
        };
        report2(1);
        // Between the rows, under the percent: the offscreen screen gives what
        // the window's backing store holds, not a fresh rendering.
        QWidget *viewport = w.listWidget->viewport();
        const QRect upper = w.listWidget->itemWidget(w.listWidget->item(first - 1))->geometry();
        const QRect lower = w.listWidget->itemWidget(w.listWidget->item(second - 1))->geometry();
        // Without a few pixels between the panels the sampled point would lie in a panel and not
        // on the shadow.
        QVERIFY(lower.top() - upper.bottom() > 2);
        const QLabel *speed = w.lable11List[first - 1];
        // The x comes from the middle of the first row's percent label and the y from halfway
        // between the panels. Both are in viewport coordinates and are mapped to the window,
        // because the grab covers the whole window.
        const QPoint gap = viewport->mapTo(&w, QPoint(speed->mapTo(viewport, speed->rect().center()).x(),
                                                      (upper.bottom() + lower.top()) / 2));
        auto shown = [&] { return w.windowHandle()->screen()->grabWindow(w.winId()).toImage().pixel(gap); };
        const QRgb before = shown();
        // Below 255 shows that some shadow tints the white, and above 150 rules out a dark pixel
        // that is not shadow. Without this check a missing shadow would pass the comparison below.
        QVERIFY2(qGray(before) > 150 && qGray(before) < 255, "no shadow between the rows");
        // Another 28 updates of both rows, enough for a shadow drawn over itself to darken
        // visibly.
        for (int percent = 2; percent < 30; ++percent)
            report2(percent);
        QCOMPARE(QColor(shown()), QColor(before));

        // Closed, the first row takes its shadow along; the second moves up
        // into its place with its own.
        w.itemclose(w.closeList[first - 1]);
        QWidget *panel = w.listWidget->itemWidget(w.listWidget->item(second - 1));
        // The second panel moves up when the list lays itself out again, which needs events to
        // run, so the position is awaited. upper was read before the close and still holds the
        // first row's old place.
        QTRY_COMPARE(panel->geometry().top(), upper.top());
        QList<QWidget *> shadows;
        // Counts just the visible underlays directly on the viewport, as the one of a closed row
        // may still exist while hidden.
        for (auto *shadow : viewport->findChildren<ShadowUnderlay *>(QString(), Qt::FindDirectChildrenOnly))
            if (shadow->isVisibleTo(viewport))
                shadows << shadow;
        QCOMPARE(shadows.size(), 1);
        QCOMPARE(shadows[0]->geometry().center(), panel->geometry().center());
    }

    void closingAPausedRowLeavesItsWorkerHeld()
    {
        Window w;
        const int row = newRow(w);
        Download *worker = chosen(w, row, false);
        w.add_to_table(report(row, 10));
        w.pause(w.buttonList[row - 1]);
        w.itemclose(w.closeList[row - 1]);
        QVERIFY(w.listWidget->item(row - 1)->isHidden());
        // Closing the row must not set the held worker running again, or a download without a
        // visible row would go on.
        QCOMPARE(worker->getStart1(), QStringLiteral("False"));
    }
};

// These tests create widgets and use the clipboard, so they need a full QApplication.
QTEST_MAIN(TestRowStates)
#include "tst_rowstates.moc"
