// The choice a list's format rule makes for one entry from its formats.
#include "formats/dialogfixtures.h"
#include "formats/rulechoice.h"
#include <QtTest>

// Checks which row a list's format rule picks from an entry's formats, and the list of 13 values
// that carries the pick. Small helpers build the formats, the entry and the rule, and each test
// passes them through choose(), which calls choiceByRule with a fixed folder and address. Every
// test is a pair: its _data function fills a table, and the function itself runs once for each
// row, fetching the columns by name. ListRule is declared a metatype so that it can be such a
// column.
Q_DECLARE_METATYPE(ListRule)

namespace {
const QString kFolder = QStringLiteral("/tmp/videos");
const QString kUrl = QStringLiteral("http://127.0.0.1:9/watch?v=entry");
const double kMiB = 1024 * 1024;

// A format of `mib` MiB, without a bit rate.
MediaFormat format(const char *id, const char *ext, const char *resolution, double mib)
{
    // The size goes in as bytes: 0.5 becomes 524288. kMiB is a double, so halves survive the
    // product.
    return fixtures::format(id, ext, resolution, mib * kMiB, std::nullopt);
}

MediaInfo infoOf(const QList<MediaFormat> &formats)
{
    // 12.5 is the duration, which wholeChoice expects back unchanged at position 3.
    return fixtures::info(formats, 12.5);
}

// Heights 144, 240 and 360 in webm beside an m4a of 2 MiB, whose size each
// video row adds; the audio rows go from the m4a to the best webm.
MediaInfo threeHeights()
{
    return infoOf({format("140", "m4a", "audio only", 2), format("249", "webm", "audio only", 0.5),
                   format("251", "webm", "audio only", 1), format("278", "webm", "256x144", 1),
                   format("242", "webm", "426x240", 2), format("243", "webm", "640x360", 3)});
}

ListRule videoRule(int height)
{
    // Only the height is set. The other fields keep ListRule's defaults, which wholeChoice expects
    // to come out as "0" for audio, thumbnail and subtitles.
    ListRule rule;
    rule.height = height;
    return rule;
}

ListRule audioRule()
{
    ListRule rule;
    rule.audio = true;
    return rule;
}

// `row` is handed through to position 6 of the choice. Only wholeChoice looks at it, and passes
// its own number.
QVariantList choose(const MediaInfo &info, const ListRule &rule, int row = 3)
{
    return choiceByRule(info, [](const MediaFormat &f) { return f.resolution; }, rule, kFolder, kUrl, row);
}
} // namespace

class TestRuleChoice : public QObject {
    Q_OBJECT
private slots:
    void rowTheRuleTakes_data()
    {
        QTest::addColumn<MediaInfo>("info");
        QTest::addColumn<ListRule>("rule");
        QTest::addColumn<QString>("formatId");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("audioExt");
        QTest::addColumn<bool>("merge");
        // No height reaches 2160, so the tallest below it wins: 3 MiB of video and 2 MiB of m4a
        // make 5.00MB.
        QTest::newRow("2160 takes the tallest, 360") << threeHeights() << videoRule(2160) << "243" << "5.00MB" << "m4a" << true;
        QTest::newRow("240 takes 240 itself") << threeHeights() << videoRule(240) << "242" << "4.00MB" << "m4a" << true;
        QTest::newRow("300 takes the tallest below, 240") << threeHeights() << videoRule(300) << "242" << "4.00MB" << "m4a" << true;
        // Nothing is at or below 100, so the rule turns to the nearest height above rather than
        // giving up.
        QTest::newRow("100 takes the lowest above, 144") << threeHeights() << videoRule(100) << "278" << "3.00MB" << "m4a" << true;
        // Sound alone has nothing to be merged with, so the size is the 1 MiB of 251 without the
        // m4a's 2.
        QTest::newRow("audio takes the last audio row, unmerged")
            << threeHeights() << audioRule() << "251" << "1.00MB" << "webm" << false;
        // u2 stands second in the list given here and is still expected: "first" means the order
        // of the offered rows, not that of the formats.
        QTest::newRow("unknown heights only: the first -- row")
            << infoOf({format("u1", "mp4", "unknown", 1), format("u2", "mp4", "unknown", 2)}) << videoRule(720) << "u2"
            << "2.00MB" << "" << false;
        // 720 is over the limit of 360, yet it is taken: a known height above the limit still goes
        // before an unknown one.
        QTest::newRow("known heights before unknown ones")
            << infoOf({format("u", "mp4", "unknown", 1), format("v", "mp4", "1280x720", 2)}) << videoRule(360) << "v"
            << "2.00MB" << "" << false;
        QTest::newRow("video without m4a is not merged")
            << infoOf({format("v", "mp4", "640x360", 1)}) << videoRule(2160) << "v" << "1.00MB" << "" << false;
    }

