/*
 * Checks how the sign-in source, a browser or a cookies file, is read from text, stored and handed
 * to the engine. A browser's text is split into name, keyring, profile and container, and has to
 * come out the same when written and read again. The setting built on it goes into the engine's
 * map or into a settings file, and one source shuts out the other in both. Last, browser profiles
 * are looked for in a made-up home folder, where a parsed setting selects the cookie databases and
 * a stamp tells when one has changed.
 */
#include "platform/browserprofiles.h"
#include "platform/browsersetting.h"
#include "platform/signinsetting.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestSignInSetting : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void notTheEnginesForm_data();
    void notTheEnginesForm();
    void readsBack_data();
    void readsBack();
    void engineSettings();
    void browserWinsOverAFile();
    void writingOneSourceClearsTheOther();
    void profilesFoundAndStamped();
};

// The text has the form browser+keyring:profile::container, with all but the browser optional. The
// columns hold the parts after trimming and the change of case.
void TestSignInSetting::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("keyring");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("container");
    QTest::newRow("browser alone") << "firefox" << "firefox" << "" << "" << "";
    QTest::newRow("profile as a path") << "chromium:/home/u/.config/chromium/Default" << "chromium" << ""
                                       << "/home/u/.config/chromium/Default" << "";
    QTest::newRow("keyring upper-cased") << "chrome+gnomekeyring" << "chrome" << "GNOMEKEYRING" << "" << "";
    QTest::newRow("profile and container") << "firefox:abc123.default-release::none" << "firefox" << ""
                                           << "abc123.default-release" << "none";
    // Read from the left: "brave" up to the plus, "kwallet" up to the colon, "Profile 1" up to the
    // double colon and "Work" as the rest. Only the browser and the keyring change case.
    QTest::newRow("everything") << "brave+kwallet:Profile 1::Work" << "brave" << "KWALLET" << "Profile 1" << "Work";
    QTest::newRow("name lower-cased") << "Firefox" << "firefox" << "" << "" << "";
    // The double colon right after the name leaves the profile empty, so "Personal" is not taken
    // for one.
    QTest::newRow("container without profile") << "firefox::Personal" << "firefox" << "" << "" << "Personal";
    // Only the first colon ends the browser's name; the one after the drive letter stays in the
    // profile.
    QTest::newRow("Windows path with its drive") << "edge:C:\\Users\\u\\AppData\\Local\\Microsoft\\Edge\\User Data\\Default"
                                                 << "edge" << "" << "C:\\Users\\u\\AppData\\Local\\Microsoft\\Edge\\User Data\\Default"
                                                 << "";
    QTest::newRow("spaces around the parts") << "  chrome + basictext : Default " << "chrome" << "BASICTEXT" << "Default"
                                             << "";
}

void TestSignInSetting::parse()
{
    QFETCH(QString, text);
    const std::optional<BrowserSetting> setting = BrowserSetting::parse(text);
    // Ends the test here when nothing was parsed, as the lines below use the value unchecked.
    QVERIFY(setting);
    QTEST(setting->browser, "browser");
    QTEST(setting->keyring, "keyring");
    QTEST(setting->profile, "profile");
    QTEST(setting->container, "container");
    // Compared with the setting's own text and not with the row's, which may differ: "Firefox" is
    // kept as "firefox".
    QCOMPARE(BrowserSetting::parse(setting->text())->text(), setting->text()); // the text reads back the same
}

void TestSignInSetting::notTheEnginesForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("profile only") << ":Default";
    QTest::newRow("keyring only") << "+gnomekeyring";
    // A plus sign promises a keyring, so nothing between it and the colon makes the whole text
    // invalid.
    QTest::newRow("empty keyring") << "chrome+:Default";
}

void TestSignInSetting::notTheEnginesForm()
{
    QFETCH(QString, text);
    QVERIFY(!BrowserSetting::parse(text));
}

// Whether a setting's text reads back as the setting, as the engine reads
// it: its pattern is the same in the 2023.03.04 and 2026.12.06 versions.
void TestSignInSetting::readsBack_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("readsBack");
    QTest::newRow("a path") << "/home/u/.mozilla/firefox/k3x9.default" << "" << true;
    QTest::newRow("a path and a container") << "/home/u/.mozilla/firefox/k3x9.default" << "Work" << true;
    QTest::newRow("a Windows path, one colon") << "C:\\Users\\u\\Firefox\\k3x9.default" << "" << true;
    // The split is at the first double colon, so "k3x9.default::a::b" gives the profile
    // "k3x9.default" and the container "a::b" again.
    QTest::newRow("a container that holds ::") << "k3x9.default" << "a::b" << true;
    // Here the first double colon is inside the path, so "old" would come back as a container and
    // the profile would end at "x7q2.work".
    QTest::newRow("a path that holds ::") << "/home/u/.mozilla/firefox/x7q2.work::old" << "" << false;
    QTest::newRow("a path that holds ::, and a container") << "/home/u/a::b/k3x9.default" << "Work" << false;
    // After the separating colon this makes "firefox::k3x9.default", which reads as a container
    // without a profile.
    QTest::newRow("a name that starts with a colon") << ":k3x9.default" << "" << false;
    // Spaces around the parts are dropped in reading, so the name would come back without its last
    // one.
    QTest::newRow("a name that ends in a space") << "k3x9.default " << "" << false;
    QTest::newRow("a name that starts with a space") << " k3x9.default" << "" << false;
}

