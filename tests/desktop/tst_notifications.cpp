// Notifications of a download's outcome, through the real window, on a
// private session bus (run under dbus-run-session) with a stand-in service
// that records what it gets.
#include "app/window.h"
#include "buildsettings.h"
#include "desktop/desktopnotifier.h"
#include "platform/usersettings.h"
#include "engine/mediaengine.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>

namespace {
// Nothing listens here: the analyses fail at once, and no download starts.
QString address(int row) { return QStringLiteral("http://127.0.0.1:9/video") + QString::number(row); }

QVariantList report(int row, double percent, const QString &title)
{
    return {row, title, QStringLiteral("1.50MB"), QString(), QStringLiteral("  1.50KB/s"), int(percent),
            QStringLiteral("downloading"), QStringLiteral("mp4"), 212};
}

// Has two values where a progress report has nine, and no title: a row that fails this way keeps
// the title it already shows.
QVariantList failure(int row) { return {row, QStringLiteral("exception")}; }
} // namespace

class TestNotifications : public QObject {
    Q_OBJECT
private:
    QProcess *m_service = nullptr;
    QList<QJsonObject> m_records;
    QTemporaryDir m_config;

    void startService(const QStringList &options)
    {
        m_records.clear();
        m_service = new QProcess(this);
        // The service's error messages appear in the test's own output, while its stdout stays
        // readable here.
        m_service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service->start(QStringLiteral(QUILLOW_NOTIFICATION_SERVICE),
                         options + QStringList{QStringLiteral("--lifetime"), QStringLiteral("60")});
        QVERIFY(m_service->waitForStarted(10000));
        QVERIFY(m_service->waitForReadyRead(10000));
        // After this line the service owns its name; a notification sent earlier might find
        // nobody. The signal is connected afterwards, so "ready" is not taken for a record.
        QCOMPARE(m_service->readLine().trimmed(), QByteArray("ready"));
        connect(m_service, &QProcess::readyReadStandardOutput, this, [this] {
            // One signal can stand for several lines, or for part of one. The loop takes what is
            // complete and leaves the rest for the next signal.
            while (m_service->canReadLine())
                m_records.append(QJsonDocument::fromJson(m_service->readLine()).object());
        });
    }

    void stopService()
    {
        // Runs after every test, including the one that starts no service.
        if (!m_service)
            return;
        m_service->kill();
        // The bus frees the name when the process is gone. Without the wait, the next test's
        // service could find it still taken.
        m_service->waitForFinished(5000);
        delete m_service;
        m_service = nullptr;
    }

    // Waits until a notification with this body has arrived.
    bool arrived(const QString &body)
    {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            for (const QJsonObject &record : qAsConst(m_records)) {
                if (record.value(QStringLiteral("body")).toString() == body)
                    return true;
            }
            // Keeps the event loop running, which is what fills m_records; the loop above would
            // otherwise search the same list until the deadline.
            QTest::qWait(20);
        }
        return false;
    }

    // Another program's window comes to the front: none of ours is active.
    static void lookElsewhere()
    {
        QTest::qWait(50); // activations still on their way land first
        QApplication::setActiveWindow(nullptr);
        QTest::qWait(50);
        QVERIFY(!QApplication::activeWindow());
    }

