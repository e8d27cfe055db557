/*
 * Tests Preferences without its dialog: the parsers for typed text, reading and writing a settings
 * file, and the map built for the engine. The parser tests feed text from a table and expect
 * either a value or an empty optional. The file tests write an INI file in a temporary folder,
 * close it and read it back with Preferences::from(), so that values pass through the disk format.
 * The engine tests take the same path and compare the resulting map as JSON text.
 */
#include "prefs/preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots; one ending in _data fills the table for the slot of the same
// name without that ending, which then runs once for each row.
class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void rate_data();
    void rate();
    void rateText_data();
    void rateText();
    void languages_data();
    void languages();
    void categories_data();
    void categories();
    void quality_data();
    void quality();
    void api_data();
    void api();
    void fileValuesThatMakeNoSenseReadAsDefaults();
    void defaultsWriteNothing();
    void everyValueRoundTrips();
    void engineFiles_data();
    void engineFiles();

private:
    // Removed together with the test object. The tests use different file names in it, so that
    // none reads settings another has left.
    QTemporaryDir m_dir;
    QString iniPath(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

void TestPreferences::rate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // Has no meaning when ok is false; the 0 in those rows is a filler that the test does not
    // compare.
    QTest::addColumn<qint64>("bytes");
    // The units are binary: K is 1024 bytes and M is 1024 * 1024.
    QTest::newRow("megabytes") << "2M" << true << qint64(2 * 1024 * 1024);
    QTest::newRow("kilobytes") << "500K" << true << qint64(500 * 1024);
    QTest::newRow("lower case, spaces") << " 200k " << true << qint64(200 * 1024);
    // 1.5 * 1048576 is 1572864, so the fraction has to be applied before the number is made whole.
    QTest::newRow("fraction") << "1.5M" << true << qint64(1572864);
    QTest::newRow("bytes") << "250000" << true << qint64(250000);
    QTest::newRow("with B and /s") << "300KB/s" << true << qint64(300 * 1024);
    // Zero is a valid answer meaning no limit, and differs from the empty optional that stands for
    // refused text.
    QTest::newRow("no limit") << "0" << true << qint64(0);
    QTest::newRow("empty is no limit") << "" << true << qint64(0);
    QTest::newRow("negative") << "-5M" << false << qint64(0);
    QTest::newRow("a word") << "fast" << false << qint64(0);
    QTest::newRow("unknown unit") << "3T" << false << qint64(0);
    // This comes to about 1.05e17 bytes, which a qint64 can still hold, so refusing it takes a
    // bound well below the type's own.
    QTest::newRow("too large") << "99999999999M" << false << qint64(0);
}

void TestPreferences::rate()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QString why;
    const std::optional<qint64> rate = Preferences::parseRate(text, &why);
    QCOMPARE(bool(rate), ok);
    // The optional is opened only after the comparison above has shown that it holds a value. A
    // refusal must come with a reason, whose wording is left open here.
    if (ok)
        QTEST(*rate, "bytes");
    else
        QVERIFY(!why.isEmpty());
}

void TestPreferences::rateText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "0";
    QTest::newRow("megabytes") << qint64(2 * 1024 * 1024) << "2M";
    // 512000 bytes are no whole number of megabytes but exactly 500 * 1024, so K is the largest
    // unit that fits.
    QTest::newRow("kilobytes") << qint64(500 * 1024) << "500K";
    // 250001 does not divide by 1024, so it is written in plain bytes; rounding to 244K would
    // change the limit.
    QTest::newRow("odd bytes") << qint64(250001) << "250001";
}

void TestPreferences::rateText()
{
    QFETCH(qint64, bytes);
    QTEST(Preferences::rateText(bytes), "text");
    // The text is what a person sees and saves again, so it must parse back to the very same
    // number of bytes.
    QCOMPARE(*Preferences::parseRate(Preferences::rateText(bytes)), bytes);
}