void TestSignInSetting::readsBack()
{
    QFETCH(QString, profile);
    QFETCH(QString, container);
    QFETCH(bool, readsBack);
    // Filled in field by field and not parsed, since parsing could never yield the profiles that
    // do not read back.
    const BrowserSetting setting{QStringLiteral("firefox"), {}, profile, container};
    QCOMPARE(setting.readsBack(), readsBack);
}

void TestSignInSetting::engineSettings()
{
    QVariantMap map;
    SignInSetting{}.addTo(map, QDir::homePath());
    QVERIFY(map.isEmpty()); // no source, no cookies

    SignInSetting{QStringLiteral("chrome+gnomekeyring:Default"), {}}.addTo(map, QDir::homePath());
    // The list's order is browser, profile, keyring, container, which is not the order in the
    // text. A part not given keeps its place as an empty string.
    QCOMPARE(map.value(QStringLiteral("signin_browser")).toList(),
             QVariantList({QStringLiteral("chrome"), QStringLiteral("Default"), QStringLiteral("GNOMEKEYRING"), QString()}));
    QVERIFY(map.contains(QStringLiteral("signin_stamp")));

    // Emptied so that the value checked next cannot be the one from the setting before.
    map.clear();
    SignInSetting{QStringLiteral(":nothing"), {}}.addTo(map, QDir::homePath());
    // A text that does not parse is passed on as the plain string where a valid one gives a list,
    // so the source is not silently dropped.
    QCOMPARE(map.value(QStringLiteral("signin_browser")), QVariant(QStringLiteral(":nothing"))); // refused later, with a reason
}

void TestSignInSetting::browserWinsOverAFile()
{
    QVariantMap map;
    // Both sources are set at once, which writeTo() would not leave in a settings file; addTo()
    // has to choose by itself.
    SignInSetting{QStringLiteral("firefox"), QStringLiteral("/tmp/cookies.txt")}.addTo(map, QDir::homePath());
    QVERIFY(map.contains(QStringLiteral("signin_browser")));
    QVERIFY(!map.contains(QStringLiteral("signin_cookiesfile")));
}

void TestSignInSetting::writingOneSourceClearsTheOther()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("q.conf")), QSettings::IniFormat);
    SignInSetting{{}, QStringLiteral("/tmp/c.txt")}.writeTo(settings);
    QCOMPARE(SignInSetting::from(settings).cookiesFile, QStringLiteral("/tmp/c.txt"));
    // Written over the settings that still hold the cookies file, so the old key has to be removed
    // and not just left unused.
    SignInSetting{QStringLiteral("firefox"), {}}.writeTo(settings);
    QCOMPARE(settings.value(QStringLiteral("signin/browser")).toString(), QStringLiteral("firefox"));
    QVERIFY(!settings.contains(QStringLiteral("signin/cookiesfile")));
    // Writing an empty setting clears whichever source was stored.
    SignInSetting{}.writeTo(settings);
    QVERIFY(!SignInSetting::from(settings).isSet());
}

void TestSignInSetting::profilesFoundAndStamped()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QSKIP("the folders below are Linux's");
#endif
    QTemporaryDir home;
    // Chromium's profiles are looked for under this folder, so it has to point into the test's
    // home before the search.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // Makes the folders above the file as needed and replaces its content, so a second call on the
    // same path stands for a later write.
    const auto touch = [&](const QString &path, const QByteArray &bytes = "x") {
        QDir().mkpath(QFileInfo(home.filePath(path)).path());
        QFile f(home.filePath(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    touch(QStringLiteral(".mozilla/firefox/abc.default-release/cookies.sqlite"));
    QDir().mkpath(home.filePath(QStringLiteral(".mozilla/firefox/empty.profile"))); // no cookie database: not offered
    touch(QStringLiteral(".config/chromium/Default/Network/Cookies"));
    // The cookie database may lie in the profile's Network folder or in the profile itself; one
    // profile of each kind is made.
    touch(QStringLiteral(".config/chromium/Profile 1/Cookies"));

    const BrowserProfiles profiles(home.path());
    const QList<BrowserProfiles::Browser> found = profiles.found();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].name, QStringLiteral("firefox"));
    QCOMPARE(found[0].profiles.size(), 1);
    QCOMPARE(found[0].profiles[0].name, QStringLiteral("abc.default-release"));
    QCOMPARE(found[1].name, QStringLiteral("chromium"));
    QCOMPARE(found[1].profiles.size(), 2);

    // The first profile has to be Default, because that is the one whose database is rewritten
    // below.
    const BrowserSetting chromium = *BrowserSetting::parse(QStringLiteral("chromium:") + found[1].profiles[0].path);
    QCOMPARE(profiles.cookieDatabases(chromium).size(), 1);
    const QString before = profiles.stamp(chromium);
    QVERIFY(!before.isEmpty());
    // The file grows from 1 byte to 10, a change that shows in its size even if both writes fall
    // within the same file time.
    touch(QStringLiteral(".config/chromium/Default/Network/Cookies"), "longer now"); // the browser wrote
    QVERIFY(profiles.stamp(chromium) != before);
    // A name instead of a path, and no profile at all: every profile of the browser.
    QCOMPARE(profiles.cookieDatabases(*BrowserSetting::parse(QStringLiteral("chromium:Profile 1"))).size(), 1);
    // Without a profile both databases count, the one in Default and the one in Profile 1.
    QCOMPARE(profiles.cookieDatabases(*BrowserSetting::parse(QStringLiteral("chromium"))).size(), 2);
    qunsetenv("XDG_CONFIG_HOME");
}

QTEST_GUILESS_MAIN(TestSignInSetting)
#include "tst_signinsetting.moc"
