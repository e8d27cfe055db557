/*
 * Checks how engine JSON becomes the video and audio tables and the values used for merging audio.
 * Each case runs JSON, inline or from a fixture file, through mediaInfoFromJson and then
 * buildFormatTables, and the helpers flatten the parallel column lists into one string per row so
 * that a mismatch reads as a table line. The data functions hold the inputs with the expected
 * results, and the test of the same name replays them row by row. Two further tests look at the
 * height lists and at the callback that supplies the resolution.
 */
#include "formats/formattables.h"

#include <QtTest>

namespace {

// Inline engine JSON written with apostrophes for readability.
QByteArray json(const char *text)
{
    // Every apostrophe turns into a double quote, so a value in the inline text cannot contain one
    // of its own.
    return QByteArray(text).replace('\'', '"');
}

QByteArray fixture(const char *name)
{
    // QUILLOW_TESTS_DIR has to be a string literal, since it is joined to the next literal at
    // compile time. A file that cannot be opened gives an empty array, which tables() checks for
    // before it builds anything.
    QFile file(QStringLiteral(QUILLOW_TESTS_DIR "/formats/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FormatTables tablesOf(const QByteArray &engineJson)
{
    // The callback stands in for the engine and hands back the record's own resolution, so the
    // JSON alone decides each row.
    return buildFormatTables(mediaInfoFromJson(engineJson), [](const MediaFormat &f) { return f.resolution; });
}

// The id list sets the number of rows. value(i) gives an empty string past the end of a shorter
// column, so a missing cell shows up as a gap in the row instead of stopping the test.
QStringList videoRows(const FormatTables &t)
{
    QStringList rows;
    for (int i = 0; i < t.text0List.size(); ++i)
        rows << QStringList{t.text0List.value(i), t.text1List.value(i), t.text2List.value(i), t.text3List.value(i),
                            t.text4List.value(i)}.join(QStringLiteral(" | "));
    return rows;
}

// Columns 3 and 2 are swapped on purpose: the resolution text is in text3audioList and the size in
// text2audioList, and this order makes audio rows read like video rows.
QStringList audioRows(const FormatTables &t)
{
    QStringList rows;
    for (int i = 0; i < t.text0audioList.size(); ++i)
        rows << QStringList{t.text0audioList.value(i), t.text1audioList.value(i), t.text3audioList.value(i),
                            t.text2audioList.value(i)}.join(QStringLiteral(" | "));
    return rows;
}

// Names are added in a fixed order (webm, mp4, 140, m4a), and expected lists must follow it
// because QStringList compares by position.
QStringList flagsOf(const FormatTables &t)
{
    QStringList flags;
    if (t.hasWebm)
        flags << QStringLiteral("webm");
    if (t.hasMp4)
        flags << QStringLiteral("mp4");
    if (t.has140)
        flags << QStringLiteral("140");
    if (t.hasM4a)
        flags << QStringLiteral("m4a");
    return flags;
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data fills the table for
// the slot it is named after. Renaming one of a pair means renaming the other.
class TestFormatTables : public QObject {
    Q_OBJECT
private slots:
    void tables_data();
    void tables();
    void mergeAudio_data();
    void mergeAudio();
    void heightsAndLastFormatPerHeight();
    void resolutionComesFromTheEngine();
};

// Expected video rows read id, type, resolution, height and size, with greater heights first and
// the -- rows for unknown resolutions after them. The type cell is mp4 even where the source
// format is webm or flv.
void TestFormatTables::tables_data()
{
    QTest::addColumn<QByteArray>("engineJson");
    QTest::addColumn<QStringList>("video");
    QTest::addColumn<QStringList>("audio");

    // Two formats share height 720, so two rows are expected, and both show 302, the last format
    // of that height.
    QTest::newRow("webm heights with m4a audio") << fixture("webm_heights_with_m4a.json")
        << QStringList{"302 | mp4 | 1280x720 | 720 | 65.00MB", "302 | mp4 | 1280x720 | 720 | 65.00MB",
                       "243 | mp4 | 640x360 | 360 | 10.93MB", "278 | mp4 | 256x144 | 144 | 5.20MB"}
        << QStringList{"249 | webm | audio only | 1.18MB", "251 | webm | audio only | 3.39MB",
                       "140 | m4a | audio only | 3.30MB"};
    QTest::newRow("mp4 heights without sizes") << fixture("mp4_without_sizes.json")
        << QStringList{"F2 | mp4 | 1280x720 | 720 | N/A", "F1 | mp4 | 640x360 | 360 | 9.28MB",
                       "F3 | mp4 | unknown | -- | N/A"}
        << QStringList{};
    // Both rows show b with its 2048 bytes as 2.00KB; a keeps its row but not its own 1.00KB.
    QTest::newRow("only unknown video formats: one -- row each, all the last")
        << json("{'duration':10,'formats':[{'format_id':'a','ext':'mp4','resolution':'unknown','filesize':1024},"
                "{'format_id':'b','ext':'mp4','resolution':'unknown','filesize':2048}]}")
        << QStringList{"b | mp4 | unknown | -- | 2.00KB", "b | mp4 | unknown | -- | 2.00KB"} << QStringList{};
    // The webm audio entry is enough to make webm the type whose heights are listed, so v gets no
    // row although it is 1280x720. The unknown format u is still listed, with an estimated size: 8
    // kbit/s for 10 s is 80 kbit, or 10.00KB.
    QTest::newRow("mp4 video beside webm audio: only -- rows")
        << json("{'duration':10,'formats':[{'format_id':'w','ext':'webm','resolution':'audio only','filesize':1024},"
                "{'format_id':'v','ext':'mp4','resolution':'1280x720','filesize':1024},"
                "{'format_id':'u','ext':'mp4','resolution':'unknown','tbr':8}]}")
        << QStringList{"u | mp4 | unknown | -- | 10.00KB"} << QStringList{"w | webm | audio only | 1.00KB"};
    QTest::newRow("mp4 video beside webm audio, no unknown: no video rows")
        << json("{'duration':10,'formats':[{'format_id':'w','ext':'webm','resolution':'audio only','filesize':1024},"
                "{'format_id':'v','ext':'mp4','resolution':'1280x720','filesize':1024}]}")
        << QStringList{} << QStringList{"w | webm | audio only | 1.00KB"};
    QTest::newRow("no m4a: video sizes are the formats' own")
        << json("{'duration':10,'formats':[{'format_id':'v','ext':'mp4','resolution':'640x360','filesize':1048576}]}")
        << QStringList{"v | mp4 | 640x360 | 360 | 1.00MB"} << QStringList{};
    // 1000 bytes print as 1000.00B because the unit changes at 1024, not at 1000.
    QTest::newRow("last m4a without size: nothing is added")
        << json("{'duration':10,'formats':[{'format_id':'140','ext':'m4a','resolution':'audio only','filesize':1000},"
                "{'format_id':'139','ext':'m4a','resolution':'audio only'},"
                "{'format_id':'v','ext':'mp4','resolution':'640x360','filesize':1048576}]}")
        << QStringList{"v | mp4 | 640x360 | 360 | 1.00MB"}
        << QStringList{"140 | m4a | audio only | 1000.00B", "139 | m4a | audio only | N/A"};
    // The estimate for v is 8 * 10 / 8 = 10.00KB. With the 1000 bytes of audio added it would read
    // 10.98KB.
    QTest::newRow("m4a size is not added to an estimate")
        << json("{'duration':10,'formats':[{'format_id':'140','ext':'m4a','resolution':'audio only','filesize':1000},"
                "{'format_id':'v','ext':'mp4','resolution':'640x360','tbr':8}]}")
        << QStringList{"v | mp4 | 640x360 | 360 | 10.00KB"} << QStringList{"140 | m4a | audio only | 1000.00B"};
    // The duration is cut to 213 before it is used: 2500 * 213 / 8 is 66562.5KB, or 65.00MB, while
    // 213.9 would give 65.28MB. For the audio row the same cut separates 3.39MB from 3.41MB.
    QTest::newRow("fractional duration estimates like its whole seconds")
        << json("{'duration':213.9,'formats':[{'format_id':'302','ext':'webm','resolution':'1280x720','tbr':2500},"
                "{'format_id':'251','ext':'webm','resolution':'audio only','tbr':130.5}]}")
        << QStringList{"302 | mp4 | 1280x720 | 720 | 65.00MB"} << QStringList{"251 | webm | audio only | 3.39MB"};
    QTest::newRow("neither filesize nor tbr: N/A in both tables and on -- rows")
        << json("{'duration':10,'formats':[{'format_id':'v','ext':'mp4','resolution':'640x360'},"
                "{'format_id':'u','ext':'mp4','resolution':'unknown'},"
                "{'format_id':'a','ext':'m4a','resolution':'audio only'}]}")
        << QStringList{"v | mp4 | 640x360 | 360 | N/A", "u | mp4 | unknown | -- | N/A"}
        << QStringList{"a | m4a | audio only | N/A"};
    // flv is the fallback type. f1 comes first in the JSON, yet 480 is listed above 240, so the
    // order follows height and not input.
    QTest::newRow("flv rows when there is no webm and no mp4")
        << json("{'duration':10,'formats':[{'format_id':'f1','ext':'flv','resolution':'320x240','filesize':1024},"
                "{'format_id':'f2','ext':'flv','resolution':'640x480','filesize':2048}]}")
        << QStringList{"f2 | mp4 | 640x480 | 480 | 2.00KB", "f1 | mp4 | 320x240 | 240 | 1.00KB"} << QStringList{};
    // The only mp4 here is an audio entry, and that already rules out the flv fallback, leaving
    // the video table empty.
    QTest::newRow("flv left out once any mp4 exists")
        << json("{'duration':10,'formats':[{'format_id':'f1','ext':'flv','resolution':'320x240','filesize':1024},"
                "{'format_id':'m','ext':'mp4','resolution':'audio only','filesize':2048}]}")
        << QStringList{} << QStringList{"m | mp4 | audio only | 2.00KB"};
    // An estimate needs both tbr and duration, so e and a show N/A, whereas s has a filesize and
    // keeps its 1.00KB.
    QTest::newRow("no duration: estimates are N/A, real sizes stay")
        << json("{'formats':[{'format_id':'e','ext':'mp4','resolution':'1280x720','tbr':2500},"
                "{'format_id':'s','ext':'mp4','resolution':'640x360','filesize':1024},"
                "{'format_id':'a','ext':'m4a','resolution':'audio only','tbr':128}]}")
        << QStringList{"e | mp4 | 1280x720 | 720 | N/A", "s | mp4 | 640x360 | 360 | 1.00KB"}
        << QStringList{"a | m4a | audio only | N/A"};
    QTest::newRow("height-only resolution gives its height")
        << json("{'duration':10,'formats':[{'format_id':'p','ext':'mp4','resolution':'720p','filesize':1},"
                "{'format_id':'v','ext':'mp4','resolution':'640x360','filesize':1}]}")
        << QStringList{"p | mp4 | 720p | 720 | 1.00B", "v | mp4 | 640x360 | 360 | 1.00B"} << QStringList{};
    // Each of these leaves no usable height: no digits, nothing or a non-digit after the x, a p
    // after a full size, an empty text, and a number too large for a 32-bit int. They must not
    // fall into the -- rows either, so only v remains.
    QTest::newRow("resolution without a height is neither a row nor --")
        << json("{'duration':10,'formats':[{'format_id':'p','ext':'mp4','resolution':'p','filesize':1},"
                "{'format_id':'q','ext':'mp4','resolution':'1280x?','filesize':1},"
                "{'format_id':'r','ext':'mp4','resolution':'1280x','filesize':1},"
                "{'format_id':'s','ext':'mp4','resolution':'1280x720p','filesize':1},"
                "{'format_id':'t','ext':'mp4','resolution':'','filesize':1},"
                "{'format_id':'o','ext':'mp4','resolution':'1x99999999999','filesize':1},"
                "{'format_id':'v','ext':'mp4','resolution':'640x360','filesize':1}]}")
        << QStringList{"v | mp4 | 640x360 | 360 | 1.00B"} << QStringList{};
    // Without an ext the video format matches no listed type and is dropped. The audio format
    // stays, and its empty ext cell leaves two spaces between the bars.
    QTest::newRow("format without ext: no video row, audio row with empty ext")
        << json("{'duration':10,'formats':[{'format_id':'n','resolution':'1280x720','filesize':1},"
                "{'format_id':'a','resolution':'audio only','filesize':1}]}")
        << QStringList{} << QStringList{"a |  | audio only | 1.00B"};
    QTest::newRow("no formats at all") << json("{'duration':10}") << QStringList{} << QStringList{};
    QTest::newRow("empty format list") << json("{'duration':10,'formats':[]}") << QStringList{} << QStringList{};
}

void TestFormatTables::tables()
{
    QFETCH(QByteArray, engineJson);
    QFETCH(QStringList, video);
    QFETCH(QStringList, audio);
    // Catches a fixture that could not be read, which would otherwise show up as a confusing
    // difference in rows.
    QVERIFY(!engineJson.isEmpty());
    const FormatTables t = tablesOf(engineJson);
    QCOMPARE(videoRows(t), video);
    QCOMPARE(audioRows(t), audio);
}

void TestFormatTables::mergeAudio_data()
{
    QTest::addColumn<QByteArray>("engineJson");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("audioFormat");
    // A QVariant, because the size is a number when known and the text UnKnown otherwise.
    QTest::addColumn<QVariant>("m4aSize");

    QTest::newRow("webm heights with m4a audio") << fixture("webm_heights_with_m4a.json")
                                      << QStringList{"webm", "mp4", "140", "m4a"} << "140" << QVariant(qlonglong(3456789));
    QTest::newRow("mp4 heights without sizes") << fixture("mp4_without_sizes.json") << QStringList{"mp4"} << ""
                                      << QVariant(QStringLiteral("UnKnown"));
    // The two results come from different formats: the id prefers 140 wherever it stands, while
    // the size is taken from the last m4a, here 139, which has none.
    QTest::newRow("several m4a, last without size: UnKnown, 140 wins")
        << json("{'formats':[{'format_id':'140','ext':'m4a','filesize':1000},{'format_id':'139','ext':'m4a'}]}")
        << QStringList{"140", "m4a"} << "140" << QVariant(QStringLiteral("UnKnown"));
    QTest::newRow("no 140: the last m4a's id and size")
        << json("{'formats':[{'format_id':'139','ext':'m4a','filesize':5},{'format_id':'599','ext':'m4a','filesize':7}]}")
        << QStringList{"m4a"} << "599" << QVariant(qlonglong(7));
    // The flag 140 needs both the id and the m4a ext. The first entry therefore counts only as
    // webm, and the id falls back to 139.
    QTest::newRow("id 140 with another ext does not count as 140")
        << json("{'formats':[{'format_id':'140','ext':'webm'},{'format_id':'139','ext':'m4a','filesize':5}]}")
        << QStringList{"webm", "m4a"} << "139" << QVariant(qlonglong(5));
    // The number 140 is turned into text while parsing, so it matches like the string. The size is
    // still 6, from the last m4a.
    QTest::newRow("numeric id 140 counts as 140")
        << json("{'formats':[{'format_id':140,'ext':'m4a','filesize':5},{'format_id':'139','ext':'m4a','filesize':6}]}")
        << QStringList{"140", "m4a"} << "140" << QVariant(qlonglong(6));
    QTest::newRow("no m4a") << json("{'formats':[{'format_id':'1','ext':'webm'}]}") << QStringList{"webm"} << ""
                            << QVariant(QStringLiteral("UnKnown"));
}

void TestFormatTables::mergeAudio()
{
    QFETCH(QByteArray, engineJson);
    QFETCH(QStringList, flags);
    QFETCH(QString, audioFormat);
    QFETCH(QVariant, m4aSize);
    const FormatTables t = tablesOf(engineJson);
    QCOMPARE(flagsOf(t), flags);
    QCOMPARE(t.audioFormat, audioFormat);
    QCOMPARE(t.m4aSize, m4aSize);
}

void TestFormatTables::heightsAndLastFormatPerHeight()
{
    const FormatTables t = tablesOf(fixture("webm_heights_with_m4a.json"));
    // ssList keeps one entry per format, so 720 appears twice, while formats2 below has one key
    // per height. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    QCOMPARE(t.ssList, (QVariantList{720, 720, 360, 144}));
    QCOMPARE(t.formats2.keys(), (QStringList{"144", "360", "720"}));
    QCOMPARE(t.formats2.value("720").format_id, QStringLiteral("302"));
    QCOMPARE(t.formats2.value("360").format_id, QStringLiteral("243"));
    QCOMPARE(t.formats2.value("144").format_id, QStringLiteral("278"));
}

void TestFormatTables::resolutionComesFromTheEngine()
{
    // The engine, not the record, names the resolution: here every format is 1280x720.
    int asked = 0;
    // The record has no resolution, so the 1280x720 in the row can only come from the callback.
    const MediaInfo info = mediaInfoFromJson(json("{'duration':10,'formats':[{'format_id':'v','ext':'mp4','filesize':1}]}"));
    const FormatTables t = buildFormatTables(info, [&asked](const MediaFormat &) {
        ++asked;
        return QStringLiteral("1280x720");
    });
    QCOMPARE(videoRows(t), QStringList{"v | mp4 | 1280x720 | 720 | 1.00B"});
    // One format means one call, although the answer fills both the resolution cell and the height
    // cell.
    QCOMPARE(asked, 1);
}

// Generates a main() without an application object. The .moc include after it is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestFormatTables)
#include "tst_formattables.moc"
