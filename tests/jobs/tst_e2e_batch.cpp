// A long list of links at once, against our test site answering slowly:
// only a few analyses run at a time, the rest wait in the Analyzing look,
// and the program's threads and memory stay bounded however long the list.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "formats/formatdialog.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QtTest>

namespace {
// A field of /proc/self/status, such as "Threads" or "VmRSS" (in kB).
long statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int runningAnalyses(const Window &w)
{
    int running = 0;
    for (auto it = w.thread_pool.cbegin(); it != w.thread_pool.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("thread_pool_format")) && it.value()->isRunning())
            ++running;
    }
    return running;
}

int startedAnalyses(const Window &w)
{
    int started = 0;
    for (const QString &key : w.thread_pool.keys())
        started += key.startsWith(QLatin1String("thread_pool_format"));
    return started;
}
} // namespace

class TestBatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MediaEngine::startInterpreter(); }
    // Row numbers run on across windows of one process.
    void init()
    {
        countRowsFromOne();
    }

    void twoHundredLinksAgainstASlowSite()
    {
        TestSite site;
        QVERIFY2(site.isRunning(), qPrintable(site.errorText()));
        // The page comes at 200 bytes a second: each analysis takes seconds.
        QVERIFY(site.throttle(200, QStringLiteral("/audio.html")));
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(200);
        const long threadsBefore = statusField("Threads");
        const long memoryBefore = statusField("VmRSS");

        const int links = 200;
        QStringList lines;
        for (int i = 0; i < links; ++i)
            lines.append(site.url(QStringLiteral("/audio.html?n=%1").arg(i)));
        int asked = 0;
        {
            MessageBoxAnswerer answer(true);
            w.takeText(lines.join(QLatin1Char('\n')));
            asked = answer.asked.size();
        }
        QCOMPARE(asked, 1);
        QCOMPARE(w.url_list.size(), links);
        QCOMPARE(w.label->text(), QStringLiteral("Total: 200 video(s)"));

        // Watch while the first analyses run and end and the next ones start.
        int mostRunning = 0;
        long mostThreads = 0;
        long mostMemory = 0;
        QElapsedTimer watching;
        watching.start();
        while (watching.elapsed() < 60000 && (startedAnalyses(w) < 9 || watching.elapsed() < 8000)) {
            mostRunning = std::max(mostRunning, runningAnalyses(w));
            mostThreads = std::max(mostThreads, statusField("Threads"));
            mostMemory = std::max(mostMemory, statusField("VmRSS"));
            QTest::qWait(50);
        }
        QVERIFY2(startedAnalyses(w) >= 9, "the waiting rows did not move up");
        qInfo("200 links: at most %d analyses at once, %ld threads (%ld before), %ld MB (%ld MB before)",
              mostRunning, mostThreads, threadsBefore, mostMemory / 1024, memoryBefore / 1024);
        QVERIFY(mostRunning <= 3);
        // A thread per running analysis and a few of Qt's and Python's own.
        QVERIFY2(mostThreads - threadsBefore <= 3 + 6, qPrintable(QString::number(mostThreads)));
        // The rows' widgets and a few analyses, not two hundred.
        QVERIFY2(mostMemory - memoryBefore < 150 * 1024, qPrintable(QString::number(mostMemory)));
        // Done in order; the last row still waits in the Analyzing look.
        QCOMPARE(w.lable7List.at(0)->text(), QStringLiteral("Analysis Failed."));
        QCOMPARE(w.lable7List.last()->text(), QStringLiteral("Analyzing..."));
        QVERIFY(w.lablegifList.last()->isVisibleTo(&w));

        // The user closes every row still waiting: none of them starts.
        const int started = startedAnalyses(w);
        for (int row = started + 1; row <= links; ++row)
            w.closeList.at(row - 1)->click();
        QVERIFY(site.throttle(0, QStringLiteral("/audio.html")));
        QTRY_COMPARE_WITH_TIMEOUT(runningAnalyses(w), 0, 60000);
        QTest::qWait(300);
        QCOMPARE(startedAnalyses(w), started);
        QCOMPARE(w.label->text(), QStringLiteral("Total: %1 video(s)").arg(started));
        waitForWorkers(w);
    }

    // The first three rows' analyses run at once. While the first dialog is
    // open, another of them is done and its dialog waits; that row is closed
    // before its turn. Its dialog never comes, and its place goes to the
    // next waiting row at once.
    void aClosedRowGetsNoDialog()
    {
        TestSite site;
        QVERIFY2(site.isRunning(), qPrintable(site.errorText()));
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList lines;
        for (int i = 1; i <= 5; ++i)
            lines.append(site.url(QStringLiteral("/plain.html?n=%1").arg(i)));
        auto analysed = [&w](int row) {
            QThread *worker = w.thread_pool.value(QStringLiteral("thread_pool_format%1").arg(row));
            return worker && worker->isFinished();
        };
        QList<int> shown;
        int closed = 0;
        bool rowFiveStartedAtOnce = false;
        int settle = 0;
        QTimer driver;
        driver.setInterval(20);
        // Acts from inside whichever dialog runs modally.
        connect(&driver, &QTimer::timeout, [&] {
            const QList<FormatDialog *> dialogs = visibleFormatDialogs();
            FormatDialog *open = dialogs.value(dialogs.size() - 1); // none when the list is empty
            if (!open)
                return;
            const int row = open->currentChoice().value(6).toInt();
            if (!shown.contains(row))
                shown.append(row);
            if (!closed) {
                // The other two results are queued behind this dialog by now.
                for (int other = 1; other <= 3; ++other) {
                    if (!analysed(other))
                        return;
                }
                if (++settle < 10)
                    return;
                closed = row == 1 ? 2 : 1;
                w.closeList.at(closed - 1)->click();
                rowFiveStartedAtOnce = w.thread_pool.contains(QStringLiteral("thread_pool_format5"));
            }
            open->label_close->click();
        });
        driver.start();
        w.takeText(lines.join(QLatin1Char('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 4, 60000);
        QTest::qWait(500);
        driver.stop();
        QVERIFY(closed);
        QVERIFY2(!shown.contains(closed), "the closed row's dialog came");
        QCOMPARE(shown.size(), 4);
        QVERIFY(rowFiveStartedAtOnce);
        QCOMPARE(w.label->text(), QStringLiteral("Total: 0 video(s)"));
        waitForWorkers(w);
    }
};

QTEST_MAIN(TestBatch)
#include "tst_e2e_batch.moc"
