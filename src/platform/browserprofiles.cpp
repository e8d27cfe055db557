#include "platform/browserprofiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace {
struct Known {
    const char *name;
    const char *title;
};
// The order here is the order of browserNames and found. A name must also be known to roots on
// each platform: one that is missing there gets no folders, and found then leaves it out.
const Known kBrowsers[] = {{"firefox", "Firefox"}, {"chromium", "Chromium"}, {"chrome", "Chrome"}, {"edge", "Edge"},
                           {"brave", "Brave"},     {"opera", "Opera"},       {"vivaldi", "Vivaldi"}};

// Where the cookies sit inside one profile folder (newer Chromium moved them).
const char *const kDatabases[] = {"cookies.sqlite", "cookies.sqlite-wal", "Cookies", "Cookies-journal",
                                  "Network/Cookies", "Network/Cookies-journal"};

// A variable that is set but empty counts as unset; otherwise the folder built from it would begin
// at the file system's root.
QString env(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The comparison is exact, so names must arrive in lower case, as BrowserSetting::parse delivers
// them.
bool isFirefox(const QString &browser) { return browser == QLatin1String("firefox"); }
} // namespace

BrowserProfiles::BrowserProfiles(const QString &home) : m_home(home) {}

QStringList BrowserProfiles::browserNames()
{
    QStringList names;
    for (const Known &known : kBrowsers)
        names << QString::fromLatin1(known.name);
    return names;
}

QString BrowserProfiles::titleOf(const QString &browser)
{
    for (const Known &known : kBrowsers)
        if (browser == QLatin1String(known.name))
            return QString::fromLatin1(known.title);
    return browser;
}

// Firefox may have several roots, the others have one at most. The folders are not checked for
// existence, and an unknown name gives an empty list.
QStringList BrowserProfiles::roots(const QString &browser) const
{
    // The same folders the engine searches.
#if defined(Q_OS_WIN)
    const QString roaming = env("APPDATA", m_home + QStringLiteral("/AppData/Roaming"));
    const QString local = env("LOCALAPPDATA", m_home + QStringLiteral("/AppData/Local"));
    if (isFirefox(browser))
        return {roaming + QStringLiteral("/Mozilla/Firefox/Profiles")};
    const QMap<QString, QString> folders{{"chromium", local + "/Chromium/User Data"},
                                         {"chrome", local + "/Google/Chrome/User Data"},
                                         {"edge", local + "/Microsoft/Edge/User Data"},
                                         {"brave", local + "/BraveSoftware/Brave-Browser/User Data"},
                                         {"opera", roaming + "/Opera Software/Opera Stable"},
                                         {"vivaldi", local + "/Vivaldi/User Data"}};
#elif defined(Q_OS_MACOS)
    const QString support = m_home + QStringLiteral("/Library/Application Support");
    if (isFirefox(browser))
        return {support + QStringLiteral("/Firefox/Profiles")};
    const QMap<QString, QString> folders{{"chromium", support + "/Chromium"},
                                         {"chrome", support + "/Google/Chrome"},
                                         {"edge", support + "/Microsoft Edge"},
                                         {"brave", support + "/BraveSoftware/Brave-Browser"},
                                         {"opera", support + "/com.operasoftware.Opera"},
                                         {"vivaldi", support + "/Vivaldi"}};
#else
    // Ordinary, Snap and Flatpak installations keep separate folders, and more than one may be in
    // use, so all of them are candidates.
    if (isFirefox(browser))
        return {m_home + QStringLiteral("/.mozilla/firefox"),
                env("XDG_CONFIG_HOME", m_home + QStringLiteral("/.config")) + QStringLiteral("/mozilla/firefox"),
                m_home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"),
                m_home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox")};
    const QString config = env("XDG_CONFIG_HOME", m_home + QStringLiteral("/.config"));
    const QMap<QString, QString> folders{{"chromium", config + "/chromium"},
                                         {"chrome", config + "/google-chrome"},
                                         {"edge", config + "/microsoft-edge"},
                                         {"brave", config + "/BraveSoftware/Brave-Browser"},
                                         {"opera", config + "/opera"},
                                         {"vivaldi", config + "/vivaldi"}};
#endif
    // value gives an empty string for an unknown name. Returned as a root, it would make callers
    // search from "/", hence the empty list.
    const QString root = folders.value(browser);
    return root.isEmpty() ? QStringList() : QStringList{root};
}

// The -wal and -journal companions count as well: a browser may have written only to those so far,
// and the stamp should notice it. The result follows the order of kDatabases.
QStringList BrowserProfiles::databasesIn(const QString &profileFolder)
{
    QStringList found;
    for (const char *name : kDatabases) {
        const QString path = profileFolder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo(path).isFile())
            found << path;
    }
    return found;
}