void TestPreferences::languages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("languages");
    // The word all and an empty text both give the empty list, so a list without entries means no
    // restriction, not no languages.
    QTest::newRow("all") << "all" << true << QStringList();
    QTest::newRow("All, any case") << " ALL " << true << QStringList();
    QTest::newRow("empty") << "" << true << QStringList();
    QTest::newRow("a list") << "en,de,fr" << true << QStringList{"en", "de", "fr"};
    // Entries are trimmed, empty ones between commas are dropped, and of repeated ones the first
    // keeps its place.
    QTest::newRow("spaces and repeats") << " en , de,en,, " << true << QStringList{"en", "de"};
    QTest::newRow("regions and scripts") << "pt-BR,zh-Hans,es-419" << true << QStringList{"pt-BR", "zh-Hans", "es-419"};
    // One bad entry refuses the whole text; en is not kept on its own.
    QTest::newRow("not a code") << "en,english!" << false << QStringList();
    QTest::newRow("a pattern") << "en.*" << false << QStringList();
}

void TestPreferences::languages()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QString why;
    const std::optional<QStringList> languages = Preferences::parseLanguages(text, &why);
    QCOMPARE(bool(languages), ok);
    if (ok)
        QTEST(*languages, "languages");
    else
        QVERIFY(why.contains(QLatin1String("not a language code")));
}

void TestPreferences::categories_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("categories");
    QTest::newRow("none") << "" << true << QStringList();
    QTest::newRow("two") << "sponsor,selfpromo" << true << QStringList{"sponsor", "selfpromo"};
    // Categories are folded to lower case, unlike languages, where pt-BR keeps its capitals.
    QTest::newRow("case and spaces") << " Sponsor , INTRO " << true << QStringList{"sponsor", "intro"};
    QTest::newRow("unknown") << "sponsor,adverts" << false << QStringList();
    QTest::newRow("a highlight is no segment") << "poi_highlight" << false << QStringList();
}

void TestPreferences::categories()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QString why;
    const std::optional<QStringList> categories = Preferences::parseCategories(text, &why);
    QCOMPARE(bool(categories), ok);
    if (ok)
        QTEST(*categories, "categories");
    else
        QVERIFY(why.contains(QLatin1String("not a segment category")));
}

void TestPreferences::quality_data()
{
    QTest::addColumn<QString>("text");
    // 0 can stand for refused because it lies outside the accepted range, which runs from 32 to
    // 320 with both ends included.
    QTest::addColumn<int>("quality"); // 0: refused
    QTest::newRow("usual") << "192" << 192;
    QTest::newRow("lowest") << "32" << 32;
    QTest::newRow("highest") << "320" << 320;
    QTest::newRow("below") << "31" << 0;
    QTest::newRow("above") << "321" << 0;
    QTest::newRow("the engine's VBR scale is not offered") << "5" << 0;
    QTest::newRow("negative") << "-128" << 0;
    QTest::newRow("text") << "high" << 0;
}

void TestPreferences::quality()
{
    QFETCH(QString, text);
    QFETCH(int, quality);
    const std::optional<int> parsed = Preferences::parseQuality(text);
    QCOMPARE(parsed.value_or(0), quality);
}

void TestPreferences::api_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    // An empty address is valid and must stay empty, which leaves the choice of server to the
    // engine.
    QTest::newRow("the engine's") << "" << true << "";
    QTest::newRow("https") << "https://sponsor.ajay.app" << true << "https://sponsor.ajay.app";
    // The address is stored without its last slash, so that the same server has one spelling.
    QTest::newRow("loopback with port, slash dropped") << "http://127.0.0.1:8080/" << true << "http://127.0.0.1:8080";
    QTest::newRow("another scheme") << "file:///etc/passwd" << false << "";
    QTest::newRow("no host") << "https://" << false << "";
    QTest::newRow("a query") << "https://example.org/?x=1" << false << "";
    QTest::newRow("a password") << "https://u:p@example.org" << false << "";
}

void TestPreferences::api()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const std::optional<QString> address = Preferences::parseApi(text);
    QCOMPARE(bool(address), ok);
    if (ok)
        QTEST(*address, "address");
}

