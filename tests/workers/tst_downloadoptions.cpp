/*
 * Checks which settings buildDownloadSettings makes from a user's choice, with tables of rows.
 * selection covers the format, the container and the proxy; fileOptions covers the thumbnail and
 * subtitle flags and the total number of settings. Both feed it the same list from choice(), in
 * which just the merge flag and the mode vary, so a changed result comes from the row's own
 * values.
 */
#include "workers/downloadoptions.h"
#include <QtTest>

namespace {
// The function gets this as a plain list, so the order matters. "137" at index 1 and "140" at
// index 8 are the two ids that appear as "137+140" in the merged rows; merge is at index 7 and
// mode at index 9.
QVariantList choice(const QVariant &merge, const QString &mode)
{
    return {QStringLiteral("D:/Videos"), QStringLiteral("137"), QStringLiteral("http://127.0.0.1/v"), 212,
            QStringLiteral("1.50MB"), QStringLiteral("UnKnown"), 1, merge, QStringLiteral("140"), mode,
            QStringLiteral("m4a"), QStringLiteral("0"), QStringLiteral("0")};
}
// The %(title)s and %(ext)s fields are for yt-dlp to fill in, so the template has to come out as
// outtmpl unchanged.
const QString kTemplate = QStringLiteral("D:/Videos/2024-03-05-14-07-09_%(title)s.%(ext)s");
} // namespace

class TestDownloadOptions : public QObject {
    Q_OBJECT
private slots:
    void selection_data()
    {
        QTest::addColumn<QVariant>("merge");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("hasPort");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("container");

        // The first eight rows are all combinations of merge flag, mode and proxy; the ninth is
        // about the flag's type.
        QTest::newRow("single video, proxy") << QVariant(false) << "0" << true << "137" << true;
        QTest::newRow("single video, no proxy") << QVariant(false) << "0" << false << "137" << true;
        QTest::newRow("audio, proxy") << QVariant(false) << "1" << true << "137" << false;
        QTest::newRow("audio, no proxy") << QVariant(false) << "1" << false << "137" << false;
        QTest::newRow("merged video, proxy") << QVariant(true) << "0" << true << "137+140" << true;
        QTest::newRow("merged video, no proxy") << QVariant(true) << "0" << false << "137+140" << true;
        // Mode "1" wins over the merge flag: the format stays "137" instead of "137+140", and no
        // container is set.
        QTest::newRow("merge flag in audio mode, proxy") << QVariant(true) << "1" << true << "137" << false;
        QTest::newRow("merge flag in audio mode, no proxy") << QVariant(true) << "1" << false << "137" << false;
        // A QVariant holding the text "true" converts to true with toBool(). This row demands that
        // only a real bool counts, so the format stays "137".
        QTest::newRow("merge flag text true is not true") << QVariant(QStringLiteral("true")) << "0" << false << "137"
                                                          << true;
    }
    void selection()
    {
        QFETCH(QVariant, merge);
        QFETCH(QString, mode);
        QFETCH(bool, hasPort);
        QFETCH(QString, format);
        QFETCH(bool, container);

        // Without a port the proxy key has to be absent, not empty; with "1080" it becomes a
        // SOCKS5 address on the local machine.
        const std::optional<QString> port = hasPort ? std::optional<QString>(QStringLiteral("1080")) : std::nullopt;
        const QVariantMap s = buildDownloadSettings(choice(merge, mode), kTemplate, mode, port, false, false);

        QCOMPARE(s.value("format").toString(), format);
        // Checked with contains(), because value() gives an empty string for a missing key and for
        // an empty one alike.
        QCOMPARE(s.contains("merge_output_format"), container);
        if (container)
            QCOMPARE(s.value("merge_output_format").toString(), QStringLiteral("mp4"));
        QCOMPARE(s.contains("proxy"), hasPort);
        if (hasPort)
            QCOMPARE(s.value("proxy").toString(), QStringLiteral("socks5://127.0.0.1:1080"));
        QCOMPARE(s.value("outtmpl").toString(), kTemplate);
        QCOMPARE(s.value("noplaylist"), QVariant(true));
    }

    void fileOptions_data()
    {
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<bool>("subtitles");
        QTest::newRow("neither") << false << false;
        QTest::newRow("thumbnail only") << true << false;
        QTest::newRow("subtitles only") << false << true;
        QTest::newRow("both") << true << true;
    }
    void fileOptions()
    {
        QFETCH(bool, thumbnail);
        QFETCH(bool, subtitles);
        // A merged video without a port: the container is present and the proxy is not, so the
        // number of settings is the same in each row.
        const QVariantMap s =
            buildDownloadSettings(choice(true, "0"), kTemplate, "0", std::nullopt, thumbnail, subtitles);
        // The flags are expected as false too, not left out; the size check below counts them in
        // each row.
        QCOMPARE(s.value("writethumbnail"), QVariant(thumbnail));
        QCOMPARE(s.value("writesubtitles"), QVariant(subtitles));
        QCOMPARE(s.value("allsubtitles"), QVariant(subtitles));
        // Also catches a setting that was added without a check of its own here.
        QCOMPARE(s.size(), 7); // outtmpl, format, noplaylist, three file flags, container
    }
};

// Runs without an application object, which these tests do not need. The .moc include that follows
// is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestDownloadOptions)
#include "tst_downloadoptions.moc"
