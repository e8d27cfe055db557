/*
 * Checks how makeProgressReport turns one ProgressRecord and a HookContext into an optional
 * sequence of report values. The tests fill a record, pass it with a context from the helper
 * below, and read the result by position: title at 1, speed at 4, percent at 5, status at 6,
 * extension at 7. The percent also comes back through an optional out-pointer as an unscaled whole
 * number. The context carries the previous percent in, together with the file it belonged to, for
 * records that give no usable ratio. For some records the expected result is no report at all.
 */
#include "workers/progresshook.h"
#include <QtTest>

// addColumn and QFETCH pass values through Qt's meta-type system, so the optional types used as
// columns are declared to it.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The mode goes into both ctx.mode and the values list, so the two cannot disagree. lastPercent
// and lastFile keep their defaults here; percent() sets them itself.
HookContext context(const QString &mode)
{
    HookContext ctx;
    ctx.row = 3;
    // Order matters, since the entries have no names: the address at index 2 is what title()
    // expects as a fallback, and the size text at index 4 is expected as report entry 2.
    ctx.values = {QStringLiteral("D:/Videos"), QStringLiteral("137"), QStringLiteral("http://127.0.0.1/v"), 212,
                  QStringLiteral("1.50MB"), QStringLiteral("UnKnown"), 3, true, QStringLiteral("140"), mode,
                  QStringLiteral("webm"), QStringLiteral("0"), QStringLiteral("0")};
    ctx.mode = mode;
    ctx.audioext = QStringLiteral("webm");
    ctx.duration = 212;
    return ctx;
}
using Opt = std::optional<double>;
// A test row is streamed by static type and must match its column, so the absent case has to be an
// Opt rather than a bare std::nullopt.
const Opt none = std::nullopt;
} // namespace

class TestProgressHook : public QObject {
    Q_OBJECT
private slots:
    // In these rows, shown is report entry 5 and kept is the number written to percentOut. For an
    // m4a in mode 0, shown is a tenth of kept and a double; otherwise both are the same whole
    // number. lastPercent is on the scale of kept.
    void percent_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Opt>("downloaded");
        QTest::addColumn<Opt>("total");
        QTest::addColumn<Opt>("estimate");
        QTest::addColumn<int>("lastPercent");
        QTest::addColumn<bool>("sameFile"); // the previous report was for this file
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<int>("kept");

