// What real downloads meet, end to end through the real window, engine and
// ffmpeg against our test site: a merge that fails on a full disk and then
// succeeds on retry, a merge that ffmpeg complains about but completes, and
// a server that sends no lengths.
//
// Where no tmpfs can be mounted (or QUILLOW_TEST_NO_TMPFS is set), a
// stand-in ffmpeg goes first on PATH and fails the merge the way the real
// one does on a full disk, for as long as the filler file is there.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "formats/formatdialog.h"
#include "support/mediaprobe.h"
#include "support/skips.h"
#include "support/testsite.h"
#include "support/tmpfsmount.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
const int kLong = 90000; // a bound, never an expectation of speed

QStringList mp4Files(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
}

// The length of one file of the site, from a HEAD request; -1 when absent.
qint64 remoteSize(const QString &address)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = manager.head(QNetworkRequest(QUrl(address)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    const qint64 size = ok ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() : -1;
    reply->abort();
    delete reply;
    return size;
}

// All bytes of one DASH stream of the site: its init piece and its chunks.
qint64 dashStreamBytes(const TestSite &site, const QString &formatId)
{
    qint64 total = remoteSize(site.url(QStringLiteral("/dash/init-stream%1.m4s").arg(formatId)));
    if (total < 0)
        return -1;
    for (int k = 1; k < 100; ++k) {
        const qint64 chunk = remoteSize(site.url(QStringLiteral("/dash/chunk-stream%1-%2.m4s")
                                                     .arg(formatId)
                                                     .arg(k, 5, 10, QLatin1Char('0'))));
        if (chunk < 0)
            break;
        total += chunk;
    }
    return total;
}

// All bytes of the site's one HLS variant: its TS segments.
qint64 hlsStreamBytes(const TestSite &site)
{
    qint64 total = 0;
    for (int k = 0; k < 100; ++k) {
        const qint64 segment = remoteSize(site.url(QStringLiteral("/hls/video%1.ts").arg(k)));
        if (segment < 0)
            return k ? total : -1;
        total += segment;
    }
    return -1;
}

// The container ffprobe finds in a file ("mpegts", "mov,mp4,m4a,3gp,3g2,mj2"), or empty.
QString containerOf(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=format_name"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(60000))
        return QString();
    return QString::fromLatin1(probe.readAllStandardOutput()).trimmed();
}

// Fills a file system of `total` bytes until `room` bytes are left.
bool leaveRoom(const QString &filler, qint64 total, qint64 room)
{
    QFile f(filler);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'x');
    qint64 left = total - room;
    while (left > 0) {
        const qint64 written = f.write(block.constData(), qMin<qint64>(left, block.size()));
        if (written <= 0)
            return false;
        left -= written;
    }
    return f.flush();
}

bool tmpfsCanBeMounted(const QString &folder)
{
    if (!qEnvironmentVariableIsEmpty("QUILLOW_TEST_NO_TMPFS"))
        return false;
    QDir().mkpath(folder);
    return TmpfsMount(folder, QStringLiteral("1m")).mounted();
}

// Request counts of the stream pieces (everything under /dash/ but the manifest).
QMap<QString, int> pieceCounts(TestSite &site)
{
    QMap<QString, int> counts;
    const QJsonObject all = QJsonDocument::fromJson(site.control(QStringLiteral("counts")).toUtf8()).object();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it.key().startsWith(QLatin1String("/dash/")) && it.key().endsWith(QLatin1String(".m4s")))
            counts.insert(it.key(), it.value().toInt());
    return counts;
}

// Every control in place for a finished download: open folder and close, and
// nothing of the analysing, running or failed looks.
bool completedLook(Window &w, int row)
{
    const int i = row - 1;
    QWidget *list = w.listWidget;
    return w.browseList[i]->isVisibleTo(list) && w.closeList[i]->isVisibleTo(list)
           && !w.retryList[i]->isVisibleTo(list) && !w.lable7List[i]->isVisibleTo(list)
           && !w.lablegifList[i]->isVisibleTo(list) && !w.buttonList[i]->isVisibleTo(list)
           && !w.startList[i]->isVisibleTo(list)
           && w.progressBarList[i]->value() == w.progressBarList[i]->maximum();
}
} // namespace

