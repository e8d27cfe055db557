// The check around the engine's ffmpeg steps, against real remuxes of HLS
// transfers from our test site: a correct remux passes whatever the bit
// rate, and one that lost a stream or was cut short fails the attempt.
#include "engine/mediaengine.h"
#include "support/mediaprobe.h"
#include "support/testsite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {
// The format's duration as ffprobe reads it; negative when it cannot.
double durationOf(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("format=duration"), QStringLiteral("-of"),
                                           QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(20000))
        return -1;
    bool ok = false;
    const double seconds = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

bool isMpegTs(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(189);
    return head.size() == 189 && head[0] == 0x47 && head[188] == 0x47;
}
} // namespace

class TestRemuxGuard : public QObject {
    Q_OBJECT
    std::unique_ptr<TestSite> site;
    QTemporaryDir markers;
    // While this file exists, the stand-in ffmpeg's remuxes lose part of
    // their output, as its text says.
    QString lossMarker() const { return markers.filePath(QStringLiteral("loss")); }

    QVariantMap settingsFor(const QString &folder, const QString &format) const
    {
        return {{QStringLiteral("outtmpl"), folder + QStringLiteral("/r_%(title)s.%(ext)s")},
                {QStringLiteral("format"), format},
                {QStringLiteral("noplaylist"), true},
                {QStringLiteral("ffmpeg_location"), QStringLiteral(QUILLOW_TESTS_DIR "/e2e/standin")}};
    }
    QString page(const QString &title, const QString &content) const
    {
        return site->url(QStringLiteral("/titled.html?title=%1&content=%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(title)), content));
    }

private slots:
    void initTestCase()
    {
        // Before the engine starts: it hands its programs the environment it found then.
        QVERIFY(markers.isValid());
        qputenv("QUILLOW_SHORT_COPY_MARKER", QFile::encodeName(lossMarker()));
        MediaEngine::startInterpreter();
        site = std::make_unique<TestSite>();
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }
    void cleanup() { QFile::remove(lossMarker()); }

    // TS packets that carry one small audio frame each are mostly headers
    // and padding: the MP4 keeps 60 to 70 % of the transfer's bytes,
    // and is still the whole sound.
    void lowBitrateHlsAudioRemuxesWhole_data()
    {
        QTest::addColumn<int>("kbps");
        QTest::newRow("12 kbit/s") << 12;
        QTest::newRow("24 kbit/s") << 24;
        QTest::newRow("48 kbit/s") << 48;
    }
    void lowBitrateHlsAudioRemuxesWhole()
    {
        QFETCH(int, kbps);
        QTemporaryDir root;
        MediaEngine engine(settingsFor(root.path(), QStringLiteral("bestaudio/best")));
        EngineFailure failure;
        QVERIFY2(engine.extract(page(QStringLiteral("Low Audio"), QStringLiteral("audio%1").arg(kbps)), nullptr, &failure),
                 qPrintable(failure.message));
        QVERIFY2(engine.download(&failure), qPrintable(failure.message));

        const QStringList files = QDir(root.path()).entryList(QDir::Files);
        QCOMPARE(files, QStringList{QStringLiteral("r_Low Audio.mp4")});
        const QString file = root.filePath(files.at(0));
        QVERIFY(!isMpegTs(file));
        QCOMPARE(streamKinds(file), QStringList{QStringLiteral("audio")});
        QVERIFY2(qAbs(durationOf(file) - 4.0) < 0.3, qPrintable(QString::number(durationOf(file))));
        // The case the site serves is the one a share of the input's size
        // would take for a broken remux.
        qint64 transfer = 0;
        for (int piece = 0; piece < 3; ++piece) {
            QUrlQuery size;
            size.addQueryItem(QStringLiteral("path"), QStringLiteral("/hls/audio%1-%2.ts").arg(kbps).arg(piece));
            transfer += site->control(QStringLiteral("size"), size).toLongLong();
        }
        const double share = double(QFileInfo(file).size()) / double(transfer);
        QVERIFY2(share < 0.72, qPrintable(QString::number(share)));
    }

    // A remux that ends with success but lost part of its output: the
    // attempt fails, the broken output is gone and the transfer is kept,
    // as it came, for a retry.
    void brokenRemuxIsCaught_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("loss");
        QTest::addColumn<QString>("said");
        QTest::newRow("a stream lost") << QStringLiteral("hls") << QStringLiteral("300") << QByteArray("drop-audio")
                                       << QStringLiteral("streams");
        QTest::newRow("video and audio cut short")
            << QStringLiteral("hls") << QStringLiteral("300") << QByteArray() << QStringLiteral("stream copy");
        QTest::newRow("24 kbit/s audio cut short")
            << QStringLiteral("audio24") << QStringLiteral("bestaudio/best") << QByteArray() << QStringLiteral("stream copy");
    }
    void brokenRemuxIsCaught()
    {
        QFETCH(QString, content);
        QFETCH(QString, format);
        QFETCH(QByteArray, loss);
        QFETCH(QString, said);
        QTemporaryDir root;
        QFile marker(lossMarker());
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write(loss);
        marker.close();
        MediaEngine engine(settingsFor(root.path(), format));
        EngineFailure failure;
        QVERIFY2(engine.extract(page(QStringLiteral("Broken"), content), nullptr, &failure), qPrintable(failure.message));
        QVERIFY(!engine.download(&failure));
        QVERIFY2(failure.message.contains(said), qPrintable(failure.message));
        const QStringList files = QDir(root.path()).entryList(QDir::Files);
        QCOMPARE(files, QStringList{QStringLiteral("r_Broken.mp4")});
        QVERIFY(isMpegTs(root.filePath(files.at(0))));
    }
};

QTEST_MAIN(TestRemuxGuard)
#include "tst_e2e_remuxguard.moc"