void TestPreferences::fileValuesThatMakeNoSenseReadAsDefaults()
{
    const QString path = iniPath("bad.conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each value is of the right form for an INI file but unusable for its key. The lists are
    // quoted because QSettings would otherwise split them at the comma into a string list.
    file.write("[downloads]\nrateLimit=-3\n[postprocess]\naudioFormat=aiff\naudioQuality=9000\nembedMetadata=perhaps\n"
               "[subtitles]\nlanguages=\"en,??\"\n[sponsorblock]\nremove=\"sponsor,nope\"\napi=ftp://x\n");
    file.close();
    const Preferences read = Preferences::from(QSettings(path, QSettings::IniFormat));
    const Preferences d;
    QCOMPARE(read.rateLimit, d.rateLimit);
    QCOMPARE(read.audioFormat, d.audioFormat);
    QCOMPARE(read.audioQuality, d.audioQuality);
    // QVariant::toBool() takes a text other than empty, 0 or false as true, so a plain conversion
    // would turn perhaps into true.
    QCOMPARE(read.embedMetadata, false);
    QCOMPARE(read.subtitleLanguages, QStringList());
    QCOMPARE(read.sponsorCategories, QStringList());
    QCOMPARE(read.sponsorApi, QString());
}

void TestPreferences::defaultsWriteNothing()
{
    const QString path = iniPath("defaults.conf");
    {
        // The block closes the settings, which writes them to disk before the file is opened again
        // below.
        QSettings settings(path, QSettings::IniFormat);
        // A key that Preferences does not own: writeTo() must leave it alone, and it shows that
        // the file really was written.
        settings.setValue(QStringLiteral("lists/maxEntries"), 10);
        Preferences().writeTo(settings);
    }
    QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), QStringList{"lists/maxEntries"});
    // Both calls use defaults, once for a video with both boxes ticked and once for audio with
    // neither, so the ticks alone must not put anything in the map.
    QVERIFY(Preferences().engineFiles(true, "m4a", true, true).isEmpty());
    QVERIFY(Preferences().engineFiles(false, "webm", false, false).isEmpty());
    QVariantMap engineSettings;
    Preferences().addTo(engineSettings, true, "m4a", true, true);
    QVERIFY(engineSettings.isEmpty());
}

void TestPreferences::everyValueRoundTrips()
{
    // Defaults are not written, so a field left at its default would pass this test without ever
    // reaching the file. A new field needs a value here that differs from its default.
    Preferences p;
    p.folder = m_dir.path();
    p.rateLimit = 200 * 1024;
    p.audioFormat = QStringLiteral("opus");
    p.audioQuality = 96;
    p.embedMetadata = p.embedThumbnail = p.embedChapters = p.embedSubtitles = true;
    p.subtitleLanguages = QStringList{"en", "pt-BR"};
    p.sponsorCategories = QStringList{"sponsor", "selfpromo"};
    p.sponsorApi = QStringLiteral("http://127.0.0.1:9");
    const QString path = iniPath("all.conf");
    {
        QSettings settings(path, QSettings::IniFormat);
        p.writeTo(settings);
    }
    const Preferences read = Preferences::from(QSettings(path, QSettings::IniFormat));
    QCOMPARE(read.folder, p.folder);
    QCOMPARE(read.rateLimit, p.rateLimit);
    QCOMPARE(read.audioFormat, p.audioFormat);
    QCOMPARE(read.audioQuality, p.audioQuality);
    QVERIFY(read.embedMetadata && read.embedThumbnail && read.embedChapters && read.embedSubtitles);
    QCOMPARE(read.subtitleLanguages, p.subtitleLanguages);
    QCOMPARE(read.sponsorCategories, p.sponsorCategories);
    QCOMPARE(read.sponsorApi, p.sponsorApi);
    // The lists are plain texts in the file, as a person writes them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Either quoting is fine, but the list must be one text. A QStringList handed to QSettings
    // would be written with a space after the comma and match neither form.
    QVERIFY2(text.contains("languages=\"en,pt-BR\"") || text.contains("languages=en,pt-BR"), text.constData());
}