private slots:
    void initTestCase()
    {
        // The user's settings of this test, not of whoever runs it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        MediaEngine::startInterpreter();
    }
    void init()
    {
        countRowsFromOne();
    }
    void cleanup() { stopService(); }

    void outcome_data()
    {
        QTest::addColumn<QString>("focus"); // elsewhere, window or dialog
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        const QString clip = QStringLiteral("A short clip");
        // One character 100 times, 300 bytes in UTF-8: the title must arrive neither cut nor
        // garbled.
        const QString cjk = QString(100, QChar(0x6F22));
        QTest::newRow("completed behind other windows") << "elsewhere" << "complete" << clip << true
                                                        << "Download complete" << clip;
        // The body is the address, not the clip's title: a row that fails without any progress
        // report still shows its address.
        QTest::newRow("failed behind other windows, named by the row's title line")
            << "elsewhere" << "fail" << clip << true << "Download failed" << address(1);
        // An empty summary stands for no notification at all.
        QTest::newRow("completed while the window is active: nothing")
            << "window" << "complete" << clip << true << QString() << QString();
        QTest::newRow("failed while the window is active: nothing")
            << "window" << "fail" << clip << true << QString() << QString();
        QTest::newRow("completed while a dialog of the program is active: nothing")
            << "dialog" << "complete" << clip << true << QString() << QString();
        QTest::newRow("failed while a dialog of the program is active: nothing")
            << "dialog" << "fail" << clip << true << QString() << QString();
        QTest::newRow("the end of an attempt reported twice: one notification")
            << "elsewhere" << "complete twice" << clip << true << "Download complete" << clip;
        QTest::newRow("failure reported twice: one notification")
            << "elsewhere" << "fail twice" << clip << true << "Download failed" << address(1);
        QTest::newRow("a closed row: nothing") << "elsewhere" << "closed" << clip << true << QString() << QString();
        // The ampersand and the angle brackets become entities, so the service shows the title as
        // written and not in bold. The next data row sends the same title to a service without
        // markup, where entities would be shown literally.
        QTest::newRow("markup in a title is escaped for a service that reads markup")
            << "elsewhere" << "complete" << "<b>Tom & Jerry</b>" << true << "Download complete"
            << "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;";
        QTest::newRow("a title goes as it is to a service without markup")
            << "elsewhere" << "complete" << "<b>Tom & Jerry</b>" << false << "Download complete"
            << "<b>Tom & Jerry</b>";
        QTest::newRow("100 CJK characters") << "elsewhere" << "complete" << cjk << true << "Download complete" << cjk;
    }

    void outcome()
    {
        QFETCH(QString, focus);
        QFETCH(QString, event);
        QFETCH(QString, title);
        QFETCH(bool, markup);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        startService(markup ? QStringList() : QStringList{QStringLiteral("--no-markup")});

        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        lookElsewhere();
        // Row 1 is the one under test. Row 2 serves as a marker whose failure is reported last.
        for (int row = 1; row <= 2; ++row)
            w.takeText(address(row));
        waitForWorkers(w);
        // Index 1 is row 2. Both real analyses have to be over, so that the reports below are the
        // only news.
        QTRY_COMPARE(w.lable7List.at(1)->text(), QStringLiteral("Analysis Failed."));
        // Without a parent, as the format dialog is.
        QDialog dialog;
        // For "elsewhere" neither branch applies, and the window stays inactive as lookElsewhere()
        // left it.
        if (focus == QLatin1String("window")) {
            w.activateWindow();
            QApplication::setActiveWindow(&w); // back from the other program's window
            QVERIFY(w.isActiveWindow());
        } else if (focus == QLatin1String("dialog")) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QVERIFY(!w.isActiveWindow());
        }

        // Reaching 100 percent is not yet the end of an attempt; downloadFinished() is. Calling it
        // a second time must add no notification.
        if (event.startsWith(QLatin1String("complete"))) {
            w.add_to_table(report(1, 50, title));
            w.add_to_table(report(1, 100, title));
            w.downloadFinished({1}); // the attempt's end, after any merge
            if (event == QLatin1String("complete twice"))
                w.downloadFinished({1});
        }
        if (event == QLatin1String("closed")) {
            // The user put the row away; a late report still reaches it.
            w.itemclose(w.closeList.at(0));
            w.add_to_table(failure(1));
        }
        if (event.startsWith(QLatin1String("fail"))) {
            w.add_to_table(failure(1));
            if (event == QLatin1String("fail twice"))
                w.add_to_table(failure(1));
        }

        // Then row 2 fails while the window is behind: its notification comes
        // after any of row 1's, since they are sent in order.
        lookElsewhere();
        // Once row 2's notification is here, anything row 1 had to send has arrived before it.
        // That makes "nothing was sent" something to check, without waiting a fixed time and
        // hoping.
        w.add_to_table(failure(2));
        QVERIFY(arrived(address(2)));

        // Leaves out the last record, which is row 2's. If that is the only one, the list is
        // empty, as expected for the cases without a notification.
        const QList<QJsonObject> before = m_records.mid(0, m_records.size() - 1);
        if (summary.isEmpty()) {
            QCOMPARE(before.size(), 0);
            return;
        }
        // Also holds for the cases that report the same end twice.
        QCOMPARE(before.size(), 1);
        const QJsonObject record = before.first();
        QCOMPARE(record.value("summary").toString(), summary);
        QCOMPARE(record.value("body").toString(), body);
        QCOMPARE(record.value("app_name").toString(), QStringLiteral("Quillow Video Downloader"));
        // The installed icon and menu entry carry the application id.
        QCOMPARE(record.value("app_icon").toString(), QString::fromLatin1(BuildSettings::applicationId));
        const QJsonObject hints = record.value("hints").toObject();
        QCOMPARE(hints.value("desktop-entry").toString(), QString::fromLatin1(BuildSettings::applicationId));
        QCOMPARE(hints.value("category").toString(),
                 summary == QLatin1String("Download complete") ? QStringLiteral("transfer.complete")
                                                               : QStringLiteral("transfer.error"));
        // The program's icon travels with the notification.
        const QJsonObject image = hints.value("image-data").toObject();
        QCOMPARE(image.value("width").toInt(), 64);
        QCOMPARE(image.value("height").toInt(), 64);
        QCOMPARE(image.value("channels").toInt(), 4);
        QCOMPARE(image.value("bits_per_sample").toInt(), 8);
        QVERIFY(image.value("has_alpha").toBool());
        // The stride may include padding, so the size is checked against the stride that was sent:
        // 256 bytes a row for 64 rows make 16384.
        QCOMPARE(image.value("bytes").toInt(), image.value("rowstride").toInt() * 64);
    }

    void aRealDownloadBehindOtherWindows()
    {
        // The whole road: the test site, the engine, the dialog, the worker.
        startService({});
        TestSite site;
        QVERIFY2(site.isRunning(), qPrintable(site.errorText()));
        QTemporaryDir folder;
        // Held back until the window is behind another one.
        QVERIFY(site.throttle(2000, QStringLiteral("/plain.mp4")));
        Window w;
        w.show();
        // Returns with the download begun but held back by the site, and gives the row's number,
        // counted from 1.
        const int row = pasteAndDownload(w, site.url(QStringLiteral("/plain.html")), folder.path(), DialogChoice(),
                                         60000);
        QVERIFY(row > 0);
        lookElsewhere();
        // Released only now. Had the video finished while the window was active, there would be no
        // notification to wait for.
        QVERIFY(site.throttle(0, QStringLiteral("/plain.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), 60000);
        // The row can look complete before the notification has passed through the bus and the
        // service's pipe, so it gets a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(m_records.size(), 1, 15000);
        // The title the row shows, as the engine named the video.
        QCOMPARE(m_records.first().value("body").toString(), w.titleList.at(row - 1)->text());
        QVERIFY(w.titleList.at(row - 1)->text().startsWith(QStringLiteral("Plain Clip Test")));
        QCOMPARE(m_records.first().value("summary").toString(), QStringLiteral("Download complete"));
        waitForWorkers(w);
    }

    // A list is one word when its last row ends, counting every entry whose
    // file came, also one whose row was closed once it had completed.
    void aListIsAnnouncedOnceAsAWhole()
    {
        startService({});
        TestSite site;
        QVERIFY2(site.isRunning(), qPrintable(site.errorText()));
        {
            std::unique_ptr<QSettings> settings = openUserSettings();
            settings->setValue(QStringLiteral("downloads/parallel"), 1); // the second waits for the first
            settings->setValue(QStringLiteral("lists/requestSleep"), 0);
        }
        QTemporaryDir folder;
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const int pasted = pasteList(w, site.url(QStringLiteral("/feed.xml?n=2")), folder.path(), {}, 60000);
        QVERIFY(pasted);
        lookElsewhere();
        const int first = pasted + 1, second = pasted + 2;
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, first), 60000);
        // The second starts once the first's worker has ended, after its end was told.
        QTRY_VERIFY_WITH_TIMEOUT(w.lable7List.at(second - 1)->text() != QLatin1String("Waiting..."), 60000);
        w.itemclose(w.closeList.at(first - 1));
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, second), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(m_records.size(), 1, 15000);
        QTest::qWait(500); // no word for an entry comes after it
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(m_records.first().value("summary").toString(), QStringLiteral("List complete"));
        QVERIFY2(m_records.first().value("body").toString().endsWith(QStringLiteral("\n2 of 2 downloaded")),
                 qPrintable(m_records.first().value("body").toString()));
        waitForWorkers(w);
    }

    void noServiceMeansNothingHappens()
    {
        DesktopNotifier notifier;
        // No service was started for this test, so nobody owns the name on the private bus. The
        // attempt must end with false rather than hang or crash.
        QFuture<bool> sent = notifier.notify(QStringLiteral("Download complete"), QStringLiteral("clip"));
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), 15000);
        QCOMPARE(sent.result(), false);
    }

    void aSilentServiceDoesNotHoldTheWindow()
    {
        startService({QStringLiteral("--silent")});
        DesktopNotifier notifier;
        QFuture<bool> sent = notifier.notify(QStringLiteral("Download complete"), QStringLiteral("clip"));
        // Back at once, though the service has not answered and will not.
        QVERIFY(!sent.isFinished());
        // No answer will come, so the notifier has to give up by itself within this time.
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), 15000);
        QCOMPARE(sent.result(), false);
        // The service prints a line for each Notify call, silent or not, so an empty list means
        // that no notification reached it.
        QVERIFY(m_records.isEmpty());
    }
};

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
