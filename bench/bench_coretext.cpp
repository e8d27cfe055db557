// How long the texts and tables shown per row and per dialog take to build.
#include "analysis/proxyport.h"
#include "formats/formattables.h"
#include "workers/sizetext.h"

#include <QtTest>

namespace {

// A connection-settings value of the usual shape: header, proxy list, bypass list.
QByteArray typicalSettingsValue()
{
    // The explicit length of 16 keeps the zero bytes. Built from the literal alone, the array
    // would stop at the first zero and hold one byte.
    QByteArray value("\x46\x00\x00\x00\x2a\x01\x00\x00\x03\x00\x00\x00\x0f\x00\x00\x00", 16);
    value += "127.0.0.1:10809";
    value += QByteArray("\x07\x00\x00\x00", 4);
    value += "<local>;localhost;127.*;10.*;172.16.*;192.168.*/";
    value += QByteArray(120, '\0');
    return value;
}

// A long video's format list: many heights in two containers plus audio.
MediaInfo manyFormats()
{
    MediaInfo info;
    info.duration = 5400.5;
    QList<MediaFormat> formats;
    const int heights[] = {144, 240, 360, 480, 720, 1080, 1440, 2160};
    for (int i = 0; i < 4; ++i) {
        formats.append({QString::number(139 + i), QStringLiteral("m4a"), 1000000.0 * (i + 1), 128.0, QStringLiteral("audio only")});
        // No size is given here, so the table builder gets formats of unknown size as well as
        // sized ones.
        formats.append({QString::number(249 + i), QStringLiteral("webm"), std::nullopt, 60.0 * (i + 1), QStringLiteral("audio only")});
    }
    for (int h : heights) {
        // Multiplying before dividing keeps the integer width close: 240 gives 3840 / 9 = 426,
        // where dividing first would give 416.
        const QString res = QStringLiteral("%1x%2").arg(h * 16 / 9).arg(h);
        formats.append({QString::number(h), QStringLiteral("mp4"), 5e6 * h / 144, 100.0 + h, res});
        formats.append({QString::number(h + 1), QStringLiteral("webm"), std::nullopt, 90.0 + h, res});
        formats.append({QString::number(h + 2), QStringLiteral("webm"), 4e6 * h / 144, 80.0 + h, res});
    }
    info.formats = formats;
    return info;
}

} // namespace

class BenchCoreText : public QObject {
    Q_OBJECT
private slots:
    void formatBytes()
    {
        double value = 0;
        QString text;
        // The value carries over from one pass to the next, so the passes format growing sizes
        // from 0 upwards instead of one fixed number.
        QBENCHMARK {
            text = format_bytes(value);
            value += 123457.0;
        }
        QVERIFY(!text.isEmpty());
    }
    void formatSpeed()
    {
        QString text;
        QBENCHMARK { text = format_speed(12345678.0); }
        // 12345678 / 1048576 is 11.77, so the unit is 1024 based; the leading space belongs to the
        // expected text.
        QCOMPARE(text, QStringLiteral(" 11.77MB/s"));
    }
    void proxyPortOfTypicalValue()
    {
        const QByteArray value = typicalSettingsValue();
        std::optional<QString> port;
        QBENCHMARK { port = proxyPortFromBytes(value); }
        QCOMPARE(port, std::optional<QString>(QStringLiteral("10809")));
    }
    void formatTablesOfLongList()
    {
        const MediaInfo info = manyFormats();
        FormatTables tables;
        QBENCHMARK { tables = buildFormatTables(info, [](const MediaFormat &f) { return f.resolution; }); }
        // 24 video formats go in, three for each of 8 heights, but 16 entries are expected, which
        // equals 8 heights times 2 containers.
        QCOMPARE(tables.text0List.size(), 16);
    }
};

QTEST_APPLESS_MAIN(BenchCoreText)
#include "bench_coretext.moc"
