/*
 * Checks how engine JSON is parsed into MediaInfo and its list of MediaFormat records, before any
 * table is built. One test reads a whole fixture file, and the others feed short inline documents
 * through data tables. Together they pin down the difference between a value that is absent and
 * one that is zero or empty, and what becomes of input of the wrong shape.
 */
#include "formats/mediainfo.h"

#include <QtTest>

namespace {

QByteArray json(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

} // namespace

class TestMediaInfo : public QObject {
    Q_OBJECT
private slots:
    void fixtureIsRead();
    void absentOrNullStaysAbsent_data();
    void absentOrNullStaysAbsent();
    void formatIdIsText_data();
    void formatIdIsText();
    void oddDocuments_data();
    void oddDocuments();
};

void TestMediaInfo::fixtureIsRead()
{
    QFile file(QStringLiteral(QUILLOW_TESTS_DIR "/formats/webm_heights_with_m4a.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const MediaInfo info = mediaInfoFromJson(file.readAll());
    // Comparing with a filled optional checks in one step that the value is present and that it is
    // right.
    QCOMPARE(info.title, std::optional<QString>(QStringLiteral("Harbour clip")));
    QCOMPARE(info.duration, std::optional<double>(213));
    QCOMPARE(info.thumbnail, std::optional<QString>(QStringLiteral("http://127.0.0.1:8000/wex1.jpg")));
    // QVERIFY leaves the test on failure, so the list is not dereferenced when absent. The size
    // check after it likewise protects first() and at(7).
    QVERIFY(info.formats);
    QCOMPARE(info.formats->size(), 8);
    const MediaFormat &first = info.formats->first();
    QCOMPARE(first.format_id, QStringLiteral("249"));
    QCOMPARE(first.ext, std::optional<QString>(QStringLiteral("webm")));
    QCOMPARE(first.filesize, std::optional<double>(1234567));
    // Optionals compare with their own ==, so this is an exact match and not the fuzzy one
    // QCOMPARE uses for plain doubles.
    QCOMPARE(first.tbr, std::optional<double>(50.3));
    QCOMPARE(first.resolution, QStringLiteral("audio only"));
    QCOMPARE(info.formats->at(7).format_id, QStringLiteral("243"));
}

void TestMediaInfo::absentOrNullStaysAbsent_data()
{
    QTest::addColumn<QByteArray>("engineJson");

    QTest::newRow("keys missing") << json("{'formats':[{}]}");
    QTest::newRow("keys null") << json("{'title':null,'duration':null,'thumbnail':null,'formats':"
                                       "[{'ext':null,'filesize':null,'tbr':null}]}");
    // Values are not converted between kinds: the text '213' is not read as a duration, nor true
    // as a tbr.
    QTest::newRow("keys of the wrong kind") << json("{'title':5,'duration':'213','thumbnail':[],'formats':"
                                                    "[{'ext':7,'filesize':'100','tbr':true}]}");
}

void TestMediaInfo::absentOrNullStaysAbsent()
{
    QFETCH(QByteArray, engineJson);
    const MediaInfo info = mediaInfoFromJson(engineJson);
    QVERIFY(!info.title);
    QVERIFY(!info.duration);
    QVERIFY(!info.thumbnail);
    QVERIFY(info.formats);
    // The entry itself survives even when it has no usable field.
    QCOMPARE(info.formats->size(), 1);
    const MediaFormat &f = info.formats->first();
    QVERIFY(!f.ext);
    QVERIFY(!f.filesize);
    QVERIFY(!f.tbr);
}

// Unlike the optional fields, format_id is plain text: numbers are written out without padding
// (140 gives "140") and a missing id becomes an empty string.
void TestMediaInfo::formatIdIsText_data()
{
    QTest::addColumn<QByteArray>("engineJson");
    QTest::addColumn<QString>("formatId");

    QTest::newRow("text id") << json("{'formats':[{'format_id':'hls-720p'}]}") << "hls-720p";
    QTest::newRow("whole number id") << json("{'formats':[{'format_id':140}]}") << "140";
    QTest::newRow("fractional number id") << json("{'formats':[{'format_id':1.5}]}") << "1.5";
    QTest::newRow("missing id") << json("{'formats':[{}]}") << "";
}

void TestMediaInfo::formatIdIsText()
{
    QFETCH(QByteArray, engineJson);
    QFETCH(QString, formatId);
    const MediaInfo info = mediaInfoFromJson(engineJson);
    QVERIFY(info.formats && info.formats->size() == 1);
    QCOMPARE(info.formats->first().format_id, formatId);
}

void TestMediaInfo::oddDocuments_data()
{
    QTest::addColumn<QByteArray>("engineJson");
    QTest::addColumn<int>("formatCount"); // -1: no format list

    // Text that does not parse gives a MediaInfo without a format list, the same result as a
    // document of the wrong kind.
    QTest::newRow("not JSON") << QByteArray("not json") << -1;
    QTest::newRow("array, not object") << json("[{'title':'x'}]") << -1;
    QTest::newRow("zero is a duration, not absent") << json("{'duration':0,'formats':[]}") << 0;
    QTest::newRow("formats not a list") << json("{'formats':{'a':1}}") << -1;
    // Three of the four entries are not objects and are dropped, which leaves a count of 1.
    QTest::newRow("non-object entries are skipped") << json("{'formats':[1,'x',null,{'format_id':'a'}]}") << 1;
}

void TestMediaInfo::oddDocuments()
{
    QFETCH(QByteArray, engineJson);
    QFETCH(int, formatCount);
    const MediaInfo info = mediaInfoFromJson(engineJson);
    // -1 expects no list and 0 expects a list that is present but empty, so the two cases stay
    // distinct.
    QCOMPARE(info.formats.has_value(), formatCount >= 0);
    if (info.formats)
        QCOMPARE(info.formats->size(), formatCount);
    // Looks for the word in the raw JSON, so any row that mentions duration must set it to 0.
    if (engineJson.contains("duration"))
        QCOMPARE(info.duration, std::optional<double>(0));
}

QTEST_APPLESS_MAIN(TestMediaInfo)
#include "tst_mediainfo.moc"
