// What the preferences do to downloaded files, end to end: the real window
// (offscreen), the real engine and ffmpeg, against our test site on
// 127.0.0.1; ffprobe reads what came out.
#include "app/window.h"
#include "engine/mediaengine.h"
#include "prefs/preferences.h"
#include "support/mediaprobe.h"
#include "workers/sizetext.h"
#include "support/testsite.h"
#include "support/tmpfsmount.h"
#include "support/windowdriver.h"
#include "workers/downloadthread.h"
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Milliseconds, so two minutes. Each wait gets the whole bound for itself, so a test with several
// waits may run longer than this before it gives up.
const int kLong = 120000; // a bound, never an expectation of speed

QStringList filesIn(const QString &folder)
{
    // Names without the folder, hidden ones included, so a leftover dot file counts too; the tests
    // compare exact numbers of files. A missing folder gives an empty list.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

// ffprobe's view of a file: its format and streams.
QJsonObject probe(const QString &file)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-show_streams", "-of", "json", file});
    // False also when ffprobe could not be started at all. That, and output that is no JSON
    // object, both end in an empty object, from which the helpers below read empty values rather
    // than fail.
    if (!ffprobe.waitForFinished(60000))
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

QJsonArray streamsOf(const QJsonObject &probed) { return probed.value(QStringLiteral("streams")).toArray(); }

// The first stream of that codec_type in file order, or an empty object when there is none, which
// the tests use to check that a kind of stream is absent. A cover picture counts as a "video"
// stream here.
QJsonObject firstStream(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &stream : streamsOf(probed)) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return stream.toObject();
    }
    return {};
}

QString tag(const QJsonObject &probed, const QString &name)
{
    // Reads the tags of the container, not those of a single stream. The key's case is ignored
    // because formats spell it differently, and a missing tag compares equal to an empty one.
    const QJsonObject tags = probed.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject();
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

bool hasCover(const QJsonObject &probed)
{
    // A cover is a stream whose disposition has attached_pic set to 1. Without a disposition
    // toInt() gives 0, so such a stream is no cover.
    for (const QJsonValue &stream : streamsOf(probed)) {
        if (stream.toObject().value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 1)
            return true;
    }
    return false;
}
} // namespace