// Looks at the root itself and one level below, no deeper. With "Default" and "Crashpad" under the
// root and a Cookies file only in "Default", just "Default" is listed.
QList<BrowserProfiles::Profile> BrowserProfiles::profilesIn(const QString &browser, const QString &root) const
{
    QList<Profile> profiles;
    // Opera keeps one profile in the folder itself.
    if (!databasesIn(root).isEmpty())
        profiles.append({QDir(root).dirName(), QDir::cleanPath(root)});
    const QDir dir(root);
    // Sorting by name keeps the order of profiles, and so the stamp built from them, independent
    // of how the file system lists its entries.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!databasesIn(entry.absoluteFilePath()).isEmpty())
            profiles.append({entry.fileName(), QDir::cleanPath(entry.absoluteFilePath())});
    }
    Q_UNUSED(browser);
    return profiles;
}

QList<BrowserProfiles::Browser> BrowserProfiles::found() const
{
    QList<Browser> browsers;
    for (const Known &known : kBrowsers) {
        Browser browser{QString::fromLatin1(known.name), QString::fromLatin1(known.title), {}, {}};
        // Profiles from several roots end up in a single entry, so a browser appears once however
        // many ways it is installed.
        for (const QString &root : roots(browser.name))
            browser.profiles += profilesIn(browser.name, root);
        if (browser.profiles.isEmpty())
            continue;
#if defined(Q_OS_WIN)
        // Since 2024 these browsers encrypt their cookies with a key that
        // only the browser itself may ask Windows for.
        if (!isFirefox(browser.name))
            browser.unreadable = QStringLiteral("its cookies are locked to the browser itself (app-bound encryption)");
#endif
        browsers.append(browser);
    }
    return browsers;
}

// A profile given as a path is used as it is, without consulting the browser's roots. A bare name
// is tried under each root: "Default" for chromium becomes the root followed by "/Default". With
// no profile, the databases of every profile found are returned. Keyring and container play no
// part in the choice.
QStringList BrowserProfiles::cookieDatabases(const BrowserSetting &setting) const
{
    QStringList folders;
    // Both separators are tested on every platform, so a Windows path is recognised by its
    // backslashes alone.
    const bool isPath = setting.profile.contains(QLatin1Char('/')) || setting.profile.contains(QLatin1Char('\\'));
    if (isPath) {
        folders << setting.profile;
    } else {
        for (const QString &root : roots(setting.browser)) {
            if (!setting.profile.isEmpty()) {
                folders << root + QLatin1Char('/') + setting.profile;
                continue;
            }
            for (const Profile &profile : profilesIn(setting.browser, root))
                folders << profile.path;
        }
    }
    QStringList databases;
    // Guessed folders that do not exist drop out here, as databasesIn returns only files it has
    // seen.
    for (const QString &folder : folders)
        databases += databasesIn(folder);
    return databases;
}

// Each database adds a part such as "/p/Cookies|4096|5000": path, bytes, and modification time in
// milliseconds. A file that appears or vanishes changes the text too, because its part comes or
// goes. With no databases the stamp is empty.
QString BrowserProfiles::stamp(const BrowserSetting &setting) const
{
    QStringList parts;
    for (const QString &path : cookieDatabases(setting)) {
        const QFileInfo info(path);
        parts << QStringLiteral("%1|%2|%3").arg(path).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    return parts.join(QLatin1Char(';'));
}
