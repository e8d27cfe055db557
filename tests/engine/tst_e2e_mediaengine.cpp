// The embedded engine against our own test site: real yt-dlp, real ffmpeg.
#include "engine/mediaengine.h"
#include "support/testsite.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// These tests run the embedded engine inside the test process, against pages and media served by a
// local site. The interpreter is started once in initTestCase, after the environment is prepared,
// and the site is shared and reset after each test. A test builds its own MediaEngine from a
// settings map, calls extract with an address and, where files matter, calls download on the same
// object, which takes no address because it works on what was extracted. Results are judged by the
// failure record, the progress records and the files left in a temporary folder.
QVariantMap analysisLikeSettings()
{
    return {{QStringLiteral("outtmpl"), QStringLiteral("%(title)s%(ext)s")},
            {QStringLiteral("noplaylist"), true}};
}

// Collects progress records from the worker's thread.
struct Records {
    // Guards the list while records are being added. The test reads the list without the lock, but
    // only after download has returned.
    QMutex mutex;
    QList<ProgressRecord> list;
    void add(const ProgressRecord &r)
    {
        QMutexLocker lock(&mutex);
        list.append(r);
    }
};

// ffprobe prints one line for each stream, so "video" and "audio" on two lines give 2. A probe
// that doesn't start or finish in time gives -1, which can't be mistaken for a count, and a file
// it can't read gives 0.
int ffprobeStreams(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=codec_type"), QStringLiteral("-of"),
                                           QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(20000))
        return -1;
    return QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
}

} // namespace

class TestMediaEngine : public QObject {
    Q_OBJECT
    std::unique_ptr<TestSite> site;
    // A member rather than a local, because the path inside it is put into the environment once
    // and has to stay valid for all the tests.
    QTemporaryDir markers;
    // While this file exists, the stand-in ffmpeg writes short stream copies.
    QString shortCopyMarker() const { return markers.filePath(QStringLiteral("short-copy")); }

private slots:
    void initTestCase()
    {
        // Before the engine starts: it hands its programs the environment it found then.
        QVERIFY(markers.isValid());
        // Only the path is announced here. The file doesn't exist yet, and
        // shortStreamCopyFailsTheAttempt creates it for the length of its download.
        qputenv("QUILLOW_SHORT_COPY_MARKER", QFile::encodeName(shortCopyMarker()));
        MediaEngine::startInterpreter();
        site = std::make_unique<TestSite>();
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }

    // Qt Test calls this after every test function and data row, failed ones included. It matters
    // because the site is shared and missingPieceFailsTheAttempt changes it with limit.
    void cleanup() { site->reset(); }

    void extractsTheDashPage()
    {
        MediaEngine engine(analysisLikeSettings());
        MediaInfo info;
        EngineFailure failure;
        QVERIFY(engine.extract(site->url(QStringLiteral("/dash.html")), &info, &failure));
        QCOMPARE(failure.kind, EngineFailureKind::None);
        QCOMPARE(info.title.value_or(QString()), QStringLiteral("Harbor Lights Test"));
        // The fallback of -1 turns a missing duration into a failed comparison instead of a read
        // of an empty optional.
        QCOMPARE(info.duration.value_or(-1), 4.0);
        QCOMPARE(info.thumbnail.value_or(QString()), site->url(QStringLiteral("/thumb.jpg")));
        // The list is optional as well, and the loop below dereferences it, so its presence is
        // checked first.
        QVERIFY(info.formats);
        QStringList seen;
        const EngineInstance instance = engine.instance();
        for (const MediaFormat &f : *info.formats) {
            seen << f.ext.value_or(QString()) + QLatin1Char(' ') + f.resolution;
            // The resolution stored in the record and the one the engine instance works out for
            // the same format have to agree.
            QCOMPARE(instance.resolution(f), f.resolution);
        }
        // Sorting takes the engine's own order of formats out of the comparison, so only the set
        // of formats is tested.
        seen.sort();
        QCOMPARE(seen, QStringList({QStringLiteral("m4a audio only"), QStringLiteral("mp4 256x144"),
                                    QStringLiteral("mp4 426x240"), QStringLiteral("mp4 640x360")}));
    }

