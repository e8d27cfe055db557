/*
 * Moves the sign-in source between the user's settings and the map of engine settings. Reading
 * takes both keys as stored, while writeTo keeps at most one and addTo passes on at most one. The
 * browser takes precedence in both, so a file counts only while the browser text is empty.
 */
#include "platform/signinsetting.h"

#include "platform/browserprofiles.h"
#include "platform/browsersetting.h"
#include "platform/usersettings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSettings>

const QString SignInSetting::kBrowserKey = QStringLiteral("signin/browser");
const QString SignInSetting::kFileKey = QStringLiteral("signin/cookiesfile");

SignInSetting SignInSetting::from(const QSettings &settings)
{
    // Only the browser text is trimmed, so blanks alone mean no browser; blanks in a file path can
    // be part of its name.
    return {settings.value(kBrowserKey).toString().trimmed(), settings.value(kFileKey).toString()};
}

SignInSetting SignInSetting::read()
{
    return from(*openUserSettings());
}

void SignInSetting::writeTo(QSettings &settings) const
{
    if (browser.isEmpty())
        settings.remove(kBrowserKey);
    else
        settings.setValue(kBrowserKey, browser);
    if (cookiesFile.isEmpty() || !browser.isEmpty())
        settings.remove(kFileKey);
    else
        settings.setValue(kFileKey, cookiesFile);
}

void SignInSetting::addTo(QVariantMap &engineSettings, const QString &home) const
{
    if (!browser.isEmpty()) {
        const std::optional<BrowserSetting> setting = BrowserSetting::parse(browser);
        // Text that does not parse goes in as a plain string, not a list, and gets no stamp.
        if (!setting) {
            engineSettings.insert(QStringLiteral("signin_browser"), browser); // the adapter says why it cannot
            return;
        }
        engineSettings.insert(QStringLiteral("signin_browser"),
                              QVariantList{setting->browser, setting->profile, setting->keyring, setting->container});
        engineSettings.insert(QStringLiteral("signin_stamp"), BrowserProfiles(home).stamp(*setting));
        return;
    }
    if (cookiesFile.isEmpty())
        return;
    const QFileInfo info(cookiesFile);
    engineSettings.insert(QStringLiteral("signin_cookiesfile"), cookiesFile);
    // A file of 2048 bytes changed 5000 ms after the epoch gives "2048|5000"; a missing one gives
    // an empty stamp, though its path is still passed on.
    engineSettings.insert(QStringLiteral("signin_stamp"),
                          info.exists() ? QStringLiteral("%1|%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch())
                                        : QString());
}
