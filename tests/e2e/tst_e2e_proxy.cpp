// The local proxy end to end: real proxies on 127.0.0.1 (microsocks for
// SOCKS5, tinyproxy for HTTP) behind one port, named to the program through
// the connection-settings file, with the real window, dialog, engine and site.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "formats/formatdialog.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include "workers/imagethread.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
const int kLong = 90000; // a bound, never an expectation of speed
const char *const kLifetime = "900"; // every helper process ends by itself after this

// Returns 0 if the probe could not listen, since serverPort() is 0 then.
int freePort()
{
    QTcpServer probe;
    // No port is given, so the system picks a free one.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // free again once the probe goes
}

// Polls by really connecting: each try waits up to 500 ms and is followed by a pause of 100 ms.
// The deadline is checked only between tries, so the call can run past withinMs by one try and one
// pause.
bool accepts(int port, int withinMs)
{
    QDeadlineTimer deadline(withinMs);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(500))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Returns at once for a process that never started or has already ended. Otherwise it blocks for
// up to 5 s before it kills, and up to 5 s more after that.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    process.terminate(); // `timeout` passes it on to the proxy
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// microsocks and tinyproxy on ports of their own, and in front of them one
// port that passes SOCKS5 greetings to the first and everything else to the second.
class LocalProxies {
public:
    // Starts all three processes first and waits afterwards. On a failure m_port stays 0 and
    // m_error names the first part that did not answer, so the owner must check port() before use.
    explicit LocalProxies(const QString &folder) : m_logFile(folder + QStringLiteral("/tinyproxy.log"))
    {
        const int socksPort = freePort();
        // Both output channels end up in readAll(), which supplies the log for socksLog() and the
        // reason when the start fails.
        m_socks.setProcessChannelMode(QProcess::MergedChannels);
        // stdbuf -o0 turns off the buffering of standard output, which would otherwise hold lines
        // back while the output goes to a pipe.
        m_socks.start(QStringLiteral("timeout"), {QString::fromLatin1(kLifetime), QStringLiteral("stdbuf"),
                                                   QStringLiteral("-o0"), QStringLiteral("microsocks"), QStringLiteral("-i"),
                                                   QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                   QString::number(socksPort)});
        const int httpPort = freePort();
        const QString config = folder + QStringLiteral("/tinyproxy.conf");
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nLogFile \"%2\"\nLogLevel Connect\n"
                                  "MaxClients 50\n")
                       .arg(httpPort)
                       .arg(m_logFile)
                       .toUtf8());
        // Closing flushes the text to disk before tinyproxy starts and reads it.
        file.close();
        // With -d tinyproxy stays in the foreground. As a daemon it would leave `timeout` and this
        // QProcess, and stop() could not reach it.
        m_http.start(QStringLiteral("timeout"), {QString::fromLatin1(kLifetime), QStringLiteral("tinyproxy"),
                                                  QStringLiteral("-d"), QStringLiteral("-c"), config});
        // Only the error channel is forwarded, because readPort() needs the helper's standard
        // output.
        m_mixed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mixed.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(QUILLOW_TESTS_DIR "/support/mixedport.py"), QString::number(socksPort),
                       QString::number(httpPort), QStringLiteral("--lifetime"), QString::fromLatin1(kLifetime)});
        const int port = readPort();
        if (!accepts(socksPort, 10000))
            m_error = QStringLiteral("microsocks did not come up: ") + QString::fromUtf8(m_socks.readAll());
        else if (!accepts(httpPort, 10000))
            m_error = QStringLiteral("tinyproxy did not come up: ") + QString::fromUtf8(m_http.readAll());
        else if (!port || !accepts(port, 10000))
            m_error = QStringLiteral("the port in front of the proxies did not come up");
        else
            m_port = port;
    }
    ~LocalProxies()
    {
        stop(m_mixed);
        stop(m_http);
        stop(m_socks);
    }

    int port() const { return m_port; }
    QString errorText() const { return m_error; }
    // Connections microsocks made, one line each: "... connected to HOST:PORT".
    QString socksLog()
    {
        // readAll() empties the process's buffer, so the text is gathered in m_socksLog. Without
        // that, a second call, such as the one for a failure message, would miss the lines the
        // first call took.
        m_socksLog += QString::fromUtf8(m_socks.readAll());
        return m_socksLog;
    }
    QString httpLog() const
    {
        // The file is read anew from its start and is not cleared between tests, so a test should
        // look for a request that no earlier test makes.
        QFile file(m_logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    // Gives 0 if the helper does not start, ends without a line, takes too long or prints
    // something that is no number.
    int readPort()
    {
        QDeadlineTimer deadline(10000);
        m_mixed.waitForStarted(10000);
        // Waiting in steps of 200 ms lets the loop notice an ended helper early. canReadLine()
        // holds out for a whole line, so half a port number is never parsed.
        while (!m_mixed.canReadLine() && !deadline.hasExpired() && m_mixed.state() == QProcess::Running)
            m_mixed.waitForReadyRead(200);
        return m_mixed.canReadLine() ? QString::fromLatin1(m_mixed.readLine()).trimmed().toInt() : 0;
    }

    QProcess m_socks, m_http, m_mixed;
    QString m_logFile;
    QString m_socksLog;
    QString m_error;
    int m_port = 0;
};
} // namespace

