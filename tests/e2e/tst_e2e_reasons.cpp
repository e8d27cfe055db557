// Why a row failed, end to end: the real window, engine and ffmpeg meet the
// failures users meet (a server that is down, a name that does not resolve,
// a secure connection that fails, the site's refusals, a country it does not
// serve, an address without a video, a full disk, a path too long) and the
// row's tooltip tells each one. The test runs under the C, a German and an
// Arabic locale (LC_ALL, one CTest test each): the system's words in the
// engine's messages change with the locale, the reasons must not.
#include "app/window.h"
#include "engine/failurereason.h"
#include "engine/mediaengine.h"
#include "support/skips.h"
#include "support/testsite.h"
#include "support/tmpfsmount.h"
#include "support/windowdriver.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>
#include <clocale>
#include <memory>

namespace {
const int kLong = 120000; // a bound, never an expectation of speed

enum class Stage { Analysis, Download };
enum class Setup { None, FullDisk, DeepFolder };

// The reason the row tells for what the engine side tags so.
QString reasonFor(const QString &tag)
{
    return FailureReason::textFor(QLatin1Char('<') + tag + QStringLiteral("> x"));
}

// A loopback port where nothing listens.
int closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const int port = server.serverPort();
    server.close();
    return port;
}

// A host name longer than the 255 bytes a DNS name may have: the resolver
// refuses it as unknown without asking any server.
QString unresolvableHost()
{
    QStringList labels;
    for (int i = 0; i < 5; ++i)
        labels << QString(60, QLatin1Char('q'));
    return labels.join(QLatin1Char('.')) + QStringLiteral(".test");
}

int utf8Length(const QString &text) { return text.toUtf8().size(); }
} // namespace

Q_DECLARE_METATYPE(Stage)
Q_DECLARE_METATYPE(Setup)

class TestReasonsEndToEnd : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    QTemporaryDir root;
    int folders = 0;

    QString address(const QString &where) const
    {
        if (where.startsWith(QLatin1Char('/')))
            return site->url(where);
        QString filled = where;
        filled.replace(QStringLiteral("{site}"), QString::number(site->port()));
        filled.replace(QStringLiteral("{closed}"), QString::number(closedPort()));
        filled.replace(QStringLiteral("{nohost}"), unresolvableHost());
        return filled;
    }

    QString newFolder()
    {
        const QString folder = root.filePath(QStringLiteral("f%1").arg(++folders));
        QDir().mkpath(folder);
        return folder;
    }

    // A folder so deep that no file name fits beneath it: the path of any
    // file there passes the system's 4096 bytes, however short its name.
    QString deepFolder()
    {
        QString folder = newFolder();
        while (utf8Length(folder) < 4080)
            folder += QLatin1Char('/') + QString(qBound(1, 4080 - utf8Length(folder), 200), QLatin1Char('d'));
        return QDir().mkpath(folder) ? folder : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        // The locale CTest asked for must be the one the program runs in,
        // else this run would only repeat the C one.
        const QByteArray wanted = qgetenv("LC_ALL");
        const QByteArray running = std::setlocale(LC_MESSAGES, nullptr);
        if (!wanted.isEmpty() && running != wanted)
            QUILLOW_SKIP_WITHOUT("locales", QStringLiteral("%1 is not installed (scripts/common.sh install_locales)")
                                                .arg(QString::fromLatin1(wanted)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        // The engine's reader of the test site's /geo/ pages.
        qputenv("PYTHONPATH", QUILLOW_TESTS_DIR "/support/engine_plugins");
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }

    void cleanupTestCase() { delete site; }

    void init() { countRowsFromOne(); }

    void theRowSaysWhy_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("tag");
        const auto analysis = [](const char *name, const char *where, const char *tag) {
            QTest::newRow(name) << QString::fromLatin1(where) << Stage::Analysis << Setup::None << QString::fromLatin1(tag);
        };
        analysis("connection refused", "http://127.0.0.1:{closed}/clip.html", "errno:ECONNREFUSED");
        analysis("name not found", "http://{nohost}/clip.html", "net:dns");
        // TLS spoken to a server that speaks plain HTTP.
        analysis("secure connection", "https://127.0.0.1:{site}/dash.html", "net:tls");
        analysis("403", "/members/clip.html", "http:403");
        analysis("404", "/status/404/clip.html", "http:404");
        analysis("410", "/status/410/clip.html", "http:410");
        analysis("429", "/status/429/clip.html", "http:429");
        analysis("geo-restricted", "/geo/clip", "class:GeoRestrictedError");
        // Its address says members-only; what counts is that no video is there.
        analysis("unsupported address", "/nothing/members-only/tour", "class:UnsupportedError");
        QTest::newRow("disk full") << QStringLiteral("/plain.html") << Stage::Download << Setup::FullDisk
                                   << QStringLiteral("errno:ENOSPC");
        QTest::newRow("name too long") << QStringLiteral("/titled.html?title=") + QString(240, QLatin1Char('t'))
                                       << Stage::Download << Setup::DeepFolder << QStringLiteral("errno:ENAMETOOLONG");
    }

    void theRowSaysWhy()
    {
        QFETCH(QString, where);
        QFETCH(Stage, stage);
        QFETCH(Setup, setup);
        QFETCH(QString, tag);
        const QString reason = reasonFor(tag);
        QVERIFY(FailureReason::kindOf(QLatin1Char('<') + tag + QStringLiteral("> x")) != FailureReason::Kind::Other);

        Window w;
        int row = 0;
        QString status;
        if (stage == Stage::Analysis) {
            QApplication::clipboard()->setText(address(where));
            w.buttonclicked();
            row = w.rowFormat;
            status = QStringLiteral("Analysis Failed.");
        } else {
            QString folder = newFolder();
            std::unique_ptr<TmpfsMount> disk;
            if (setup == Setup::FullDisk) {
                // Smaller than the clip: the engine's write fails part way.
                disk.reset(new TmpfsMount(folder, QStringLiteral("64k")));
                if (!disk->mounted())
                    QUILLOW_SKIP_WITHOUT("tmpfs", QStringLiteral("no full disk to try: ") + disk->error());
            } else if (setup == Setup::DeepFolder) {
                folder = deepFolder();
                QVERIFY(!folder.isEmpty());
            }
            row = pasteAndDownload(w, address(where), folder, {}, kLong);
            QVERIFY2(row, qPrintable(w.lable7List.isEmpty() ? QString() : w.lable7List.last()->toolTip()));
            status = QStringLiteral("Download failed, please retry. ");
            QTRY_VERIFY_WITH_TIMEOUT(rowFailed(w, row) || rowCompleted(w, row), kLong);
            waitForWorkers(w);
        }
        QLabel *label = w.lable7List[row - 1];
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), status, kLong);
        QVERIFY(w.retryList[row - 1]->isVisibleTo(w.listWidget));
        QCOMPARE(label->toolTip(), reason);
        QCOMPARE(label->accessibleDescription(), reason);
        waitForWorkers(w);
    }
};

QTEST_MAIN(TestReasonsEndToEnd)
#include "tst_e2e_reasons.moc"