        // 57 of 100 would give 56: 0.57 * 100 lies just below 57.
        const QString mp4 = QStringLiteral("/v/2021-05-01-10-20-30_Clip.mp4");
        const QString m4a = QStringLiteral("/v/2021-05-01-10-20-30_Clip.f140.m4a");
        // A real total equal to the byte count means 100. The same equality with only an estimate
        // says nothing about progress, as the estimate rows below show.
        QTest::newRow("all of the total gives 100") << "0" << mp4 << Opt(100) << Opt(100) << none << 0 << true << QVariant(100) << 100;
        // The ratio is multiplied and then cut, not rounded: 0.29 * 100 is just under 29 in a
        // double, so the result is 28.
        QTest::newRow("29 of 100 gives 28") << "0" << mp4 << Opt(29) << Opt(100) << none << 0 << true << QVariant(28) << 28;
        QTest::newRow("1 of 3 gives 33") << "0" << mp4 << Opt(1) << Opt(3) << none << 0 << true << QVariant(33) << 33;
        QTest::newRow("estimate only") << "0" << mp4 << Opt(50) << none << Opt(200) << 0 << true << QVariant(25) << 25;
        QTest::newRow("total wins over estimate") << "0" << mp4 << Opt(50) << Opt(100) << Opt(200) << 0 << true << QVariant(50) << 50;
        // Engines raise an outgrown estimate to the bytes so far, or leave it behind them.
        QTest::newRow("outgrown estimate keeps the last percent") << "0" << mp4 << Opt(300) << none << Opt(200) << 42 << true << QVariant(42) << 42;
        // 200 of an estimated 200 would compute as 100 while the download may still be running, so
        // the previous 42 stays.
        QTest::newRow("estimate the bytes have reached keeps the last percent") << "0" << mp4 << Opt(200) << none << Opt(200) << 42 << true << QVariant(42) << 42;
        // The last percent, 100, belongs to the video file. Keeping it would start the audio part
        // as if it were complete, so a change of file resets it to 0.
        QTest::newRow("first m4a record whose estimate is its own bytes starts at 0") << "0" << m4a << Opt(765) << none << Opt(765) << 100 << false << QVariant(0.0) << 0;
        // 571 / 1000 gives 57.1, cut to 57. The report shows 57 / 10 = 5.7, while percentOut keeps
        // 57.
        QTest::newRow("m4a in video mode 57 gives 5.7") << "0" << m4a << Opt(571) << Opt(1000) << none << 0 << true << QVariant(5.7) << 57;
        QTest::newRow("m4a in video mode 100 gives 10.0") << "0" << m4a << Opt(100) << Opt(100) << none << 0 << true << QVariant(10.0) << 100;
        QTest::newRow("m4a in audio mode 57 stays 57") << "1" << m4a << Opt(571) << Opt(1000) << none << 0 << true << QVariant(57) << 57;
        QTest::newRow("no total keeps the last percent") << "0" << mp4 << Opt(10) << none << none << 42 << true << QVariant(42) << 42;
        QTest::newRow("zero total keeps the last percent") << "0" << mp4 << Opt(10) << Opt(0) << none << 42 << true << QVariant(42) << 42;
        // A zero total counts as absent, so the estimate is used: 10 of 20 is 50.
        QTest::newRow("zero total falls back to the estimate") << "0" << mp4 << Opt(10) << Opt(0) << Opt(20) << 0 << true << QVariant(50) << 50;
        QTest::newRow("no total in the m4a part starts at 0, not at the video's 100") << "0" << m4a << Opt(10) << none << none << 100 << false << QVariant(0.0) << 0;
        // The kept 30 is scaled again for display, giving 3.0; storing the displayed value instead
        // would shrink it by ten on each such record.
        QTest::newRow("no total later in the m4a part keeps its percent") << "0" << m4a << Opt(10) << none << none << 30 << true << QVariant(3.0) << 30;
        QTest::newRow("no total in a new file starts it at 0") << "0" << mp4 << Opt(10) << none << none << 42 << false << QVariant(0) << 0;
        QTest::newRow("zero estimate in a new file starts it at 0") << "0" << m4a << Opt(0) << none << Opt(0) << 100 << false << QVariant(0.0) << 0;
    }
    void percent()
    {
        QFETCH(QString, mode);
        QFETCH(QString, file);
        QFETCH(Opt, downloaded);
        QFETCH(Opt, total);
        QFETCH(Opt, estimate);
        QFETCH(int, lastPercent);
        QFETCH(bool, sameFile);
        QFETCH(QVariant, shown);
        QFETCH(int, kept);

        HookContext ctx = context(mode);
        ctx.lastPercent = lastPercent;
        // The other name differs from every file in the rows, so sameFile false always means that
        // a new file has begun.
        ctx.lastFile = sameFile ? file : QStringLiteral("/v/2021-05-01-10-20-30_Clip.f137.mp4");
        ProgressRecord record;
        record.downloaded_bytes = downloaded;
        record.total_bytes = total;
        record.total_bytes_estimate = estimate;
        record.filename = file;
        QVariant percentOut;
        const auto report = makeProgressReport(record, ctx, &percentOut);
        // QVERIFY returns from the test on failure, so the dereferences below never touch an empty
        // optional.
        QVERIFY(report);
        QCOMPARE(report->value(5).userType(), shown.userType());
        QCOMPARE(report->value(5).toDouble(), shown.toDouble());
        QCOMPARE(percentOut.toInt(), kept);
    }

    // A retry after a failed merge finds both streams on disk; the engine
    // reports each as finished, with its size and no byte count.
    void finishedRecordCountsAsComplete_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Opt>("downloaded");
        QTest::addColumn<Opt>("total");
        QTest::addColumn<Opt>("estimate");
        QTest::addColumn<QVariant>("shown");
        const QString mp4 = QStringLiteral("/v/2021-05-01-10-20-30_Clip.f137.mp4");
        const QString m4a = QStringLiteral("/v/2021-05-01-10-20-30_Clip.f140.m4a");
        QTest::newRow("video on disk gives 100") << mp4 << none << Opt(5000) << none << QVariant(100);
        QTest::newRow("m4a on disk gives 10.0") << m4a << none << Opt(5000) << none << QVariant(10.0);
        QTest::newRow("estimate only gives 100") << mp4 << none << none << Opt(5000) << QVariant(100);
        QTest::newRow("an empty file on disk gives 100") << mp4 << none << Opt(0) << none << QVariant(100);
        // By ratio this would be 4000 / 5000 = 80; the finished status overrides the arithmetic.
        QTest::newRow("finished below its estimate gives 100") << mp4 << Opt(4000) << none << Opt(5000) << QVariant(100);
    }
    // No previous percent or file is set, so the 100 must come from the status and sizes alone.
    // percentOut is 100 in each row, even where the m4a shows 10.0.
    void finishedRecordCountsAsComplete()
    {
        QFETCH(QString, file);
        QFETCH(Opt, downloaded);
        QFETCH(Opt, total);
        QFETCH(Opt, estimate);
        QFETCH(QVariant, shown);
        ProgressRecord record;
        record.status = QStringLiteral("finished");
        record.filename = file;
        record.downloaded_bytes = downloaded;
        record.total_bytes = total;
        record.total_bytes_estimate = estimate;
        QVariant percentOut;
        const auto report = makeProgressReport(record, context("0"), &percentOut);
        QVERIFY(report);
        QCOMPARE(report->value(5).userType(), shown.userType());
        QCOMPARE(report->value(5).toDouble(), shown.toDouble());
        QCOMPARE(percentOut.toInt(), 100);
        QCOMPARE(report->value(6).toString(), QStringLiteral("finished"));
    }

    // The finished status alone is not enough: with no size, no estimate and no byte count there
    // is nothing to report.
    void finishedWithoutTotalOrByteCountNoReport()
    {
        ProgressRecord record;
        record.status = QStringLiteral("finished");
        record.filename = QStringLiteral("/v/s_T.mp4");
        QVERIFY(!makeProgressReport(record, context("0")));
    }

    // The title is the part of the file name between its first "_" and the next "_" or ".",
    // whichever comes first. Without a "_" or without a name, the address from the context takes
    // its place.
    void title_data()
    {
        QTest::addColumn<std::optional<QString>>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("second _ ends the title")
            << std::optional<QString>("D:/Videos/2021-05-01-10-20-30_My video_part 1.mp4") << "My video";
        // The cut falls before the first ".", so the dot is not part of the title.
        QTest::newRow("first . ends the title") << std::optional<QString>("2021-05-01-10-20-30_Mr. Bean.m4a") << "Mr";
        // The folder itself contains a "_", so the path must be cut at the last backslash before
        // the title is looked for.
        QTest::newRow("backslash path") << std::optional<QString>("D:\\V_x\\2021-05-01-10-20-30_Clip.f137.mp4") << "Clip";
        QTest::newRow("suffixed stamp") << std::optional<QString>("/v/2021-05-01-10-20-30-2_Clip.mp4") << "Clip";
        QTest::newRow("no _ gives the address") << std::optional<QString>("/v/clip.mp4") << "http://127.0.0.1/v";
        QTest::newRow("no file name gives the address") << std::optional<QString>() << "http://127.0.0.1/v";
    }
    void title()
    {
        QFETCH(std::optional<QString>, file);
        QFETCH(QString, title);
        ProgressRecord record;
        record.downloaded_bytes = 1;
        record.total_bytes = 2;
        record.filename = file;
        // The result is dereferenced unchecked, which relies on the record having a byte count and
        // a total; without them no report may come back.
        QCOMPARE(makeProgressReport(record, context("0"))->value(1).toString(), title);
    }

    void reportFields_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("extension");
        QTest::newRow("video mode while the m4a part is written") << "0" << "/v/s_T.f140.m4a" << "mp4";
        // In mode 0 the extension is mp4 whatever suffix the part being written has.
        QTest::newRow("video mode while a webm video is written") << "0" << "/v/s_T.f248.webm" << "mp4";
        QTest::newRow("audio mode gives the audio extension") << "1" << "/v/s_T.webm" << "webm";
    }
    void reportFields()
    {
        QFETCH(QString, mode);
        QFETCH(QString, file);
        QFETCH(QString, extension);
        ProgressRecord record;
        record.downloaded_bytes = 5;
        record.total_bytes = 10;
        record.speed = 1536;
        record.filename = file;
        record.status = QStringLiteral("downloading");
        const auto report = makeProgressReport(record, context(mode));
        QVERIFY(report);
        // The size is pinned because readers pick entries by index, so an added or removed entry
        // would shift their meaning.
        QCOMPARE(report->size(), 9);
        QCOMPARE(report->value(0).toInt(), 3);
        QCOMPARE(report->value(2).toString(), QStringLiteral("1.50MB"));
        QCOMPARE(report->value(3).toString(), QString());
        // 1536 / 1024 = 1.50, padded on the left to ten characters.
        QCOMPARE(report->value(4).toString(), QStringLiteral("  1.50KB/s"));
        QCOMPARE(report->value(6).toString(), QStringLiteral("downloading"));
        QCOMPARE(report->value(7).toString(), extension);
        QCOMPARE(report->value(8).toInt(), 212);
    }

    void absentSpeedGivesDashes()
    {
        ProgressRecord record;
        record.downloaded_bytes = 1;
        record.total_bytes = 2;
        QCOMPARE(makeProgressReport(record, context("0"))->value(4).toString(), QStringLiteral("    ---b/s"));
    }

    // The byte counts alone would make a complete 100 percent report; media being false must
    // suppress it.
    void subtitleFileIsNotReported()
    {
        ProgressRecord record;
        record.downloaded_bytes = 117;
        record.total_bytes = 117;
        record.filename = QStringLiteral("/v/2021-05-01-10-20-30_T.en.vtt");
        record.media = false;
        QVERIFY(!makeProgressReport(record, context("0")));
    }

    // Here a total exists but no byte count, and the status is not finished, so no progress can be
    // computed.
    void noByteCountNoReport()
    {
        ProgressRecord record;
        record.total_bytes = 100;
        record.filename = QStringLiteral("/v/s_T.mp4");
        // A marker value: when no report is made the out-parameter must be left alone, so a
        // caller's stored percent survives the record.
        QVariant percentOut = 7;
        QVERIFY(!makeProgressReport(record, context("0"), &percentOut));
        QCOMPARE(percentOut.toInt(), 7);
    }
};

QTEST_APPLESS_MAIN(TestProgressHook)
#include "tst_progresshook.moc"