    void reportsFailureKinds_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("kind");
        QTest::newRow("page answers 404") << QStringLiteral("/missing.html") << int(EngineFailureKind::Download);
        // On a command line this would be read as an option. Here it has to be taken as an address
        // and fail like any other bad one.
        QTest::newRow("address beginning with a dash") << QStringLiteral("-v") << int(EngineFailureKind::Download);
        QTest::newRow("nothing listens on the port") << QStringLiteral("http://127.0.0.1:9/x.html")
                                                     << int(EngineFailureKind::Download);
    }

    void reportsFailureKinds()
    {
        QFETCH(QString, address);
        QFETCH(int, kind);
        // Rows with a leading slash are paths on the test site and get its address in front. The
        // others go to the engine exactly as written.
        if (address.startsWith(QLatin1Char('/')))
            address = site->url(address);
        MediaEngine engine(analysisLikeSettings());
        MediaInfo info;
        EngineFailure failure;
        QVERIFY(!engine.extract(address, &info, &failure));
        QCOMPARE(int(failure.kind), kind);
        QVERIFY(!failure.message.isEmpty());
    }

    // The folder part of the template reaches the engine literally: no
    // template fields, no "~" or $VAR expansion, for every file written.
    void mergedDownloadLandsInLiteralFolder()
    {
        QTemporaryDir root;
        // Each piece of the name is something that could be expanded or quoted on the way: a
        // template field, a variable, a tilde, both kinds of quotes and letters outside ASCII. The
        // folder isn't created here, so finding the files in it shows that the engine made it
        // under this exact name.
        const QString folder = root.path() + QStringLiteral("/a b%(title)s $HOME ~ 'q' \"d\" \u00fcn\u00ef");
        // Only the part after the last slash is meant as a template. With the page's title it
        // becomes "2021-05-01-10-20-30_Harbor Lights Test.mp4". The format "0+3" asks for two
        // streams to be fetched separately and merged, which is why two streams are expected in
        // the result.
        QVariantMap settings{{QStringLiteral("outtmpl"), folder + QStringLiteral("/2021-05-01-10-20-30_%(title)s.%(ext)s")},
                             {QStringLiteral("format"), QStringLiteral("0+3")},
                             {QStringLiteral("merge_output_format"), QStringLiteral("mp4")},
                             {QStringLiteral("noplaylist"), true},
                             {QStringLiteral("writethumbnail"), true},
                             {QStringLiteral("allsubtitles"), false},
                             {QStringLiteral("writesubtitles"), false}};
        Records records;
        MediaEngine engine(settings);
        engine.clearCache();
        engine.setProgressCallback([&records](const ProgressRecord &r) { records.add(r); });
        EngineFailure failure;
        // The info pointer may be null when the caller wants only the download. The extraction
        // itself can't be left out, as download has no address of its own.
        QVERIFY(engine.extract(site->url(QStringLiteral("/dash.html")), nullptr, &failure));
        QVERIFY2(engine.download(&failure), qPrintable(failure.message));

        const QString base = QStringLiteral("2021-05-01-10-20-30_Harbor Lights Test");
        // Exactly one entry may exist under the root. A name that was expanded anywhere, even for
        // a single file, would show up as a second folder.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QFileInfo(folder).fileName()});
        // Hidden files are listed too, so separate stream parts or temporary files left behind
        // after the merge would fail the comparison.
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QCOMPARE(files, QStringList({base + QStringLiteral(".jpg"), base + QStringLiteral(".mp4")}));
        QCOMPARE(ffprobeStreams(folder + QLatin1Char('/') + base + QStringLiteral(".mp4")), 2);

        // The video part is reported before the audio part.
        int lastVideo = -1, firstAudio = -1;
        // Keeps the last video record and the first audio record. Records for mp4, mp4, m4a, m4a
        // give lastVideo 1 and firstAudio 2, while a video record after the audio began would push
        // lastVideo past firstAudio.
        for (int i = 0; i < records.list.size(); ++i) {
            const QString name = records.list[i].filename.value_or(QString());
            QVERIFY2(name.startsWith(folder + QLatin1Char('/')), qPrintable(name));
            if (name.endsWith(QLatin1String(".mp4")))
                lastVideo = i;
            else if (name.endsWith(QLatin1String(".m4a")) && firstAudio < 0)
                firstAudio = i;
        }
        // Both start at -1, so this also fails if either stream reported nothing. It further
        // proves that the list isn't empty, which last() and first() below need.
        QVERIFY(lastVideo >= 0 && firstAudio > lastVideo);
        QCOMPARE(records.list.last().status, QStringLiteral("finished"));
        QVERIFY(records.list.first().downloaded_bytes.has_value());
    }

    void subtitlesLandBesideTheVideo()
    {
        QTemporaryDir root;
        // In a template "%%" stands for a single percent sign, so a folder part treated as a
        // template would lose one of the two.
        const QString folder = root.path() + QStringLiteral("/~sub $PWD%%");
        QVariantMap settings{{QStringLiteral("outtmpl"), folder + QStringLiteral("/t_%(title)s.%(ext)s")},
                             {QStringLiteral("format"), QStringLiteral("0")},
                             {QStringLiteral("noplaylist"), true},
                             {QStringLiteral("allsubtitles"), true},
                             {QStringLiteral("writesubtitles"), true}};
        MediaEngine engine(settings);
        // The subtitle file's progress is marked as no stream of the choice.
        QStringList media, other;
        engine.setProgressCallback([&](const ProgressRecord &record) {
            (record.media ? media : other) << record.filename.value_or(QString());
        });
        EngineFailure failure;
        QVERIFY(engine.extract(site->url(QStringLiteral("/subs.html")), nullptr, &failure));
        QVERIFY2(engine.download(&failure), qPrintable(failure.message));
        // Checked before the loop, which would pass without testing anything if no subtitle record
        // had come. The same goes for the media list below.
        QVERIFY(!other.isEmpty());
        for (const QString &name : other)
            QVERIFY2(name.endsWith(QLatin1String(".vtt")), qPrintable(name));
        QVERIFY(!media.isEmpty());
        for (const QString &name : media)
            QVERIFY2(!name.endsWith(QLatin1String(".vtt")), qPrintable(name));
        QStringList files = QDir(folder).entryList(QDir::Files);
        // After sorting, ".en.vtt" comes before ".mp4" because the names are alike up to that
        // point, so the two indexes below are fixed.
        files.sort();
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].endsWith(QLatin1String(".en.vtt")));
        QVERIFY(files[1].endsWith(QLatin1String(".mp4")));
    }

    // "All" subtitles are the languages of the video, not a stream's chat
    // replay, which the engine offers as one more language.
    void allSubtitlesLeaveOutTheLiveChat()
    {
        QTemporaryDir root;
        QVariantMap settings{{QStringLiteral("outtmpl"), root.path() + QStringLiteral("/c_%(title)s.%(ext)s")},
                             {QStringLiteral("format"), QStringLiteral("0")},
                             {QStringLiteral("noplaylist"), true},
                             {QStringLiteral("allsubtitles"), true},
                             {QStringLiteral("writesubtitles"), true}};
        MediaEngine engine(settings);
        EngineFailure failure;
        MediaInfo info;
        QVERIFY(engine.extract(site->url(QStringLiteral("/chat.html")), &info, &failure));
        QVERIFY2(engine.download(&failure), qPrintable(failure.message));
        QStringList files = QDir(root.path()).entryList(QDir::Files);
        files.sort();
        QVERIFY2(files.size() == 2 && files[0].endsWith(QLatin1String(".en.vtt")) && files[1].endsWith(QLatin1String(".mp4")),
                 qPrintable(files.join('|')));
        // The missing file alone would not show that the chat was left out, since it could have
        // been fetched and then deleted. The count shows that it was never requested.
        QCOMPARE(site->requestCount(QStringLiteral("/chat.live_chat.vtt")), 0);
    }

    // The remux of an HLS transfer fails and its partial output cannot be
    // removed (as when a virus scanner holds it on Windows; here a folder
    // stands in its place): the attempt fails telling what to remove, and
    // the transfer stays for a retry.
    void outputThatCannotBeRemovedIsNamed()
    {
        QTemporaryDir root;
        const QString stem = root.path() + QStringLiteral("/r_Remux Test");
        // The folder takes the very name of the remux's temporary output, built from the title in
        // the address: "r_Remux Test" and ".temp.mp4". The "held" folder inside keeps it from
        // being empty, so removing it as a plain file or as an empty folder fails.
        QVERIFY(QDir().mkpath(stem + QStringLiteral(".temp.mp4/held")));
        QVariantMap settings{{QStringLiteral("outtmpl"), root.path() + QStringLiteral("/r_%(title)s.%(ext)s")},
                             {QStringLiteral("format"), QStringLiteral("300")},
                             {QStringLiteral("merge_output_format"), QStringLiteral("mp4")},
                             {QStringLiteral("noplaylist"), true}};
        MediaEngine engine(settings);
        EngineFailure failure;
        QVERIFY(engine.extract(site->url(QStringLiteral("/titled.html?title=Remux%20Test&content=hls")), nullptr, &failure));
        QVERIFY(!engine.download(&failure));
        QVERIFY2(failure.message.contains(QStringLiteral("remove ") + stem + QStringLiteral(".temp.mp4 before retrying")),
                 qPrintable(failure.message));
        // QFileInfo gives size 0 for a file that doesn't exist, so this one check covers both
        // presence and content.
        QVERIFY(QFileInfo(stem + QStringLiteral(".mp4")).size() > 0);
    }

    // The remux of an HLS transfer ends with success but writes a fraction
    // of the stream copy (a stand-in ffmpeg, which the engine is told to take
    // from its folder): the attempt fails, the short output is removed and
    // the transfer is kept for a retry.
    void shortStreamCopyFailsTheAttempt()
    {
        QTemporaryDir root;
        QFile marker(shortCopyMarker());
        // Only the existence of the file counts, so it is created and closed empty.
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QVariantMap settings{{QStringLiteral("outtmpl"), root.path() + QStringLiteral("/s_%(title)s.%(ext)s")},
                             {QStringLiteral("format"), QStringLiteral("300")},
                             {QStringLiteral("merge_output_format"), QStringLiteral("mp4")},
                             {QStringLiteral("noplaylist"), true},
                             {QStringLiteral("ffmpeg_location"), QStringLiteral(QUILLOW_TESTS_DIR "/e2e/standin")}};
        MediaEngine engine(settings);
        EngineFailure failure;
        QVERIFY(engine.extract(site->url(QStringLiteral("/titled.html?title=Short%20Test&content=hls")), nullptr, &failure));
        // The result is kept and the marker removed before the result is judged. A failed QVERIFY
        // returns from the function at once, and the marker would then stay behind for later
        // tests.
        const bool done = engine.download(&failure);
        QVERIFY(marker.remove());
        QVERIFY(!done);
        QVERIFY2(failure.message.contains(QLatin1String("stream copy")), qPrintable(failure.message));
        // The transfer has the final name although its remux failed, so the .mp4 ending says
        // nothing about the content. That is why the bytes are examined next.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList{QStringLiteral("s_Short Test.mp4")});
        // The transfer as it came: MPEG-TS, waiting for its remux.
        QFile kept(root.path() + QStringLiteral("/s_Short Test.mp4"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // MPEG-TS consists of packets of 188 bytes, each starting with 0x47. Reading 189 bytes
        // covers the start of the first packet, at index 0, and of the second, at index 188; one
        // matching byte alone could be chance.
        const QByteArray head = kept.read(189);
        QVERIFY(head.size() == 189 && head[0] == 0x47 && head[188] == 0x47);
    }

    // Without the engine's default of skipping lost pieces, a fragment that
    // cannot be fetched fails the attempt instead of leaving a hole.
    void missingPieceFailsTheAttempt()
    {
        // Set before the engine runs, so the piece is already limited when the download reaches
        // it.
        QVERIFY(site->limit(0, QStringLiteral("/dash/chunk-stream0-00002.m4s")));
        QTemporaryDir root;
        QVariantMap settings{{QStringLiteral("outtmpl"), root.path() + QStringLiteral("/x_%(title)s.%(ext)s")},
                             {QStringLiteral("format"), QStringLiteral("0")},
                             {QStringLiteral("noplaylist"), true}};
        MediaEngine engine(settings);
        EngineFailure failure;
        QVERIFY(engine.extract(site->url(QStringLiteral("/dash.html")), nullptr, &failure));
        QVERIFY(!engine.download(&failure));
        // The failure has to be recognised as a definite kind, not merely reported as something
        // unknown.
        QVERIFY(failure.kind != EngineFailureKind::None && failure.kind != EngineFailureKind::Other);
        // Only the final name is checked, since a file there would pass for a complete video.
        // Partial files under other names are not ruled out.
        QVERIFY(!QFile::exists(root.path() + QStringLiteral("/x_Harbor Lights Test.mp4")));
    }

    // A callback that waits (a paused row) must not hold the interpreter lock.
    void waitingCallbackLetsOtherWorkRun()
    {
        QTemporaryDir root;
        QVariantMap settings{{QStringLiteral("outtmpl"), root.path() + QStringLiteral("/p_%(title)s.%(ext)s")},
                             {QStringLiteral("format"), QStringLiteral("0")},
                             {QStringLiteral("noplaylist"), true}};
        // The callback releases "entered" once it is waiting, and the test releases "resume" to
        // let it go on. Between the two, the download stands still inside its callback.
        QSemaphore entered, resume;
        bool ok = false;
        std::thread downloader([&] {
            MediaEngine engine(settings);
            bool first = true;
            engine.setProgressCallback([&](const ProgressRecord &) {
                // Only the first record waits. Later ones return at once, otherwise each would sit
                // out the full timeout, as "resume" is released just once.
                if (!first)
                    return;
                first = false;
                entered.release();
                resume.tryAcquire(1, 60000); // bounded: never hangs the test
            });
            EngineFailure failure;
            ok = engine.extract(site->url(QStringLiteral("/dash.html")), nullptr, &failure) && engine.download(&failure);
        });
        // The second extraction must not start before the first download is inside its callback,
        // or the two would not overlap as intended.
        const bool paused = entered.tryAcquire(1, 60000);
        MediaEngine other(analysisLikeSettings());
        MediaInfo info;
        EngineFailure failure;
        const bool otherOk = other.extract(site->url(QStringLiteral("/plain.html")), &info, &failure);
        // Release and join come before any check, because a failed QVERIFY returns and destroying
        // a thread that hasn't been joined ends the whole process. The join also makes it valid to
        // read "ok", which the other thread writes. If the callback has already timed out, the
        // extra release does nothing.
        resume.release();
        downloader.join();
        QVERIFY(paused);
        QVERIFY2(otherOk, qPrintable(failure.message));
        QVERIFY(ok);
    }

    void clearCacheEmptiesTheCacheFolder()
    {
        const QString cache = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
        // Clearing the cache deletes files, so the test refuses to go on without a cache folder
        // set for it.
        QVERIFY2(!cache.isEmpty(), "tests must run with a private XDG_CACHE_HOME");
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/yt-dlp/quillow")));
        QFile stale(cache + QStringLiteral("/yt-dlp/quillow/stale.json"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("{}");
        // Closed first, so the file is complete on disk and no longer held open when the engine
        // deletes it.
        stale.close();
        MediaEngine engine(analysisLikeSettings());
        engine.clearCache();
        QVERIFY(!QFile::exists(stale.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestMediaEngine)
#include "tst_e2e_mediaengine.moc"