    void rowTheRuleTakes()
    {
        QFETCH(MediaInfo, info);
        QFETCH(ListRule, rule);
        QFETCH(QString, formatId);
        QFETCH(QString, sizeText);
        QFETCH(QString, audioExt);
        QFETCH(bool, merge);
        const QVariantList choice = choose(info, rule);
        // QCOMPARE leaves the function when it fails, so an empty choice stops here and at() is
        // not called out of range.
        QCOMPARE(choice.size(), 13);
        QCOMPARE(choice.at(1).toString(), formatId);
        QCOMPARE(choice.at(4).toString(), sizeText);
        QCOMPARE(choice.at(7), QVariant(merge));
        // The flag is the text "1" or "0", not a bool like the merge value at position 7.
        QCOMPARE(choice.at(9).toString(), rule.audio ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(choice.at(10).toString(), audioExt);
    }

    // A podcast's episode is audio alone; a page may have only files that
    // hold video and sound together.
    void audioAloneOrTakenOut_data()
    {
        QTest::addColumn<MediaInfo>("info");
        QTest::addColumn<ListRule>("rule");
        QTest::addColumn<QString>("formatId");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("audioExt");
        // Both are sound alone, so a height has nothing to choose between, and all three rows
        // using this entry expect the larger file.
        const MediaInfo episode = infoOf({format("low", "mp3", "audio only", 1), format("high", "mp3", "audio only", 2)});
        QTest::newRow("a height rule on audio alone takes the best audio")
            << episode << videoRule(360) << "high" << "2.00MB" << "mp3";
        QTest::newRow("the tallest height rule too") << episode << videoRule(2160) << "high" << "2.00MB" << "mp3";
        QTest::newRow("the audio rule as ever") << episode << audioRule() << "high" << "2.00MB" << "mp3";
        // The sound is to come out of a file with video, so the size is the whole file's, 3.00MB,
        // and the extension is that of the sound, m4a, not mp4.
        QTest::newRow("audio rule on files with video takes the tallest")
            << infoOf({format("s", "mp4", "640x360", 1), format("t", "mp4", "1280x720", 3)}) << audioRule() << "t"
            << "3.00MB" << "m4a";
        QTest::newRow("of unknown heights the first")
            << infoOf({format("u", "mp4", "unknown", 1)}) << audioRule() << "u" << "1.00MB" << "m4a";
        // Compare format 251 above: a webm that is audio only keeps "webm" as its extension.
        QTest::newRow("WebM's audio comes out as Opus")
            << infoOf({format("w", "webm", "640x360", 1)}) << audioRule() << "w" << "1.00MB" << "opus";
    }

    void audioAloneOrTakenOut()
    {
        QFETCH(MediaInfo, info);
        QFETCH(ListRule, rule);
        QFETCH(QString, formatId);
        QFETCH(QString, sizeText);
        QFETCH(QString, audioExt);
        const QVariantList choice = choose(info, rule);
        QCOMPARE(choice.size(), 13);
        QCOMPARE(choice.at(1).toString(), formatId);
        QCOMPARE(choice.at(4).toString(), sizeText);
        QCOMPARE(choice.at(7), QVariant(false));
        // The flag is "1" even in the rows with a height rule: it follows what was chosen, not
        // what the rule asked for.
        QCOMPARE(choice.at(9).toString(), QStringLiteral("1"));
        QCOMPARE(choice.at(10).toString(), audioExt);
    }

    void nothingFits_data()
    {
        QTest::addColumn<MediaInfo>("info");
        QTest::addColumn<ListRule>("rule");
        QTest::newRow("no formats at all") << MediaInfo() << videoRule(2160);
        QTest::newRow("no formats for audio") << MediaInfo() << audioRule();
        // Unlike the default MediaInfo above, this entry has a duration, so only its lack of
        // formats can leave the choice empty.
        QTest::newRow("audio rule with an empty format list") << infoOf({}) << audioRule();
        // mp4 video is not offered beside webm audio.
        QTest::newRow("video rule when no video is offered")
            << infoOf({format("w", "webm", "audio only", 1), format("v", "mp4", "1280x720", 1)}) << videoRule(720);
    }

    void nothingFits()
    {
        QFETCH(MediaInfo, info);
        QFETCH(ListRule, rule);
        // An empty list is the answer when nothing fits; a choice never comes half filled in these
        // tests.
        QVERIFY(choose(info, rule).isEmpty());
    }

    // Every other field is what a confirmed dialog choice holds.
    void wholeChoice_data()
    {
        QTest::addColumn<MediaInfo>("info");
        QTest::addColumn<ListRule>("rule");
        QTest::addColumn<QVariantList>("choice");
        ListRule withThumbnail = videoRule(240);
        withThumbnail.thumbnail = true;
        ListRule audioWithSubtitles = audioRule();
        audioWithSubtitles.subtitles = true;
        MediaInfo noDuration = threeHeights();
        // A missing duration must come out as an invalid QVariant, not as 0.
        noDuration.duration.reset();
        QTest::newRow("video with a thumbnail")
            << threeHeights() << withThumbnail
            << QVariantList{kFolder, "242", kUrl, 12.5, "4.00MB", qlonglong(2 * kMiB), 7, true, "140", "0", "m4a", "1", "0"};
        // The m4a's id and its size of 2097152 bytes are filled in although 251 is chosen and
        // nothing is merged.
        QTest::newRow("audio with subtitles")
            << threeHeights() << audioWithSubtitles
            << QVariantList{kFolder, "251", kUrl, 12.5, "1.00MB", qlonglong(2 * kMiB), 7, false, "140", "1", "webm", "0", "1"};
        QTest::newRow("no duration")
            << noDuration << videoRule(2160)
            << QVariantList{kFolder, "243", kUrl, QVariant(), "5.00MB", qlonglong(2 * kMiB), 7, true, "140", "0", "m4a", "0", "0"};
        // Without an m4a, position 5 holds a text instead of a number, and the audio's id and
        // extension are empty.
        QTest::newRow("no m4a: its size is unknown")
            << infoOf({format("v", "mp4", "640x360", 1)}) << videoRule(2160)
            << QVariantList{kFolder, "v", kUrl, 12.5, "1.00MB", "UnKnown", 7, false, "", "0", "", "0", "0"};
    }

    void wholeChoice()
    {
        QFETCH(MediaInfo, info);
        QFETCH(ListRule, rule);
        QFETCH(QVariantList, choice);
        // 7 differs from the default of choose(), so position 6 shows that the argument arrives.
        const QVariantList chosen = choose(info, rule, 7);
        QCOMPARE(chosen, choice);
        // QVariants of different number types can compare equal, so the type of the audio size is
        // checked by itself: qlonglong, or a string when unknown.
        QCOMPARE(chosen.at(5).userType(), choice.at(5).userType());
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestRuleChoice)
#include "tst_rulechoice.moc"