// One site and one Python interpreter serve the whole run, while preferences, request counts and
// row numbers start afresh before each data row. A test writes its preferences, drives a Window
// through a download into a folder of its own and then inspects the files left there. Most go
// through downloadOne(); those that change something between two downloads drive the window
// themselves.
class TestFilesEndToEnd : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    // Kept for the whole run and removed with the test object. Downloads of earlier rows are still
    // in it, so each download needs a folder name not used before.
    QTemporaryDir root;
    // Takes the place of the user's configuration folder, so that clear() and set() never touch
    // real settings.
    QTemporaryDir config;

    QString newFolder(const QString &name)
    {
        // A name may hold slashes, since mkpath() makes the levels between: "cover" + "/dash.html"
        // becomes the folder cover/dash.html, and with "mp3" added its sibling cover/dash.htmlmp3.
        const QString folder = root.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }
    // Takes "key=value;key=value" and stores the values as text. It adds or overwrites but removes
    // nothing; init() does the clearing. Each pair needs its "=", and a value cannot contain ";".
    static void set(const QString &pairs)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quillow", "quillow");
        for (const QString &pair : pairs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Only the first "=" separates, so a value may hold more of them.
            // "postprocess/audioQuality=128" gives the key postprocess/audioQuality and the value
            // "128".
            const int eq = pair.indexOf(QLatin1Char('='));
            settings.setValue(pair.left(eq), pair.mid(eq + 1));
        }
    }
    // Downloads the page with the preferences given and returns the one file
    // it leaves, or an empty text (the test has failed then).
    QString downloadOne(const QString &page, const QString &preferences, const DialogChoice &choice,
                        const QString &folderName, QStringList *all = nullptr, double *doneAt = nullptr,
                        QStringList *rowTexts = nullptr)
    {
        set(preferences);
        // The window lives only as long as this call, so whatever a test wants to know of the row
        // has to be copied out through the pointers before the return.
        const QString folder = newFolder(folderName);
        Window w;
        const int row = pasteAndDownload(w, site->url(page), folder, choice, kLong);
        // Rows count from 1 and 0 means that no download was started. The window's lists count
        // from 0, hence row - 1 wherever they are read.
        if (!row)
            return {};
        // Waits for either outcome, so that a failed row is reported at once instead of after the
        // full bound; the second rowFailed() then tells the two apart.
        if (!QTest::qWaitFor([&] { return rowCompleted(w, row) || rowFailed(w, row); }, kLong) || rowFailed(w, row)) {
            qWarning("row %d: %s", row, qPrintable(w.lable11List[row - 1]->toolTip()));
            // The worker may still be running after a failure or a time-out; it has to end before
            // w is destroyed on return.
            waitForWorkers(w);
            return {};
        }
        // Taken before waitForWorkers(), so that the worker's winding down is not counted as
        // transfer time. The reference is in milliseconds, the site's clock in seconds.
        if (doneAt) { // the site's clock: the monotonic one
            QElapsedTimer now;
            now.start();
            *doneAt = now.msecsSinceReference() / 1000.0;
        }
        waitForWorkers(w);
        // Reports queued from the worker's thread can still lie in this thread's event queue after
        // the worker has ended; the row's texts below are right only once they are delivered.
        QCoreApplication::sendPostedEvents(); // the worker's last reports
        if (rowTexts)
            *rowTexts = QStringList{w.houzhuiList[row - 1]->text(), w.totalList[row - 1]->text()};
        const QStringList files = filesIn(folder);
        if (all)
            *all = files;
        // Only finished media count: subtitles, thumbnails and ".part" files do not match. Two
        // matches, such as a video and an audio file left unmerged, give an empty text just as
        // none does; the caller prints the full list to show which it was.
        const QStringList media = files.filter(QRegularExpression(QStringLiteral("\\.(mp4|m4a|mp3|opus|flac|wav|webm)$")));
        return media.size() == 1 ? folder + QLatin1Char('/') + media[0] : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid() && root.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path())); // before any QSettings
        qputenv("PYTHONPATH", QUILLOW_TESTS_DIR "/support/engine_plugins"); // the sponsored pages' reader
        // Has to follow the qputenv() calls: Python reads PYTHONPATH when the interpreter starts,
        // so a later change would not reach its search path.
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }

    // The pointer starts as null, so this also holds when initTestCase() failed before the site
    // was made.
    void cleanupTestCase() { delete site; }

    void init()
    {
        countRowsFromOne();
        // Several tests fetch the same addresses from the one site; a check such as "exactly one
        // request for /long.mp4" needs the counts of earlier rows gone.
        site->reset();
        // The same organisation and application names as in set(); with others this would clear a
        // different file and leave one row's preferences to the next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillow", "quillow").clear();
    }

    // What the dialog greys out comes from the engine in use: this program
    // finds ffmpeg and every step on each supported version; the "hook"
    // segments came with later engines.
    void engineSaysWhatItCanDo()
    {
        const MediaEngine::FilesSupport support = MediaEngine::filesSupport();
        QVERIFY(support.known);
        // Each reason explains a step the engine cannot do here, so an empty collection means that
        // every step is available. On failure the reasons are the message.
        QVERIFY2(support.reasons.isEmpty(), qPrintable(support.reasons.values().join(QLatin1Char('|'))));
        QVERIFY(support.categories.contains(QStringLiteral("sponsor")));
        QVERIFY(!support.categories.contains(QStringLiteral("poi_highlight"))); // a point, nothing to cut
        const QString version = MediaEngine::loaded().version;
        if (version == QLatin1String("2023.03.04") || version == QLatin1String("2025.04.30"))
            QVERIFY(!support.categories.contains(QStringLiteral("hook")));
        // Comparing as text works because the version is year, month and day with leading zeros. A
        // version that meets neither this condition nor the one above is not checked for "hook".
        if (version >= QLatin1String("2026.12.06"))
            QVERIFY(support.categories.contains(QStringLiteral("hook")));
        // Checked in one direction only: whatever the engine offers must be known to the
        // preferences, while the preferences may know categories this engine lacks.
        for (const QString &category : support.categories)
            QVERIFY2(Preferences::kSponsorCategories.contains(category), qPrintable(category));
    }

    void audioConversions_data()
    {
        QTest::addColumn<QString>("preferences");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("bitRate"); // 0: not checked
        // The preference is in kbit/s and ffprobe reports bit/s, hence 128 here and 128000 in the
        // last column.
        QTest::newRow("MP3 at 128 kbit/s") << "postprocess/audioFormat=mp3;postprocess/audioQuality=128" << "mp3"
                                           << "mp3" << 128000;
        QTest::newRow("Opus") << "postprocess/audioFormat=opus" << "opus" << "opus" << 0;
        QTest::newRow("FLAC") << "postprocess/audioFormat=flac" << "flac" << "flac" << 0;
    }

    // Audio from the DASH page, converted: the original goes, the row says so.
    void audioConversions()
    {
        QFETCH(QString, preferences);
        QFETCH(QString, extension);
        QFETCH(QString, codec);
        QFETCH(int, bitRate);
        QStringList all;
        QStringList row;
        // The choice's first three fields are audio only, thumbnail and subtitles, in that order,
        // as their use in the tests below shows.
        const QString file = downloadOne(QStringLiteral("/dash.html"), preferences, {true, false, false, {}},
                                         QStringLiteral("audio-") + extension, &all, nullptr, &row);
        QVERIFY2(!file.isEmpty(), qPrintable(all.join(QLatin1Char('|'))));
        // The list covers every file in the folder, so a single entry also proves that the stream
        // it was converted from is gone.
        QCOMPARE(all.size(), 1);
        QCOMPARE(QFileInfo(file).suffix(), extension);
        // The row shows the file it became, not the stream it came from.
        QCOMPARE(row, (QStringList{extension, format_bytes(double(QFileInfo(file).size()))}));
        const QJsonObject audio = firstStream(probe(file), QStringLiteral("audio"));
        QCOMPARE(audio.value(QStringLiteral("codec_name")).toString(), codec);
        // A cover would show up as a video stream as well, so this excludes both.
        QVERIFY(firstStream(probe(file), QStringLiteral("video")).isEmpty());
        // ffprobe writes bit_rate as a JSON string; toInt() directly on the value would give 0, so
        // it goes through toString().
        if (bitRate)
            QCOMPARE(audio.value(QStringLiteral("bit_rate")).toString().toInt(), bitRate);
    }

    void tagsAndCover_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("thumbnailTicked");
        QTest::addColumn<QString>("audioAs"); // empty: a video
        QTest::newRow("JPEG thumbnail") << "/dash.html" << "Harbor Lights Test" << false << "";
        QTest::newRow("1280x720 WebP thumbnail, kept beside") << "/webpthumb.html" << "WebP Cover Test" << true << "";
        QTest::newRow("an MP3 with its cover") << "/dash.html" << "Harbor Lights Test" << false << "mp3";
    }

    // A merged MP4 with its title in the tags and the thumbnail as its cover.
    void tagsAndCover()
    {
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(bool, thumbnailTicked);
        QFETCH(QString, audioAs);
        QString preferences = QStringLiteral("postprocess/embedMetadata=true;postprocess/embedThumbnail=true");
        if (!audioAs.isEmpty())
            preferences += QStringLiteral(";postprocess/audioFormat=") + audioAs;
        QStringList all;
        // Naming an audio format also ticks audio only. The thumbnail box follows the column,
        // because embedding a cover and keeping the picture as a file are separate wishes.
        const QString file = downloadOne(page, preferences, {!audioAs.isEmpty(), thumbnailTicked, false, {}},
                                         QStringLiteral("cover") + page + audioAs, &all);
        QVERIFY2(!file.isEmpty(), qPrintable(all.join(QLatin1Char('|'))));
        const QJsonObject probed = probe(file);
        QCOMPARE(tag(probed, QStringLiteral("title")), title);
        QVERIFY2(hasCover(probed), qPrintable(QJsonDocument(probed).toJson()));
        QVERIFY(!firstStream(probed, QStringLiteral("audio")).isEmpty());
        // The thumbnail file stays only when it was asked for.
        QCOMPARE(all.size(), thumbnailTicked ? 2 : 1);
    }

    // Without preferences nothing is added: no tags of ours, no cover.
    void noPreferencesAddNothing()
    {
        QStringList all;
        // The same page as the first row of tagsAndCover(), which finds a title and a cover there,
        // so their absence here comes from the preferences alone.
        const QString file = downloadOne(QStringLiteral("/dash.html"), QString(), {}, QStringLiteral("plain"), &all);
        QVERIFY(!file.isEmpty());
        const QJsonObject probed = probe(file);
        QVERIFY(!hasCover(probed));
        QCOMPARE(tag(probed, QStringLiteral("title")), QString());
    }

    // A preference changed while a download runs serves the next download;
    // the running one goes on as it started.
    void aChangeServesTheNextDownload()
    {
        // Slows the file down so that the preference can be changed while the transfer is still
        // under way.
        QVERIFY(site->throttle(400 * 1024, QStringLiteral("/long.mp4")));
        const QString folder = newFolder(QStringLiteral("changed"));
        Window w;
        const int first = pasteAndDownload(w, site->url(QStringLiteral("/long.html")), folder, {}, kLong);
        QVERIFY(first);
        // Progress above 5 shows that the download has really begun with its old preferences;
        // changing them sooner could still reach it.
        QTRY_VERIFY_WITH_TIMEOUT(w.progressBarList[first - 1]->value() > 5, kLong);
        set(QStringLiteral("postprocess/embedMetadata=true"));
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, first), kLong);
        // The completed look alone is not enough: the folder is read only after the worker has
        // ended and can no longer touch the file.
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, first)->isFinished(), kLong);
        QVERIFY(site->throttle(0, QStringLiteral("/long.mp4")));
        const QStringList before = filesIn(folder);
        QCOMPARE(before.size(), 1);
        QCOMPARE(tag(probe(folder + QLatin1Char('/') + before[0]), QStringLiteral("title")), QString());

        // A folder of its own keeps the count of one file valid for the second download too.
        const QString next = newFolder(QStringLiteral("changed-next"));
        const int second = pasteAndDownload(w, site->url(QStringLiteral("/long.html")), next, {}, kLong);
        QVERIFY(second);
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, second), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(currentDownload(w, second)->isFinished(), kLong);
        const QStringList after = filesIn(next);
        QCOMPARE(after.size(), 1);
        QCOMPARE(tag(probe(next + QLatin1Char('/') + after[0]), QStringLiteral("title")), QStringLiteral("Long Clip Test (1)"));
        waitForWorkers(w);
    }

    void subtitleLanguages_data()
    {
        QTest::addColumn<bool>("embed");
        QTest::newRow("beside the video") << false;
        QTest::newRow("inside the video") << true;
    }

    // Only the languages asked for; embedded, a subtitle stream in the MP4.
    void subtitleLanguages()
    {
        QFETCH(bool, embed);
        QStringList all;
        // The bool becomes a number in the folder name, subs-0 or subs-1, so the two rows do not
        // share a folder.
        const QString file = downloadOne(QStringLiteral("/bilingual.html"),
                                         QStringLiteral("subtitles/languages=en") + (embed ? ";subtitles/embed=true" : ""),
                                         {false, false, true, {}}, QStringLiteral("subs-%1").arg(embed), &all);
        QVERIFY2(!file.isEmpty(), qPrintable(all.join(QLatin1Char('|'))));
        const QStringList vtt = all.filter(QRegularExpression(QStringLiteral("\\.vtt$")));
        const QJsonObject subtitle = firstStream(probe(file), QStringLiteral("subtitle"));
        if (embed) {
            QVERIFY2(vtt.isEmpty(), qPrintable(all.join(QLatin1Char('|'))));
            // mov_text is the text subtitle codec of MP4, so the WebVTT was converted on its way
            // in. Three streams, video, audio and one subtitle, mean that no second language came
            // along.
            QCOMPARE(subtitle.value(QStringLiteral("codec_name")).toString(), QStringLiteral("mov_text"));
            QCOMPARE(streamsOf(probe(file)).size(), 3);
        } else {
            QCOMPARE(vtt.size(), 1);
            QVERIFY2(vtt[0].endsWith(QLatin1String(".en.vtt")), qPrintable(vtt[0]));
            QVERIFY(subtitle.isEmpty());
        }
    }

    void sponsorSegments_data()
    {
        QTest::addColumn<QString>("categories");
        QTest::addColumn<double>("duration");
        // The clip lasts 8 s; without its 2 s segment 6 s remain. The next row asks for a category
        // the clip has no segment of and keeps all 8.
        QTest::newRow("the sponsor segment cut") << "sponsor" << 6.0;
        QTest::newRow("another category: nothing to cut") << "selfpromo" << 8.0;
    }

    // The engine's SponsorBlock steps against the site's loopback API: the
    // video's 2 s sponsor segment goes, the rest stays whole.
    void sponsorSegments()
    {
        QFETCH(QString, categories);
        QFETCH(double, duration);
        const QString api = site->url(QString());
        QStringList all;
        // The two-argument arg() fills both places in one pass, so a percent sign in the first
        // value could not be mistaken for a place to fill.
        const QString file = downloadOne(QStringLiteral("/sponsored/qsponsortst.html"),
                                         QStringLiteral("sponsorblock/remove=%1;sponsorblock/api=%2").arg(categories, api),
                                         {}, QStringLiteral("sponsored-") + categories, &all);
        QVERIFY2(!file.isEmpty(), qPrintable(all.join(QLatin1Char('|'))));
        QCOMPARE(all.size(), 1);
        // SponsorBlock is asked by the first four hex digits of the video id's SHA-256, not by the
        // id. The check matters most for the uncut row: it shows that the segments were asked for,
        // not that the step was left out.
        QVERIFY(site->requestCount(QStringLiteral("/api/skipSegments/") +
                                   QCryptographicHash::hash("qsponsortst", QCryptographicHash::Sha256).toHex().left(4)) >= 1);
        const QJsonObject probed = probe(file);
        const double seconds = probed.value("format").toObject().value("duration").toString().toDouble();
        // A cut need not fall exactly on the wanted time. With 0.3 s either way 6 accepts 5.7 to
        // 6.3, far from the uncut 8.
        QVERIFY2(qAbs(seconds - duration) < 0.3, qPrintable(QString::number(seconds)));
        QCOMPARE(streamKinds(file), QStringList({"audio", "video"}));
    }

    void conversionOnAFullDisk_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("preferences");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("original"); // the name's end, while the conversion waits for room
        QTest::addColumn<QString>("converted");
        QTest::addColumn<qint64>("spare");     // room beyond the download itself
        QTest::addColumn<QString>("check");
        // Room for the stream and the step's margin, not for the FLAC it
        // becomes: ffmpeg runs out half-way.
        QTest::newRow("audio extracted") << "/dash.html" << "postprocess/audioFormat=flac" << true << ".m4a" << ".flac"
                                         << qint64(116 * 1024) << "codec flac";
        // Room for the download alone: each step is refused before it writes.
        QTest::newRow("tags written") << "/sponsored/qsponsortst.html" << "postprocess/embedMetadata=true" << false
                                      << ".mp4" << ".mp4" << qint64(16 * 1024) << "title Sponsored Clip Test";
        // SITE is a placeholder that the test replaces with the site's address before it stores
        // the preferences.
        QTest::newRow("sponsor segment cut") << "/sponsored/qsponsortst.html" << "sponsorblock/remove=sponsor;sponsorblock/api=SITE"
                                             << false << ".mp4" << ".mp4" << qint64(16 * 1024) << "duration 6";
    }

    // A conversion that finds the disk full: the row fails and says why, the
    // downloaded original stays; room made, the retry converts it without
    // fetching a byte of it again, and the row shows the converted file.
    void conversionOnAFullDisk()
    {
        QFETCH(QString, page);
        QFETCH(QString, preferences);
        QFETCH(bool, audio);
        QFETCH(QString, original);
        QFETCH(QString, converted);
        QFETCH(qint64, spare);
        QFETCH(QString, check);
        // What the download alone takes, learnt from a plain one.
        QStringList plain;
        const QString sized = downloadOne(page, QString(), {audio, false, false, {}},
                                          QStringLiteral("sized-") + QTest::currentDataTag(), &plain);
        QVERIFY2(!sized.isEmpty(), qPrintable(plain.join(QLatin1Char('|'))));
        // Measured with the same page and the same audio choice, because the number is used twice:
        // to size the filler and, later, to show that the original is whole.
        const qint64 download = QFileInfo(sized).size();
        // The plain download fetched the same media; without this its requests would count among
        // those of the real one. The row numbers restart for the new window too.
        site->reset();
        countRowsFromOne();

        const QString folder = newFolder(QStringLiteral("full-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        // Must agree with the "4m" of the mount below, since the filler is worked out from it.
        const qint64 disk = 4 * 1024 * 1024;
        TmpfsMount mount(folder, QStringLiteral("4m"));
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("no small disk can be made here: ") + mount.error()));
        const QString filler = folder + QStringLiteral("/filler");
        {
            QFile f(filler);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Leaves free just the download plus the spare room. For a download of 1048576 bytes
            // and a spare of 16384 the filler is 4194304 - 1048576 - 16384 = 3129344 bytes, or 764
            // blocks; the last block is written shorter when the size does not divide evenly.
            for (qint64 left = disk - download - spare; left > 0; left -= block.size())
                QCOMPARE(f.write(block.constData(), qMin<qint64>(left, block.size())), qMin<qint64>(left, block.size()));
            // QFile buffers its writes; flushing here makes a lack of room show now and the space
            // be taken before the download starts.
            QVERIFY(f.flush());
        }
        set(QString(preferences).replace(QLatin1String("SITE"), site->url(QString())));
        Window w;
        const int row = pasteAndDownload(w, site->url(page), folder, {audio, false, false, {}}, kLong);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(rowFailed(w, row) || rowCompleted(w, row), kLong);
        // Kept to tell the retry's worker from this one further down.
        Download *first = currentDownload(w, row);
        QTRY_VERIFY_WITH_TIMEOUT(first->isFinished(), kLong);
        QCoreApplication::sendPostedEvents();
        QStringList files = filesIn(folder);
        files.removeOne(QStringLiteral("filler"));
        // The cut's list of pieces stays until a cut succeeds; the retry's does.
        files = files.filter(QRegularExpression(QStringLiteral("^(?!.*\\.concat$)")));
        QVERIFY2(rowFailed(w, row), qPrintable(files.join('|')));
        const QString why = w.lable7List[row - 1]->toolTip();
        QVERIFY2(why.contains(QLatin1String("disk"), Qt::CaseInsensitive), qPrintable(why));
        QVERIFY2(files.size() == 1 && files[0].endsWith(original), qPrintable(files.join('|')));
        // The same size as the plain download, so the failed step neither shortened nor replaced
        // the original.
        QCOMPARE(QFileInfo(folder + QLatin1Char('/') + files[0]).size(), download); // whole, untouched

        // The address whose request count gives away a second fetch: the audio stream's
        // initialisation segment for the DASH page, the one plain file for the other.
        const QString media = audio ? QStringLiteral("/dash/init-stream3.m4s") : QStringLiteral("/sponsored.mp4");
        const int fetched = site->requestCount(media);
        QVERIFY(fetched >= 1);
        QVERIFY(QFile::remove(filler));
        w.retryList[row - 1]->click();
        // click() runs the button's handler before it returns, so the row must already have its
        // new worker here.
        Download *second = currentDownload(w, row);
        QVERIFY(second != first);
        QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), kLong);
        QCoreApplication::sendPostedEvents();
        // A short bound is enough, since the worker has ended and only the row's look has to
        // follow.
        QTRY_VERIFY_WITH_TIMEOUT(rowCompleted(w, row), 5000);
        QCOMPARE(site->requestCount(media), fetched);
        files = filesIn(folder);
        // For the rows that stay ".mp4" the name cannot show that the step ran; the probe below
        // does.
        QVERIFY2(files.size() == 1 && files[0].endsWith(converted), qPrintable(files.join('|')));
        const QString file = folder + QLatin1Char('/') + files[0];
        const QJsonObject probed = probe(file);
        // The first word names the property and the rest is the expected value, spaces included:
        // "title Sponsored Clip Test" gives "title" and "Sponsored Clip Test".
        const QString what = check.section(QLatin1Char(' '), 0, 0), value = check.section(QLatin1Char(' '), 1);
        if (what == QLatin1String("codec"))
            QCOMPARE(firstStream(probed, QStringLiteral("audio")).value("codec_name").toString(), value);
        if (what == QLatin1String("title"))
            QCOMPARE(tag(probed, QStringLiteral("title")), value);
        if (what == QLatin1String("duration"))
            QVERIFY(qAbs(probed.value("format").toObject().value("duration").toString().toDouble() - value.toDouble()) < 0.3);
        if (what == QLatin1String("cover"))
            QVERIFY(hasCover(probed));
        // The row shows the extension without its dot, so ".flac" is compared as "flac".
        QCOMPARE(w.houzhuiList[row - 1]->text(), converted.mid(1));
        waitForWorkers(w);
    }

    // A limit of 200K: from the moment the server took the file's request to
    // the row's completion, the bytes came at about that rate. (The server's
    // own last byte says less: on loopback the reader's buffer takes megabytes.)
    void speedLimit()
    {
        // doneAt and the site's start time are subtracted from each other, which makes sense only
        // if both come from the same monotonic clock.
        QVERIFY(QElapsedTimer::clockType() == QElapsedTimer::MonotonicClock);
        const qint64 limit = 200 * 1024;
        QStringList all;
        double doneAt = 0;
        const QString file = downloadOne(QStringLiteral("/long.html"), QStringLiteral("downloads/rateLimit=200K"), {},
                                         QStringLiteral("limited"), &all, &doneAt);
        QVERIFY2(!file.isEmpty(), qPrintable(all.join(QLatin1Char('|'))));
        const QJsonObject transfer =
            QJsonDocument::fromJson(site->control(QStringLiteral("transfer"), QUrlQuery{{"path", "/long.mp4"}}).toUtf8()).object();
        QVERIFY(!transfer.isEmpty());
        // With a single request the start time below belongs to the transfer that brought the
        // whole file.
        QCOMPARE(site->requestCount(QStringLiteral("/long.mp4")), 1);
        const double seconds = doneAt - transfer.value("start").toDouble();
        const double rate = QFileInfo(file).size() / seconds;
        qInfo("%lld bytes in %.2f s: %.0f B/s under a limit of %lld", QFileInfo(file).size(), seconds, rate, limit);
        // The limit is 204800 B/s, so rates between 122880 and 225280 pass: a file of 2097152
        // bytes would take 10.24 s at the limit itself. The lower bound catches a download slowed
        // by something other than the limit.
        QVERIFY2(rate < limit * 1.1 && rate > limit * 0.6,
                 qPrintable(QStringLiteral("%1 bytes in %2 s: %3 B/s").arg(QFileInfo(file).size()).arg(seconds).arg(rate)));
    }
};

QTEST_MAIN(TestFilesEndToEnd)
#include "tst_e2e_files.moc"
