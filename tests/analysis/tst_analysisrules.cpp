/*
 * Checks the rules that decide whether a set of formats is usable, for a single video and for a
 * list's entry, and the settings map built for an optional proxy port. Table rows write formats as
 * short text, which infoOf turns into a MediaInfo; both checks then run on that same value with a
 * callback that gives each format's resolution. The settings rows compare whole maps, so a missing
 * or an extra key fails as well as a wrong value.
 */
#include "analysis/analysisrules.h"

#include <QtTest>

namespace {
// "ext=resolution" pairs separated by ";"; an empty ext means no ext at all.
MediaInfo infoOf(const QString &pairs)
{
    MediaInfo info;
    // Set before the loop, so empty text gives a list that is present but empty, and the append
    // below has a list to write to.
    info.formats = QList<MediaFormat>();
    int id = 0;
    for (const QString &entry : pairs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        MediaFormat f;
        f.format_id = QString::number(id++);
        const QString ext = entry.section(QLatin1Char('='), 0, 0);
        if (!ext.isEmpty())
            f.ext = ext;
        // Everything after the first "=": "mp4=640x360" gives the extension "mp4" and the
        // resolution "640x360". Nothing is trimmed on either side.
        f.resolution = entry.section(QLatin1Char('='), 1);
        info.formats->append(f);
    }
    return info;
}

QString ownResolution(const MediaFormat &f)
{
    return f.resolution;
}
} // namespace

class TestAnalysisRules : public QObject {
    Q_OBJECT
private slots:
    void usableForVideo_data()
    {
        QTest::addColumn<QString>("formats");
        QTest::addColumn<bool>("usable");
        // A list's entry may be audio alone; a pasted address may not.
        QTest::addColumn<bool>("usableInList");
        QTest::newRow("all formats audio only") << "m4a=audio only;webm=audio only;mp4=audio only" << false << true;
        QTest::newRow("resolutions but only flv") << "flv=320x240;flv=640x480" << false << false;
        // One unknown resolution is enough here, although the known flv size beside it would not
        // be.
        QTest::newRow("flv plus one unknown") << "flv=320x240;flv=unknown" << true << true;
        QTest::newRow("one unknown of any extension") << "3gp=unknown" << true << true;
        QTest::newRow("unknown without any extension") << "=unknown" << true << true;
        QTest::newRow("mp4 video with webm audio") << "webm=audio only;mp4=640x360" << true << true;
        QTest::newRow("webm video") << "m4a=audio only;webm=1280x720" << true << true;
        QTest::newRow("height-only resolution in mp4") << "mp4=720p" << true << true;
        QTest::newRow("resolution without an extension") << "=1280x720" << false << false;
        // The space after "webm" is deliberate: it reaches the check as part of the extension,
        // which then matches nothing.
        QTest::newRow("extension compared exactly") << "MP4=1280x720;webm =640x360" << false << false;
        QTest::newRow("one mp3 of a podcast") << "mp3=audio only" << false << true;
        QTest::newRow("audio only without an extension") << "=audio only" << false << true;
        QTest::newRow("empty format list") << "" << false << false;
    }

    void usableForVideo()
    {
        QFETCH(QString, formats);
        QFETCH(bool, usable);
        QFETCH(bool, usableInList);
        QCOMPARE(hasUsableVideoFormat(infoOf(formats), ownResolution), usable);
        QCOMPARE(hasUsableListFormat(infoOf(formats), ownResolution), usableInList);
    }

    void noFormatListIsNotUsable()
    {
        QVERIFY(!hasUsableVideoFormat(MediaInfo(), ownResolution));
        QVERIFY(!hasUsableListFormat(MediaInfo(), ownResolution));
    }

    // The instance's text decides, not the text stored with the format.
    void resolutionIsAskedOfTheInstance()
    {
        const MediaInfo info = infoOf(QStringLiteral("mp4=audio only"));
        // The stored text says "audio only", which the first table row shows being refused, so
        // only the callback's answer can make this true.
        QVERIFY(hasUsableVideoFormat(info, [](const MediaFormat &) { return QStringLiteral("640x360"); }));
    }

    void settings_data()
    {
        QTest::addColumn<bool>("hasPort");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap base{{QStringLiteral("outtmpl"), QStringLiteral("%(title)s%(ext)s")},
                               {QStringLiteral("noplaylist"), true},
                               {QStringLiteral("writesubtitles"), true},
                               {QStringLiteral("writeautomaticsub"), true}};
        QVariantMap withProxy = base;
        withProxy.insert(QStringLiteral("proxy"), QStringLiteral("socks5://127.0.0.1:1080"));
        QVariantMap oddPort = base;
        oddPort.insert(QStringLiteral("proxy"), QStringLiteral("socks5://127.0.0.1:80a"));
        QTest::newRow("no local proxy: four entries, no proxy key") << false << QString() << base;
        QTest::newRow("port 1080") << true << QStringLiteral("1080") << withProxy;
        // The port is not checked for being a number: "80a" goes into the proxy address unchanged.
        QTest::newRow("port text taken as it is") << true << QStringLiteral("80a") << oddPort;
    }

    void settings()
    {
        QFETCH(bool, hasPort);
        QFETCH(QString, port);
        QFETCH(QVariantMap, expected);
        // A separate flag tells no port at all from a port whose text is empty.
        const QVariantMap actual = analysisSettings(hasPort ? std::optional<QString>(port) : std::nullopt);
        QCOMPARE(actual, expected);
        // QVariant can compare equal across types, such as true with 1, so the map comparison
        // alone would not prove that this entry is a real bool.
        QCOMPARE(actual.value(QStringLiteral("noplaylist")).userType(), int(QMetaType::Bool));
    }
};

QTEST_APPLESS_MAIN(TestAnalysisRules)
#include "tst_analysisrules.moc"