void TestPreferences::engineFiles_data()
{
    QTest::addColumn<QString>("settings"); // key=value;... over the defaults
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("audioExt");
    QTest::addColumn<bool>("thumbnailTicked");
    QTest::addColumn<bool>("subtitlesTicked");
    // JSON objects come out with their keys in alphabetical order, so the expected text must list
    // them that way, such as chapters before metadata.
    QTest::addColumn<QString>("expected"); // the map as compact JSON
    QTest::newRow("speed limit") << "downloads/rateLimit=2M" << true << "m4a" << false << false
                                 << R"({"ratelimit":2097152})";
    QTest::newRow("mp3 in audio mode") << "postprocess/audioFormat=mp3;postprocess/audioQuality=128" << false << "webm"
                                       << false << false << R"({"audio":{"codec":"mp3","quality":128}})";
    // FLAC is lossless, so the map carries the codec without a quality.
    QTest::newRow("flac has no bitrate") << "postprocess/audioFormat=flac" << false << "m4a" << false << false
                                         << R"({"audio":{"codec":"flac"}})";
    QTest::newRow("no conversion of a video") << "postprocess/audioFormat=mp3" << true << "m4a" << false << false << "{}";
    // keep follows the thumbnail box: ticked here, it is true, while the MP3 row below leaves the
    // box unticked and gets false.
    QTest::newRow("cover kept beside when ticked") << "postprocess/embedThumbnail=true" << true << "m4a" << true
                                                   << false << R"({"thumbnail":{"keep":true}})";
    QTest::newRow("no cover in a webm") << "postprocess/embedThumbnail=true" << false << "webm" << false << false << "{}";
    // What counts is the file's format at the end. WebM alone gets no cover, as in the row above,
    // but here it becomes an MP3, which can hold one. The 192 is the default quality, as the row
    // sets none.
    QTest::newRow("a cover in the MP3 it becomes") << "postprocess/embedThumbnail=true;postprocess/audioFormat=mp3"
                                                   << false << "webm" << false << false
                                                   << R"({"audio":{"codec":"mp3","quality":192},"thumbnail":{"keep":false}})";
    // The reverse case: the download is M4A, but the Opus file made from it gets no cover.
    QTest::newRow("no cover in Opus") << "postprocess/embedThumbnail=true;postprocess/audioFormat=opus" << false
                                      << "m4a" << false << false << R"({"audio":{"codec":"opus","quality":192}})";
    QTest::newRow("tags and chapters") << "postprocess/embedMetadata=true;postprocess/embedChapters=true" << true
                                       << "m4a" << false << false << R"({"chapters":true,"metadata":true})";
    // The last flag is the subtitles box. Unticked, it keeps the saved languages out of the map;
    // the next row ticks it and they appear.
    QTest::newRow("languages only when subtitles are asked for") << "subtitles/languages=en" << true << "m4a" << false
                                                                 << false << "{}";
    QTest::newRow("languages") << "subtitles/languages=en,de;subtitles/embed=true" << true << "m4a" << false << true
                               << R"({"embed_subtitles":true,"subtitle_languages":["en","de"]})";
    QTest::newRow("no subtitle stream in audio") << "subtitles/embed=true" << false << "m4a" << false << true << "{}";
    QTest::newRow("sponsor segments") << "sponsorblock/remove=sponsor;sponsorblock/api=http://127.0.0.1:5/" << true
                                      << "m4a" << false << false
                                      << R"({"sponsorblock":{"api":"http://127.0.0.1:5","categories":["sponsor"]}})";
}

void TestPreferences::engineFiles()
{
    QFETCH(QString, settings);
    QFETCH(bool, video);
    QFETCH(QString, audioExt);
    QFETCH(bool, thumbnailTicked);
    QFETCH(bool, subtitlesTicked);
    QFETCH(QString, expected);
    // The row's name becomes the file name, so rows must have different names or they would share
    // settings.
    const QString path = iniPath(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + ".conf";
    {
        QSettings s(path, QSettings::IniFormat);
        for (const QString &pair : settings.split(QLatin1Char(';'))) {
            // Splits at the first equals sign, so a value may hold further ones. The values are
            // stored as text, the way they stand in a file edited by hand.
            const int eq = pair.indexOf(QLatin1Char('='));
            s.setValue(pair.left(eq), pair.mid(eq + 1));
        }
    }
    const QVariantMap files =
        Preferences::from(QSettings(path, QSettings::IniFormat)).engineFiles(video, audioExt, thumbnailTicked, subtitlesTicked);
    // Comparing the whole map as text also catches keys that should not be there; an empty map
    // gives {}.
    QCOMPARE(QString::fromUtf8(QJsonDocument::fromVariant(files).toJson(QJsonDocument::Compact)), expected);
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
