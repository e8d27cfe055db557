/*
 * Table-driven checks of how release data is read and when a check is due. Small builders glue
 * JSON or sums text together byte by byte, so a row can hold malformed input as easily as good
 * input. Each test slot passes one row to the parser or function under test and compares the
 * result, with an empty string standing for no digest, no matching sum or no cap. A bad tag or
 * broken JSON rejects the whole record, whereas a bad digest or size only blanks that one value.
 * Times are measured from a fixed moment, so the results do not depend on the clock of the
 * machine.
 */
#include "engine/update/checksumlist.h"
#include "engine/update/releaserecord.h"
#include "engine/update/updateschedule.h"
#include "engine/update/updatelocks.h"

#include <QtTest>

// What the update reads from the release host: the record, the sums file
// and the _update_spec lines, and when it asks at all.
class TestReleaseData : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs a slot with its rows by name: record_data() runs once, then record() runs for
    // each row it added. A renamed slot needs its _data partner renamed too.
    void record_data();
    void record();
    void versionOrder_data();
    void versionOrder();
    void sums_data();
    void sums();
    void cap_data();
    void cap();
    void schedule_data();
    void schedule();
};

namespace {
// The length is that of a SHA-256 in hex, 64 digits. Letters are used rather than decimal digits
// so that toUpper() changes the text and the lower-case rows prove something.
const QByteArray kHash(64, 'a');
const QByteArray kOther(64, 'b');

// The Z makes this a UTC time, so adding seconds or days crosses no daylight saving change.
QDateTime now()
{
    return QDateTime::fromString(QStringLiteral("2026-12-16T09:00:00Z"), Qt::ISODate);
}

// The tag goes in as raw JSON, quotes included, so a row can put an escape sequence inside the
// string. The assets are the bare list items, already joined by commas.
QByteArray recordWith(const QByteArray &tag, const QByteArray &assets)
{
    return "{\"tag_name\": " + tag + ", \"prerelease\": false, \"assets\": [" + assets + "]}";
}

// Digest and size are raw JSON as well, which allows null or a quoted word where a number belongs.
// The URL names the 2026.12.06 release whatever tag the record carries.
QByteArray assetJson(const QByteArray &name, const QByteArray &digest, const QByteArray &size = "3100000")
{
    return "{\"name\": \"" + name + "\", \"browser_download_url\": \"https://github.com/yt-dlp/yt-dlp/releases/download/2026.12.06/"
        + name + "\", \"size\": " + size + ", \"digest\": " + digest + ", \"content_type\": \"application/octet-stream\"}";
}
} // namespace

void TestReleaseData::record_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("sha256"); // of the yt-dlp asset
    QTest::addColumn<qint64>("size");

    const QByteArray good = assetJson("yt-dlp", "\"sha256:" + kHash + "\"");
    QTest::newRow("a release with its digest")
        << recordWith("\"2026.12.06\"", good + "," + assetJson("SHA2-256SUMS", "null")) << true << "2026.12.06" << kHash
        << qint64(3100000);
    QTest::newRow("a digest in capitals is read in lower case")
        << recordWith("\"2026.12.06\"", assetJson("yt-dlp", "\"sha256:" + kHash.toUpper() + "\"")) << true
        << "2026.12.06" << kHash << qint64(3100000);
    QTest::newRow("an older record without digests")
        << recordWith("\"2025.04.30\"", assetJson("yt-dlp", "null")) << true << "2025.04.30" << QByteArray()
        << qint64(3100000);
    // The digits have the right length here, so only the prefix before the colon can tell that the
    // digest must not be used.
    QTest::newRow("a digest of another algorithm is no SHA-256")
        << recordWith("\"2026.12.06\"", assetJson("yt-dlp", "\"sha512:" + kHash + "\"")) << true << "2026.12.06"
        << QByteArray() << qint64(3100000);
    QTest::newRow("a short digest is no SHA-256")
        << recordWith("\"2026.12.06\"", assetJson("yt-dlp", "\"sha256:abc\"")) << true << "2026.12.06" << QByteArray()
        << qint64(3100000);
    QTest::newRow("a size that is no number is unknown")
        << recordWith("\"2026.12.06\"", assetJson("yt-dlp", "null", "\"big\"")) << true << "2026.12.06"
        << QByteArray() << qint64(-1);
    // The asset in this row and the next two is a good one, so the tag alone must cause the
    // rejection. The columns after the false are not compared.
    QTest::newRow("a tag that is no version") << recordWith("\"nightly\"", good) << false << QString() << QByteArray()
                                              << qint64(0);
    QTest::newRow("a tag that could name a path") << recordWith("\"../2026.12.06\"", good) << false << QString()
                                                  << QByteArray() << qint64(0);
    // The JSON escape becomes a real line feed after parsing. A pattern that ends in $ would
    // accept it, because $ also matches just before a final line feed.
    QTest::newRow("a tag ending in a line end") << recordWith("\"2026.12.06\\n\"", good) << false << QString()
                                                << QByteArray() << qint64(0);
    QTest::newRow("no tag") << QByteArray("{\"assets\": []}") << false << QString() << QByteArray() << qint64(0);
    QTest::newRow("an HTML page") << QByteArray("<!DOCTYPE html><html><body>Rate limited</body></html>") << false
                                  << QString() << QByteArray() << qint64(0);
    // The first 60 bytes end right after the opening brace of the first asset. The tag is complete
    // by then, so a reader that searched for it without parsing the whole JSON would wrongly
    // succeed.
    QTest::newRow("a cut record") << recordWith("\"2026.12.06\"", good).left(60) << false << QString() << QByteArray()
                                  << qint64(0);
}

