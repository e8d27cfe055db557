// A pause that outlasts the server's patience: the real window (offscreen),
// the real engine and our test site on 127.0.0.1, which really cuts the
// stalled connection while the row is paused.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
const int kLong = 90000; // a bound, never an expectation of speed
const QString kFile = QStringLiteral("/long.mp4");

// The whole body of an address, or an empty array after the time-out.
QByteArray fetch(const QString &address)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(address)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->abort();
    delete reply;
    return body;
}

QByteArray sha1Of(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    return hash.result();
}
} // namespace

class TestLongPause : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { MediaEngine::startInterpreter(); }
    void init() { countRowsFromOne(); }

    // The file is too big for the socket buffers, so once the paused engine
    // stops reading the server stalls, waits its idle time and drops the
    // connection. Resume must fetch the rest anew into the same file.
    void serverDropsThePausedTransferAndResumeStillCompletes()
    {
        TestSite site;
        QVERIFY2(site.isRunning(), qPrintable(site.errorText()));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QUrlQuery smallBuffer;
        smallBuffer.addQueryItem(QStringLiteral("bytes"), QStringLiteral("32768"));
        QCOMPARE(site.control(QStringLiteral("sendbuffer"), smallBuffer), QStringLiteral("ok"));
        QVERIFY(site.setIdleTimeout(1.0));
        QVERIFY(site.throttle(300000, kFile)); // still mid-transfer when the pause comes
        QUrlQuery ofFile;
        ofFile.addQueryItem(QStringLiteral("path"), kFile);
        auto drops = [&] { return site.control(QStringLiteral("drops"), ofFile).toInt(); };

        Window w;
        const int row = pasteAndDownload(w, site.url(QStringLiteral("/long.html")), folder.path(), {}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(w.buttonList[row - 1]->isVisibleTo(w.listWidget), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(bytesIn(folder.path()) > 0, kLong);
        w.buttonList[row - 1]->click();
        QVERIFY(w.startList[row - 1]->isVisibleTo(w.listWidget));

        QDeadlineTimer patience(20000);
        while (drops() == 0 && !patience.hasExpired())
            QTest::qWait(200);
        QCOMPARE(drops(), 1);
        QCOMPARE(site.requestCount(kFile), 1);
        QVERIFY(!rowCompleted(w, row));

        QVERIFY(site.throttle(0, kFile));
        w.startList[row - 1]->click();
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
        Download *worker = currentDownload(w, row);
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), kLong);
        QVERIFY(!rowFailed(w, row));
        QVERIFY2(site.requestCount(kFile) >= 2, "the rest was never asked for again");

        const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        const QString stamp = QFileInfo(w.outmlpList[row - 1]).fileName().section(QLatin1Char('_'), 0, 0);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].startsWith(stamp + QStringLiteral("_Long Clip Test")) && files[0].endsWith(QLatin1String(".mp4")),
                 qPrintable(files[0]));
        // Byte for byte what the site serves: no gap and no repeat at the cut.
        const QByteArray served = fetch(site.url(kFile));
        QVERIFY(served.size() > 1000000);
        QCOMPARE(QFileInfo(folder.filePath(files[0])).size(), qint64(served.size()));
        QCOMPARE(sha1Of(folder.filePath(files[0])), QCryptographicHash::hash(served, QCryptographicHash::Sha1));
    }

    // A paused download put away is over: its worker ends and its connection
    // to the site closes, soon, and the closed row hears nothing more of it.
    void closedWhilePausedEndsItsWorkerAndConnection()
    {
        TestSite site;
        QVERIFY2(site.isRunning(), qPrintable(site.errorText()));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(site.throttle(300000, kFile)); // still mid-transfer when the pause comes

        Window w;
        const int row = pasteAndDownload(w, site.url(QStringLiteral("/long.html")), folder.path(), {}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(w.buttonList[row - 1]->isVisibleTo(w.listWidget), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(bytesIn(folder.path()) > 0, kLong);
        w.buttonList[row - 1]->click();
        Download *worker = currentDownload(w, row);
        QVERIFY(worker);
        QCOMPARE(site.openConnections(kFile), 1);
        QTest::qWait(500);
        QVERIFY(!worker->isFinished());

        w.closeList[row - 1]->click();
        QVERIFY(w.listWidget->item(row - 1)->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(site.openConnections(kFile), 0, 15000);
        QCOMPARE(site.requestCount(kFile), 1);
        // Its end is no failure to show, nor a completion.
        QTest::qWait(200);
        QVERIFY(w.retryList[row - 1]->isHidden());
        QVERIFY(w.browseList[row - 1]->isHidden());
        QVERIFY(w.lable7List[row - 1]->text() != QLatin1String("Download failed, please retry. "));
        QCOMPARE(w.label->text(), QStringLiteral("Total: 0 video(s)"));
        QCOMPARE(currentDownload(w, row), worker);
    }
};

QTEST_MAIN(TestLongPause)
#include "tst_e2e_longpause.moc"
