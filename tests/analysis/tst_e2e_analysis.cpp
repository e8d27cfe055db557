// The analysis worker with the real engine against our own test site.
#include "analysis/formatthread.h"
#include "engine/mediaengine.h"
#include "support/testsite.h"

#include <QtTest>

#include <memory>

namespace {
// Upper limit for one wait in milliseconds; the waits end as soon as their condition holds.
const int kWaitMs = 60000;
}

// Receives the reports in this (the GUI) thread through queued connections,
// as the window does.
class Reports : public QObject {
    Q_OBJECT
public:
    // Filled only while a test's wait runs the event loop, in the test's own thread, so the lists
    // need no lock.
    QList<QVariantList> success, failure;
public slots:
    void getVideo(QVariantList values) { success.append(values); }
    void exception(QVariantList values) { failure.append(values); }
};

// Runs real workers against one local site shared by the whole class. Each test starts workers
// through start(), waits until the expected number of reports has arrived, then examines the
// lists.
class TestAnalysis : public QObject {
    Q_OBJECT
    std::unique_ptr<TestSite> site;

    // Starts a worker for the row, as the window does; the caller waits.
    FormatThread *start(const QString &url, int row, Reports *reports)
    {
        // Has no parent and deletes itself once finished, so the returned pointer must not be used
        // after the event loop has run.
        auto *worker = new FormatThread(url, row);
        connect(worker, &FormatThread::formatThread_signal, reports, &Reports::getVideo, Qt::QueuedConnection);
        connect(worker, &FormatThread::formatThread_exception, reports, &Reports::exception, Qt::QueuedConnection);
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
        return worker;
    }

private slots:
    void initTestCase()
    {
        // The interpreter comes first, before the warm-up and any worker that uses the engine.
        MediaEngine::startInterpreter();
        MediaEngine::warmUpAsync();
        site = std::make_unique<TestSite>();
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }

    // Runs after each test function and each data row, even a failed one, since some tests change
    // how the site answers.
    void cleanup() { site->reset(); }

    void dashPageSucceeds()
    {
        Reports reports;
        const QString url = site->url(QStringLiteral("/dash.html"));
        start(url, 3, &reports);
        // Counts both lists, so an unexpected failure ends the wait at once and the next check
        // reports it, instead of a timeout after a minute.
        QTRY_VERIFY_WITH_TIMEOUT(reports.success.size() + reports.failure.size() == 1, kWaitMs);
        QCOMPARE(reports.success.size(), 1);
        const QVariantList values = reports.success.first();
        // A success carries the media info, the address, the row and the engine instance, in that
        // order.
        QCOMPARE(values.size(), 4);
        QCOMPARE(values[1].toString(), url);
        QCOMPARE(values[2].toInt(), 3);
        const MediaInfo info = values[0].value<MediaInfo>();
        const EngineInstance instance = values[3].value<EngineInstance>();
        QCOMPARE(info.title.value_or(QString()), QStringLiteral("Harbor Lights Test"));
        // The fallback -1 can't equal the expected value, so a missing duration fails the check
        // instead of being read from an empty optional.
        QCOMPARE(info.duration.value_or(-1), 4.0);
        QVERIFY(info.formats);
        QMap<QString, QString> resolutionByExt;
        QStringList resolutions;
        for (const MediaFormat &f : *info.formats)
            resolutions << f.ext.value_or(QString()) + QLatin1Char(' ') + instance.resolution(f);
        // Sorted because the order in which the engine lists the formats is not part of what is
        // checked.
        resolutions.sort();
        QCOMPARE(resolutions, QStringList({QStringLiteral("m4a audio only"), QStringLiteral("mp4 256x144"),
                                           QStringLiteral("mp4 426x240"), QStringLiteral("mp4 640x360")}));
    }

    void failureForm_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("audio-only page") << QStringLiteral("/audio.html");
        QTest::newRow("page answers 404") << QStringLiteral("/missing.html");
        QTest::newRow("address beginning with a dash") << QStringLiteral("-http://127.0.0.1/dash.html");
    }

    void failureForm()
    {
        QFETCH(QString, address);
        // Only paths on the test site get its address in front; the one beginning with a dash must
        // reach the worker unchanged.
        if (address.startsWith(QLatin1Char('/')))
            address = site->url(address);
        Reports reports;
        start(address, 7, &reports);
        QTRY_VERIFY_WITH_TIMEOUT(reports.success.size() + reports.failure.size() == 1, kWaitMs);
        // value(0) gives an empty list when no failure came, so the comparison fails cleanly where
        // an index would be out of range.
        QCOMPARE(reports.failure.value(0).mid(0, 2), QVariantList({QStringLiteral("error"), 7}));
        QVERIFY(!reports.failure.value(0).value(2).toString().isEmpty()); // the engine's message, for the tooltip
    }

    // A page without separate streams is still a video ("unknown" resolution).
    void plainPageSucceeds()
    {
        Reports reports;
        start(site->url(QStringLiteral("/plain.html")), 1, &reports);
        QTRY_VERIFY_WITH_TIMEOUT(reports.success.size() + reports.failure.size() == 1, kWaitMs);
        QCOMPARE(reports.success.size(), 1);
    }

    void retryAnalysesAgain()
    {
        Reports reports;
        const QString url = site->url(QStringLiteral("/dash.html"));
        QVERIFY(site->limit(0, QStringLiteral("/dash.html"))); // the page is refused for now
        start(url, 5, &reports);
        QTRY_VERIFY_WITH_TIMEOUT(reports.failure.size() == 1, kWaitMs);
        // Taken after the first worker has failed, so only the second analysis can raise the
        // count. Together with the last check this proves that the page was fetched again.
        const int requestsBefore = site->requestCount(QStringLiteral("/dash.html"));
        QVERIFY(site->limit(-1, QStringLiteral("/dash.html")));
        start(url, 5, &reports);
        QTRY_VERIFY_WITH_TIMEOUT(reports.success.size() == 1, kWaitMs);
        // Still the one failure from the first attempt; the retry added none.
        QCOMPARE(reports.failure.size(), 1);
        QCOMPARE(reports.success.first().value(2).toInt(), 5);
        QVERIFY(site->requestCount(QStringLiteral("/dash.html")) > requestsBefore);
    }

    void twoAnalysesAtOnceBothReport()
    {
        Reports reports;
        QVERIFY(site->throttle(20000, QStringLiteral("/dash/manifest.mpd"))); // keeps both in flight together
        start(site->url(QStringLiteral("/dash.html")), 1, &reports);
        start(site->url(QStringLiteral("/dash.html")), 2, &reports);
        QTRY_VERIFY_WITH_TIMEOUT(reports.success.size() + reports.failure.size() == 2, kWaitMs);
        QCOMPARE(reports.success.size(), 2);
        // Either worker may finish first, so the rows are sorted before they are compared.
        QList<int> rows{reports.success[0].value(2).toInt(), reports.success[1].value(2).toInt()};
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, QList<int>({1, 2}));
    }
};

// The queued reports need an event loop, which a core application gives without any window system.
QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_e2e_analysis.moc"