// The tests share one site, one set of proxies and one settings file. The file keeps its value
// from test to test, and two tests leave a dead port in it, so each test must call setProxyPort()
// before it makes its Window.
class TestProxyEndToEnd : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    LocalProxies *proxies = nullptr;
    QTemporaryDir root;
    QString settingsFile;

    // Writes a connection-settings value as the system keeps it: binary
    // fields around the proxy text, and a configuration script address after it.
    void setProxyPort(const QString &port)
    {
        QByteArray value = QByteArray::fromHex("460000000500000003000000") + QByteArray::fromHex("0e000000");
        value += "127.0.0.1:" + port.toLatin1();
        value += QByteArray::fromHex("07000000") + "<local>" + QByteArray::fromHex("1a000000");
        value += "http://127.0.0.1/proxy.pac" + QByteArray(16, '\0');
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(value);
    }

    // Null if the row has no thumbnail worker.
    static QThread *fetcher(Window &w, int row)
    {
        return w.thread_pool.value(QStringLiteral("thread_pool_image") + QString::number(row));
    }
    // Each test calls this last, while its Window still exists. wait() blocks without running the
    // event loop, so whatever a worker queues for the window is not handled here and must be
    // checked before.
    static void waitForWorkers(Window &w)
    {
        for (QThread *worker : w.thread_pool)
            worker->wait(kLong);
    }
    QString newFolder(const QString &name)
    {
        const QString folder = root.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }
    QString siteHost() const { return QStringLiteral("127.0.0.1:%1").arg(site->port()); }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        settingsFile = root.filePath(QStringLiteral("DefaultConnectionSettings.bin"));
        // Set before the interpreter and the first Window exist, so that both start with it in
        // their environment.
        qputenv("QUILLOW_CONNECTION_SETTINGS_FILE", QFile::encodeName(settingsFile));
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
        proxies = new LocalProxies(root.path());
        QVERIFY2(proxies->port(), qPrintable(proxies->errorText()));
    }
    void cleanupTestCase()
    {
        delete proxies;
        delete site;
    }
    void init()
    {
        countRowsFromOne();
        // Needed for the exact counts: the first test fetches /plain.html, and a later one expects
        // 0 requests for it.
        site->reset();
    }

    void analysisDownloadAndThumbnailGoThroughTheProxies()
    {
        setProxyPort(QString::number(proxies->port()));
        const QString folder = newFolder(QStringLiteral("through"));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/plain.html")), folder, {}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!shownPixmap(w.imageList[row - 1]).isNull(), kLong);
        // The site's picture, kept at the label's size.
        QCOMPARE(shownPixmap(w.imageList[row - 1]).size(), QSize(90, 90) * w.imageList[row - 1]->devicePixelRatioF());
        QCOMPARE(QDir(folder).entryList(QDir::Files).filter(QStringLiteral("Plain Clip Test")).size(), 1);

        // The page was read twice (analysis, then the download's own
        // extraction), each by an engine instance of its own through SOCKS5.
        QVERIFY(site->requestCount(QStringLiteral("/plain.html")) >= 2);
        // Connections for the media file would count too, so two is a lower bound.
        const int tunnels = proxies->socksLog().count(QStringLiteral("connected to ") + siteHost());
        QVERIFY2(tunnels >= 2, qPrintable(proxies->socksLog()));
        // The thumbnail went through the HTTP proxy.
        const QString request = QStringLiteral("GET http://%1/thumb.jpg").arg(siteHost());
        // A client sends the full address in its GET only to a proxy; a direct request would carry
        // just the path.
        QVERIFY2(proxies->httpLog().contains(request), qPrintable(proxies->httpLog()));
        waitForWorkers(w);
    }

    void httpsThumbnailGoesThroughTheProxyToo()
    {
        setProxyPort(QString::number(proxies->port()));
        Window w;
        QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:9/watch?v=1"));
        w.buttonclicked();
        // Read right after the click, while the new row is still the latest. The test then hands
        // image_url() a picture address itself and does not wait for the analysis.
        const int row = w.rowFormat;
        // Our site speaks no TLS: the tunnel is made, the picture never comes.
        w.image_url({row, QStringLiteral("https://%1/thumb.jpg").arg(siteHost())});
        QThread *worker = fetcher(w, row);
        QVERIFY(worker);
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), kLong);
        // For https the proxy sees only the host and port, so the path cannot be checked.
        const QString request = QStringLiteral("CONNECT %1").arg(siteHost());
        QVERIFY2(proxies->httpLog().contains(request), qPrintable(proxies->httpLog()));
        QVERIFY(shownPixmap(w.imageList[row - 1]).isNull());
        waitForWorkers(w);
    }

    void noProxyListeningFailsTheAnalysis()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString deadPort = QString::number(probe.serverPort());
        // Closed before the settings name it, so that connections to this port are refused.
        probe.close();
        setProxyPort(deadPort);
        Window w;
        QApplication::clipboard()->setText(site->url(QStringLiteral("/plain.html")));
        w.buttonclicked();
        const int row = w.rowFormat;
        QTRY_COMPARE_WITH_TIMEOUT(w.lable7List[row - 1]->text(), QStringLiteral("Analysis Failed."), kLong);
        // Proves that the engine did not fall back to a direct connection.
        QCOMPARE(site->requestCount(QStringLiteral("/plain.html")), 0);
        waitForWorkers(w);
    }

    void proxyGoneBeforeTheDownloadFailsIt()
    {
        setProxyPort(QString::number(proxies->port()));
        const QString deadPort = QString::number(freePort());
        const QString folder = newFolder(QStringLiteral("gone"));
        Window w;
        // The callback changes only the settings; the real proxies keep running. The failure can
        // therefore come only from the new settings being used after the analysis.
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/plain.html")), folder, {false, false, false, [&] { setProxyPort(deadPort); }}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(rowFailed(w, row), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, row)->isFinished(), kLong);
        // Handles what the workers queued before they ended, so that a late thumbnail would show
        // up in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(shownPixmap(w.imageList[row - 1]).isNull());
        QVERIFY(w.imageList[row - 1]->styleSheet().contains(QStringLiteral("itemimage.png")));
        // The page itself is not counted here, because the analysis rightly read it through the
        // live proxy.
        QCOMPARE(site->requestCount(QStringLiteral("/plain.mp4")), 0);
        QCOMPARE(site->requestCount(QStringLiteral("/thumb.jpg")), 0);
        waitForWorkers(w);
    }
};

// Creates the QApplication that the widgets and the clipboard need.
QTEST_MAIN(TestProxyEndToEnd)
#include "tst_e2e_proxy.moc"