class TestEndStatesEndToEnd : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    QTemporaryDir root;
    bool standInMerger = false;

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        // Before the engine starts: it reads PATH once.
        standInMerger = !tmpfsCanBeMounted(root.path() + QStringLiteral("/probe"));
        if (standInMerger) {
            qputenv("PATH", QByteArray(QUILLOW_TESTS_DIR "/e2e/standin:") + qgetenv("PATH"));
            qputenv("QUILLOW_FULL_DISK_MARKER", QFile::encodeName(root.path() + QStringLiteral("/full/filler")));
            qInfo("no tmpfs can be mounted here: a stand-in ffmpeg fails the merge instead");
        }
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
        QVERIFY(root.isValid());
    }

    void cleanupTestCase() { delete site; }

    void init()
    {
        countRowsFromOne();
        site->reset();
    }

    // Both streams arrive, the merge fails for want of room, the user makes
    // room and retries: the engine finds both streams on disk, reports them
    // as finished without byte counts, merges and returns.
    void mergeFailsOnAFullDiskThenRetryCompletes()
    {
        const QString folder = root.path() + QStringLiteral("/full");
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<TmpfsMount> disk;
        if (!standInMerger) {
            disk.reset(new TmpfsMount(folder, QStringLiteral("16m")));
            QVERIFY2(disk->mounted(), qPrintable(disk->error()));
        }

        // Room for both streams and a piece in flight, not for the merged copy beside them.
        const QString filler = folder + QStringLiteral("/filler");
        bool filled = false;
        QString streamVideo, streamAudio; // ".f<id>.<ext>|<bytes>"
        Window w;
        DialogChoice choice;
        choice.beforeDownload = [&] {
            const QVariantList c = w.formatDialog->currentChoice();
            const qint64 video = dashStreamBytes(*site, c.value(1).toString());
            const qint64 audio = dashStreamBytes(*site, c.value(8).toString());
            const qint64 streams = video + audio;
            if (video <= 0 || audio <= 0)
                return;
            streamVideo = QStringLiteral(".f%1.mp4|%2").arg(c.value(1).toString()).arg(video);
            streamAudio = QStringLiteral(".f%1.m4a|%2").arg(c.value(8).toString()).arg(audio);
            QFile f(filler);
            if (!f.open(QIODevice::WriteOnly))
                return;
            const qint64 room = streams * 3 / 2;
            const QByteArray block(64 * 1024, 'x');
            qint64 left = 16 * 1024 * 1024 - room;
            while (left > 0)
                left -= f.write(block.constData(), qMin<qint64>(left, block.size()));
            filled = f.flush() && left == 0;
        };
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/dash.html")), folder, choice, kLong);
        QVERIFY(row);
        QVERIFY(filled);
        QCOMPARE(w.progressBarList[row - 1]->maximum(), 110);
        QTRY_VERIFY_WITH_TIMEOUT(rowFailed(w, row), kLong);
        Download *first = currentDownload(w, row);
        QTRY_VERIFY_WITH_TIMEOUT(first->isFinished(), kLong);
        // Both streams are whole on disk under their final names, and no
        // broken merged file is left for the retry to take as done.
        const QStringList streams = {streamVideo, streamAudio};
        for (const QString &stream : streams) {
            const QStringList found = QDir(folder).entryList({QStringLiteral("*") + stream.section('|', 0, 0)}, QDir::Files);
            QVERIFY2(found.size() == 1, qPrintable(QDir(folder).entryList(QDir::Files).join('|')));
            QCOMPARE(QFileInfo(folder + QLatin1Char('/') + found[0]).size(), stream.section('|', 1).toLongLong());
        }
        QVERIFY2(mp4Files(folder).filter(QRegularExpression(QStringLiteral("_Harbor Lights Test\\.mp4$"))).isEmpty(),
                 qPrintable(QDir(folder).entryList(QDir::Files).join('|')));

        // Finished without byte counts: the retry fetches no piece again.
        const QMap<QString, int> piecesBefore = pieceCounts(*site);
        QVERIFY(!piecesBefore.isEmpty());
        QVERIFY(QFile::remove(filler));
        w.retryList[row - 1]->click();
        Download *second = currentDownload(w, row);
        QVERIFY(second != first);
        QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), kLong);
        QCOMPARE(pieceCounts(*site), piecesBefore);
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(completedLook(w, row), 5000);
        QCOMPARE(w.lable11List[row - 1]->text(), QStringLiteral("Completed: 100%"));

        const QStringList files = QDir(folder).entryList(QDir::Files);
        const QStringList mp4 = mp4Files(folder);
        QCOMPARE(mp4.size(), 1);
        QVERIFY2(files.size() == 1, qPrintable(files.join('|'))); // the streams are gone into the merge
        QVERIFY(mp4[0].endsWith(QLatin1String("_Harbor Lights Test.mp4")));
        QCOMPARE(streamKinds(folder + QLatin1Char('/') + mp4[0]), QStringList({"audio", "video"}));
    }

    // One HLS variant of video and audio, remuxed from MPEG-TS to MP4 after
    // the transfer. The remux finds no room: the row fails, the transfer is
    // kept and no partial remux is left. Room made, the retry remuxes it and
    // the row completes with a real MP4.
    void remuxFailsOnAFullDiskThenRetryCompletes()
    {
        if (standInMerger)
            QUILLOW_SKIP_WITHOUT("tmpfs", "no tmpfs can be mounted here, and the stand-in ffmpeg only stands in for merges");
        const QString folder = root.path() + QStringLiteral("/remux");
        QVERIFY(QDir().mkpath(folder));
        TmpfsMount disk(folder, QStringLiteral("1m"));
        QVERIFY2(disk.mounted(), qPrintable(disk.error()));
        const qint64 transfer = hlsStreamBytes(*site);
        QVERIFY(transfer > 0);
        // Room for the transfer while its last piece is joined on, not for a
        // remuxed copy beside it.
        const QString filler = folder + QStringLiteral("/filler");
        QVERIFY(leaveRoom(filler, 1024 * 1024, transfer * 17 / 10));

        Window w;
        const QString address = site->url(QStringLiteral("/titled.html?title=Remux%20Test&content=hls"));
        const int row = pasteAndDownload(w, address, folder, {}, kLong);
        QVERIFY(row);
        QCOMPARE(w.progressBarList[row - 1]->maximum(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(rowFailed(w, row), kLong);
        Download *first = currentDownload(w, row);
        QTRY_VERIFY_WITH_TIMEOUT(first->isFinished(), kLong);
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.removeOne(QStringLiteral("filler"));
        QVERIFY2(files.filter(QStringLiteral(".temp.")).isEmpty(), qPrintable(files.join('|')));
        QVERIFY2(files.size() == 1 && files[0].endsWith(QLatin1String("_Remux Test.mp4")), qPrintable(files.join('|')));
        // The transfer as it came, whole, waiting for its remux.
        QCOMPARE(QFileInfo(folder + QLatin1Char('/') + files[0]).size(), transfer);

        QVERIFY(QFile::remove(filler));
        w.retryList[row - 1]->click();
        Download *second = currentDownload(w, row);
        QVERIFY(second != first);
        QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), kLong);
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(completedLook(w, row), 5000);
        QCOMPARE(w.lable11List[row - 1]->text(), QStringLiteral("Completed: 100%"));
        files = QDir(folder).entryList(QDir::Files);
        QVERIFY2(files.size() == 1 && files[0].endsWith(QLatin1String("_Remux Test.mp4")), qPrintable(files.join('|')));
        const QString remuxed = folder + QLatin1Char('/') + files[0];
        QVERIFY2(containerOf(remuxed).contains(QLatin1String("mp4")), qPrintable(containerOf(remuxed)));
        QCOMPARE(streamKinds(remuxed), QStringList({"audio", "video"}));
    }

    // A video stream of two pieces encoded apart and joined byte for byte, as
    // a segmented download leaves it: ffmpeg reports a damaged packet and
    // time stamps going back at the join, and still writes a good file.
    void mergeOfJoinedPiecesCompletes()
    {
        const QString folder = root.path() + QStringLiteral("/joined");
        QVERIFY(QDir().mkpath(folder));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/joined.html")), folder, {}, kLong);
        QVERIFY(row);
        QCOMPARE(w.progressBarList[row - 1]->maximum(), 110);
        Download *worker = currentDownload(w, row);
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(completedLook(w, row), 5000);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY2(files.size() == 1 && files[0].endsWith(QLatin1String("_Joined Pieces Test.mp4")), qPrintable(files.join('|')));
        const QString merged = folder + QLatin1Char('/') + files[0];
        QCOMPARE(streamKinds(merged), QStringList({"audio", "video"}));
        // Playable to the end: every frame of both pieces decodes.
        QProcess play;
        play.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                               QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                               QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                                               QStringLiteral("-of"), QStringLiteral("csv=p=0"), merged});
        QVERIFY(play.waitForFinished(60000));
        QCOMPARE(QString::fromLatin1(play.readAllStandardOutput()).trimmed(), QStringLiteral("100"));
    }

    // The server sends no lengths, so the first record of the m4a stream has
    // no usable total: it starts the audio at 0, not at the video's 100.
    void mergedDownloadWithoutLengths()
    {
        QCOMPARE(site->control(QStringLiteral("lengths"),
                               QUrlQuery({{QStringLiteral("send"), QStringLiteral("0")}, {QStringLiteral("path"), QStringLiteral("/dash/")}})),
                 QStringLiteral("ok"));
        const QString folder = root.path() + QStringLiteral("/nolength");
        QVERIFY(QDir().mkpath(folder));
        Window w;
        const int row = pasteAndDownload(w, site->url(QStringLiteral("/dash.html")), folder, {}, kLong);
        QVERIFY(row);
        Download *worker = currentDownload(w, row);
        QCOMPARE(w.progressBarList[row - 1]->maximum(), 110);

        // The audio's reports carry fractions. Queued after the window's own
        // connection, this sees each one as the row has just shown it.
        QVariant firstAudio;
        int barAtFirstAudio = -1;
        bool completedAtFirstAudio = true;
        connect(worker, &Download::add_update_list_signal, this, [&](const QVariantList &v) {
            if (firstAudio.isValid() || v.value(5).userType() != QMetaType::Double)
                return;
            firstAudio = v.value(5);
            barAtFirstAudio = w.progressBarList[row - 1]->value();
            completedAtFirstAudio = w.browseList[row - 1]->isVisibleTo(w.listWidget);
        }, Qt::QueuedConnection);

        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(completedLook(w, row), 5000);
        QVERIFY(firstAudio.isValid());
        QCOMPARE(firstAudio.toDouble(), 0.0);
        QCOMPARE(barAtFirstAudio, 100);
        QVERIFY(!completedAtFirstAudio);
        QCOMPARE(w.lable11List[row - 1]->text(), QStringLiteral("Completed: 100%"));

        const QStringList mp4 = mp4Files(folder);
        QCOMPARE(mp4.size(), 1);
        QCOMPARE(streamKinds(folder + QLatin1Char('/') + mp4[0]), QStringList({"audio", "video"}));
    }
};

QTEST_MAIN(TestEndStatesEndToEnd)
#include "tst_e2e_endstates.moc"
