// The open-folder button of a row whose conversion named its file, through
// the real window, on a private session bus (run under dbus-run-session),
// with or without a stand-in file manager that records what it is asked.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "support/windowdriver.h"
#include <QDesktopServices>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {
// Nothing listens here: the analysis fails at once, and no download starts.
const QString kAddress = QStringLiteral("http://127.0.0.1:9/video");

// Only the row and the percentage vary between reports; the row comes first and counts from one.
QVariantList report(int row, int percent)
{
    return {row, QStringLiteral("A clip"), QStringLiteral("1.50MB"), QString(), QStringLiteral("  1.50KB/s"),
            percent, QStringLiteral("downloading"), QStringLiteral("mp4"), 212};
}
} // namespace

// Stands in for the desktop's own opener. QDesktopServices calls the handler's slot by its name,
// so `open` must stay a slot that takes one QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestOpenFolder : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // Set before the interpreter starts and before a window exists, so that configuration
        // looked up through this variable lands in the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        MediaEngine::startInterpreter();
    }
    void init() { countRowsFromOne(); }

    void openFolder_data()
    {
        QTest::addColumn<bool>("fileManager");
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("a file manager selects the converted file") << true << true;
        QTest::newRow("no file manager on the bus: the folder opens") << false << true;
        QTest::newRow("the file is gone: the folder opens") << true << false;
    }

    void openFolder()
    {
        QFETCH(bool, fileManager);
        QFETCH(bool, fileThere);
        QProcess service;
        QStringList asked;
        if (fileManager) {
            service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            service.start(QStringLiteral(QUILLOW_FILEMANAGER_SERVICE), {QStringLiteral("--lifetime"), QStringLiteral("60")});
            QVERIFY(service.waitForStarted(10000));
            QVERIFY(service.waitForReadyRead(10000));
            // Read before the slot below is connected, so this line never counts as a request, and
            // the click cannot come before the service says it is up.
            QCOMPARE(service.readLine().trimmed(), QByteArray("ready"));
            // One signal may bring several lines or half of one; an unfinished line stays buffered
            // until its end arrives.
            connect(&service, &QProcess::readyReadStandardOutput, this, [&] {
                while (service.canReadLine())
                    asked.append(QString::fromUtf8(service.readLine().trimmed()));
            });
        }
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

        QTemporaryDir folder;
        // A name that a URI must escape, as titles often give.
        const QString file = folder.filePath(QStringLiteral("Tom & Jerry #1 100% ?.mp3"));
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.write(QByteArray(4096, 'x'));
        made.close();

        Window w;
        w.show();
        w.takeText(kAddress);
        waitForWorkers(w);
        // The lists count from zero while reports count rows from one, so index 0 here is row 1
        // below.
        w.browseFileList[0] = folder.path();
        w.add_to_table(report(1, 100));
        w.downloadFinished({1, file, made.size()}); // the conversion named its file
        QVERIFY(w.browseList.at(0)->isVisibleTo(w.listWidget));
        // Removed only after the button has appeared, so the click itself has to cope with the
        // missing file.
        if (!fileThere)
            QVERIFY(QFile::remove(file));
        QTest::mouseClick(w.browseList.at(0), Qt::LeftButton);

        if (fileManager && fileThere) {
            // The name must arrive as one URI ending in
            // "Tom%20&%20Jerry%20%231%20100%25%20%3F.mp3"; a bare # or ? would cut the path short.
            QTRY_COMPARE_WITH_TIMEOUT(asked, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}, 15000);
            // Leaves time for a folder opening that comes late, which the next check would
            // otherwise miss.
            QTest::qWait(200);
            QVERIFY(catcher.opened.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(folder.path() + QLatin1Char('/'))},
                                      15000);
            QVERIFY(asked.isEmpty());
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (fileManager) {
            // The next row may need a bus without a file manager, so this one must be gone first.
            service.kill();
            service.waitForFinished(5000);
        }
    }
};

QTEST_MAIN(TestOpenFolder)
#include "tst_openfolder.moc"