void TestReleaseData::record()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, parsed);
    QFETCH(QString, version);
    QFETCH(QByteArray, sha256);
    QFETCH(qint64, size);
    QString error;
    const std::optional<ReleaseRecord> record = ReleaseRecord::fromJson(body, &error);
    QCOMPARE(bool(record), parsed);
    // A rejected record must also say why. There are no fields to look at then, so the remaining
    // columns are skipped.
    if (!record) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(record->version(), version);
    const std::optional<ReleaseAsset> engine = record->asset(QStringLiteral("yt-dlp"));
    QVERIFY(engine);
    QCOMPARE(engine->sha256, sha256);
    QCOMPARE(engine->size, size);
    // One constant fits all rows, even the one tagged 2025.04.30, because the address comes from
    // the asset and is not built from the tag.
    QCOMPARE(engine->url.toString(), QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases/download/2026.12.06/yt-dlp"));
    QVERIFY(!record->asset(QStringLiteral("yt-dlp.exe")));
}

void TestReleaseData::versionOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("later year") << "2026.01.05" << "2025.12.31" << 1;
    // Compared as text, "12" sorts before "9"; the parts have to be compared as numbers.
    QTest::newRow("month 12 after month 9, not before") << "2026.12.06" << "2026.9.30" << 1;
    QTest::newRow("leading zeros do not count") << "2026.01.05" << "2026.1.5" << 0;
    QTest::newRow("a nightly build after its day") << "2026.12.06.123456" << "2026.12.06" << 1;
    QTest::newRow("the same") << "2025.04.30" << "2025.04.30" << 0;
    QTest::newRow("older") << "2025.04.30" << "2026.12.06" << -1;
}

void TestReleaseData::versionOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // The result must be exactly -1, 0 or 1, not just have the right sign. The swapped call checks
    // that the order is symmetric.
    QCOMPARE(compareVersions(a, b), order);
    QCOMPARE(compareVersions(b, a), -order);
}

void TestReleaseData::sums_data()
{
    QTest::addColumn<QByteArray>("sums");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sha256");
    // The wanted line stands between two whose names begin with the same letters and carry the
    // other hash, so a prefix match in either direction of the search returns kOther and fails.
    const QByteArray release = kOther + "  yt-dlp.exe\n" + kHash + "  yt-dlp\n" + kOther + "  yt-dlp.tar.gz\n";
    QTest::newRow("the line of the name, not of a longer one") << release << "yt-dlp" << kHash;
    QTest::newRow("another name") << release << "yt-dlp.exe" << kOther;
    QTest::newRow("binary mode mark") << QByteArray(kHash + " *yt-dlp\n") << "yt-dlp" << kHash;
    // With the carriage return left on, the name would read "yt-dlp\r" and match no request.
    QTest::newRow("Windows line ends") << QByteArray(kHash + "  yt-dlp\r\n") << "yt-dlp" << kHash;
    QTest::newRow("capitals read in lower case") << QByteArray(kHash.toUpper() + "  yt-dlp") << "yt-dlp" << kHash;
    QTest::newRow("no line for the name") << QByteArray(kHash + "  yt-dlp_linux\n") << "yt-dlp" << QByteArray();
    // Neither line wins: with two different hashes for one name the answer is empty, not the first
    // or the last.
    QTest::newRow("two lines that disagree") << QByteArray(kHash + "  yt-dlp\n" + kOther + "  yt-dlp\n") << "yt-dlp"
                                             << QByteArray();
    QTest::newRow("a short hash") << QByteArray("abc  yt-dlp\n") << "yt-dlp" << QByteArray();
    QTest::newRow("an HTML page") << QByteArray("<html><body>yt-dlp</body></html>") << "yt-dlp" << QByteArray();
}

void TestReleaseData::sums()
{
    QFETCH(QByteArray, sums);
    QFETCH(QString, name);
    QFETCH(QByteArray, sha256);
    QCOMPARE(sha256ForName(sums, name), sha256);
}

void TestReleaseData::cap_data()
{
    QTest::addColumn<QByteArray>("locks");
    QTest::addColumn<QString>("python");
    QTest::addColumn<QString>("cap"); // empty: not held back

    // The kind of file the release host publishes.
    const QByteArray published = "# This file is used for regulating self-update\n"
                                 "lock 2022.08.18.36 .+ Python 3\\.6\n"
                                 "lock 2024.10.22 (?!\\w+_exe).+ Python 3\\.8\n"
                                 "lockV2 yt-dlp/yt-dlp 2022.08.18.36 .+ Python 3\\.6\n"
                                 "lockV2 yt-dlp/yt-dlp 2023.11.16 (?!win_x86_exe).+ Python 3\\.7\n"
                                 "lockV2 yt-dlp/yt-dlp 2024.10.22 (?!\\w+_exe).+ Python 3\\.8\n"
                                 "lockV2 yt-dlp/yt-dlp 2025.08.11 zip Python 3\\.9\n"
                                 "lockV2 yt-dlp/yt-dlp-nightly-builds 2025.08.11.233255 zip Python 3\\.9\n";
    QTest::newRow("a current Python is not held back") << published << "3.11.2" << QString();
    QTest::newRow("Python 3.9 is held at its line") << published << "3.9.18" << "2025.08.11";
    // For Python 3.8.10 the lookahead sees "zip", which no "_exe" follows, so the rest of the
    // pattern may match and the cap is 2024.10.22.
    QTest::newRow("a lookahead line holds Python 3.8") << published << "3.8.10" << "2024.10.22";
    // "Python 3.11" does occur in the identifier, but after "zip ", so a search that is not tied
    // to the start would hold this version back.
    QTest::newRow("the pattern matches from the start only")
        << QByteArray("lockV2 yt-dlp/yt-dlp 2025.01.01 Python 3\\.11\n") << "3.11.2" << QString();
    QTest::newRow("but need not reach the end")
        << QByteArray("lockV2 yt-dlp/yt-dlp 2025.01.01 zip Python 3\\.1\n") << "3.11.2" << "2025.01.01";
    QTest::newRow("another repository's line is ignored")
        << QByteArray("lockV2 yt-dlp/yt-dlp-nightly-builds 2025.01.01 zip .+\n") << "3.11.2" << QString();
    QTest::newRow("a comment is ignored") << QByteArray("# lockV2 yt-dlp/yt-dlp 2025.01.01 zip .+\n") << "3.11.2"
                                          << QString();
    QTest::newRow("old-style lines are ignored") << QByteArray("lock 2025.01.01 zip .+\n") << "3.11.2" << QString();
    // The lower version stands second, so taking the first match would give 2026.01.01.
    QTest::newRow("the lowest of two matching lines holds")
        << QByteArray("lockV2 yt-dlp/yt-dlp 2026.01.01 zip .+\nlockV2 yt-dlp/yt-dlp 2025.06.01 .+ Python 3\\.11\n")
        << "3.11.2" << "2025.06.01";
    QTest::newRow("a broken pattern matches nothing") << QByteArray("lockV2 yt-dlp/yt-dlp 2025.01.01 zip (\n")
                                                      << "3.11.2" << QString();
    QTest::newRow("a line without a pattern is ignored") << QByteArray("lockV2 yt-dlp/yt-dlp 2025.01.01\n")
                                                         << "3.11.2" << QString();
    // The pattern ends in $, so a carriage return left on the line would become part of it and
    // stop the match.
    QTest::newRow("Windows line ends") << QByteArray("lockV2 yt-dlp/yt-dlp 2025.01.01 zip Python 3\\.11\\.2$\r\n")
                                       << "3.11.2" << "2025.01.01";
}

void TestReleaseData::cap()
{
    QFETCH(QByteArray, locks);
    QFETCH(QString, python);
    QFETCH(QString, cap);
    const std::optional<QString> found = updateCap(locks, QStringLiteral("yt-dlp/yt-dlp"), updateIdentifier(python));
    // No cap and an empty string compare equal here, which is how the rows write "not held back".
    QCOMPARE(found.value_or(QString()), cap);
}

void TestReleaseData::schedule_data()
{
    QTest::addColumn<QDateTime>("last");
    QTest::addColumn<bool>("due");
    QTest::newRow("never checked") << QDateTime() << true;
    QTest::newRow("an hour ago") << now().addSecs(-3600) << false;
    // One minute short of the limit, 86340 of 86400 seconds, is not due; the next row shows that
    // exactly 86400 is.
    QTest::newRow("just under a day ago") << now().addSecs(-24 * 3600 + 60) << false;
    QTest::newRow("a day ago") << now().addSecs(-24 * 3600) << true;
    // The time since the last check is negative here. Waiting for it to reach a day would put off
    // the next check by four days, so a future time counts as due.
    QTest::newRow("in the future: the clock was set back") << now().addDays(3) << true;
}

void TestReleaseData::schedule()
{
    QFETCH(QDateTime, last);
    QFETCH(bool, due);
    QCOMPARE(updateCheckDue(last, now()), due);
}

// The parsers need no window system, so a main without GUI support is enough. The moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestReleaseData)
#include "tst_releasedata.moc"
